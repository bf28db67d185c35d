/*
 * Answers interstitial, rewarded and banner requests after a delay on the SDK clock, with the fill
 * settings deciding whether an ad arrives. Showing a loaded full-screen ad hands a screen to
 * AdScreens and uses the ad up, while banners wait in a shared list from which the UI picks one.
 * Rewarded events and the initialisation handler go through the callback thread, and a rewarded ad
 * must already be held by a shared_ptr when it is loaded or shown.
 */
#include "platform/sdk/display_ads.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/sdk/ad_fill.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/house_games.h"
#include "platform/sdk/sdk_clock.h"

namespace mb {

using sdk_detail::CallbackThread;
using sdk_detail::SdkClock;

namespace {

struct DisplayState {
  bool initialized = false;
  // All three read the same settings but count their own requests, so at a rate of 0.5 each format
  // fills every second request of its own.
  AdFill interstitialFill{"DisplayAds"};
  AdFill rewardedFill{"DisplayAds"};
  AdFill bannerFill{"DisplayAds"};
  std::vector<BannerView*> banners;  // live banner views, oldest first
};

DisplayState& State() {
  static DisplayState s;
  return s;
}

constexpr const char* kNoFill = "No fill";

}  // namespace

void DisplayAds::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  State().initialized = true;
  if (onComplete) {
    CallbackThread::Get().Run([onComplete = std::move(onComplete)] { onComplete({}); });
  }
}

bool DisplayAds::initialized() { return State().initialized; }

bool DisplayAds::WaitForCallbacks(double seconds) {
  return CallbackThread::Get().WaitIdle(seconds);
}

void DisplayAds::Reset() {
  // Lets events already raised reach their handlers before the state is cleared, within the wait's
  // time limit.
  DisplayAds::WaitForCallbacks();
  DisplayState& s = State();
  s.initialized = false;
  s.interstitialFill.Reset();
  s.rewardedFill.Reset();
  s.bannerFill.Reset();
}

// ---------------------------------------------------------------------------------------------

InterstitialAd::InterstitialAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

// A pending load holds a raw pointer to this ad; the shared flag outlives the ad and tells that
// load to leave the members alone.
InterstitialAd::~InterstitialAd() { *alive_ = false; }

void InterstitialAd::LoadAd(const AdRequest&) {
  if (loaded_ || loading_) return;
  loading_ = true;
  auto alive = alive_;
  // The latency is read now, but the fill is decided when the answer arrives.
  SdkClock::Get().After(State().interstitialFill.LatencySeconds(), [this, alive] {
    if (!*alive) return;
    loading_ = false;
    loaded_ = State().interstitialFill.NextFilled();
  });
}

void InterstitialAd::Show() {
  if (!loaded_) return;
  auto screen = std::make_shared<AdScreen>(AdScreenKind::Interstitial, "display", adUnitId_,
                                           [](AdScreenOutcome) {});
  // If another ad is up, this one stays loaded and can be shown later.
  if (AdScreens::Show(std::move(screen))) loaded_ = false;
}

// ---------------------------------------------------------------------------------------------

RewardedAd::RewardedAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

void RewardedAd::Subscribe(Event e, Handler h) {
  std::lock_guard<std::mutex> lock(handlersMutex_);
  handlers_.emplace_back(e, std::move(h));
}

void RewardedAd::ClearHandlers() {
  std::lock_guard<std::mutex> lock(handlersMutex_);
  handlers_.clear();
}

void RewardedAd::Raise(Event event, AdEventArgs args) {
  std::weak_ptr<RewardedAd> weak = weak_from_this();
  if (weak.expired()) {
    Log::Error("RewardedAd events need the ad to be held by a shared_ptr");
    return;
  }
  // Only a weak reference is queued, so an event whose ad is released before delivery is dropped.
  CallbackThread::Get().Run([weak, event, args = std::move(args)] {
    auto self = weak.lock();
    if (!self) return;
    // Held while handlers run, which makes ClearHandlers() wait for them; a handler must not
    // subscribe or clear on its own ad, as this mutex is not recursive.
    std::lock_guard<std::mutex> lock(self->handlersMutex_);
    for (auto& [e, h] : self->handlers_) {
      if (e == event && h) h(self.get(), args);
    }
  });
}

void RewardedAd::LoadAd(const AdRequest&) {
  if (loaded_ || loading_) return;
  loading_ = true;
  std::weak_ptr<RewardedAd> weak = weak_from_this();
  SdkClock::Get().After(State().rewardedFill.LatencySeconds(), [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->loading_ = false;
    if (State().rewardedFill.NextFilled()) {
      self->loaded_ = true;
      self->Raise(Event::Loaded);
    } else {
      self->Raise(Event::FailedToLoad, {kNoFill, "", 0});
    }
  });
}

void RewardedAd::Show() {
  if (!loaded_) {
    Raise(Event::FailedToShow, {"The ad is not loaded", "", 0});
    return;
  }
  std::weak_ptr<RewardedAd> weak = weak_from_this();
  auto screen = std::make_shared<AdScreen>(
      AdScreenKind::RewardedVideo, "display", adUnitId_, [weak](AdScreenOutcome outcome) {
        auto self = weak.lock();
        if (!self) return;
        // A finished video raises UserEarnedReward and then Closed; a skipped one raises only
        // Closed.
        if (outcome == AdScreenOutcome::Finished) {
          self->Raise(Event::UserEarnedReward, {"", "Reward", 1});
        }
        self->Raise(Event::Closed);
      });
  if (!AdScreens::Show(std::move(screen))) {
    Raise(Event::FailedToShow, {"Another ad is showing", "", 0});
    return;
  }
  loaded_ = false;
  Raise(Event::Opening);
}

// ---------------------------------------------------------------------------------------------

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : adUnitId_(std::move(adUnitId)), size_(size), position_(position) {
  const HouseGame& game = NextHouseGame();
  headline_ = game.title;
  package_ = game.package;
  State().banners.push_back(this);
}

BannerView::~BannerView() {
  *alive_ = false;
  auto& b = State().banners;
  b.erase(std::remove(b.begin(), b.end(), this), b.end());
}

void BannerView::LoadAd(const AdRequest&) {
  if (destroyed_) return;
  auto alive = alive_;
  SdkClock::Get().After(State().bannerFill.LatencySeconds(), [this, alive] {
    if (!*alive || destroyed_) return;
    // Each answer overwrites the flag, so an unfilled reload takes down a visible banner.
    loaded_ = State().bannerFill.NextFilled();
  });
}

void BannerView::Show() {
  if (destroyed_) return;
  shown_ = true;
  // The latest banner shown is drawn on top of older ones.
  auto& b = State().banners;
  b.erase(std::remove(b.begin(), b.end(), this), b.end());
  b.push_back(this);
}

void BannerView::Hide() { shown_ = false; }

// The object stays in the banner list until its destructor runs; the flag turns later loads and
// shows into no-ops.
void BannerView::Destroy() {
  destroyed_ = true;
  shown_ = false;
}

BannerView* BannerView::Visible() {
  auto& b = State().banners;
  // Newest first: with A created before B, A.Show() reorders the list to B, A, so A is returned if
  // loaded, otherwise B if visible.
  for (auto it = b.rbegin(); it != b.rend(); ++it) {
    if ((*it)->IsVisible()) return *it;
  }
  return nullptr;
}

}  // namespace mb

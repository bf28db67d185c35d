/*
 * Models a full-screen ad and holds the one that is showing. A screen starts in the Showing state,
 * collects time through Advance and ends once, by finishing, skipping or closing, which reports
 * the outcome to its callback. AdScreens keeps the current screen in a single shared slot, and the
 * app's pause state follows that slot.
 */
#include "platform/sdk/ad_screen.h"

#include <algorithm>
#include <cmath>

#include "platform/core/settings.h"
#include "platform/loop/time.h"
#include "platform/sdk/house_games.h"

namespace mb {

AdScreen::AdScreen(AdScreenKind kind, std::string network, std::string unitId,
                   std::function<void(AdScreenOutcome)> onEnd)
    : kind_(kind),
      network_(std::move(network)),
      unitId_(std::move(unitId)),
      onEnd_(std::move(onEnd)) {
  const HouseGame& game = NextHouseGame();
  headline_ = game.title;
  tagline_ = game.tagline;
  package_ = game.package;
  // A negative length becomes 0, and such a video finishes on its first Advance.
  lengthSeconds_ = std::max(0.0f, Settings::GetFloat("AdsRewardedVideoSeconds", 5));
  closeDelaySeconds_ = std::max(0.0f, Settings::GetFloat("AdsInterstitialCloseDelaySeconds", 3));
}

float AdScreen::secondsLeft() const {
  if (kind_ != AdScreenKind::RewardedVideo) return 0;
  return std::max(0.0f, lengthSeconds_ - elapsed_);
}

bool AdScreen::canClose() const {
  return outcome_ == AdScreenOutcome::Showing && kind_ == AdScreenKind::Interstitial &&
         elapsed_ >= closeDelaySeconds_;
}

bool AdScreen::canSkip() const {
  return outcome_ == AdScreenOutcome::Showing && kind_ == AdScreenKind::RewardedVideo;
}

float AdScreen::secondsUntilClose() const {
  if (kind_ != AdScreenKind::Interstitial) return 0;
  return std::max(0.0f, closeDelaySeconds_ - elapsed_);
}

void AdScreen::Close() {
  if (canClose()) End(AdScreenOutcome::Closed);
}

void AdScreen::Skip() {
  if (canSkip()) End(AdScreenOutcome::Skipped);
}

void AdScreen::Advance(float seconds) {
  if (outcome_ != AdScreenOutcome::Showing || !std::isfinite(seconds) || seconds < 0) return;
  elapsed_ += seconds;
  // Only a rewarded video ends by itself; an interstitial just counts time until Close is allowed.
  if (kind_ == AdScreenKind::RewardedVideo && elapsed_ >= lengthSeconds_) {
    End(AdScreenOutcome::Finished);
  }
}

namespace {
// Declared early because End needs it before the current screen's slot is defined.
void SyncAppPause();
}  // namespace

void AdScreen::End(AdScreenOutcome outcome) {
  outcome_ = outcome;
  SyncAppPause();  // before the callback: it may put up the next ad
  // Moved to a local because the callback may show another ad, which releases this screen and its
  // members.
  auto onEnd = std::move(onEnd_);
  onEnd_ = nullptr;
  if (onEnd) onEnd(outcome);
}

namespace {
std::shared_ptr<AdScreen>& CurrentScreen() {
  static std::shared_ptr<AdScreen> screen;
  return screen;
}

// Every ad here covers the whole screen: the app stands paused exactly while one is showing.
void SyncAppPause() {
  const auto& s = CurrentScreen();
  Time::setAppPaused(s && s->outcome() == AdScreenOutcome::Showing);
}
}  // namespace

AdScreen* AdScreens::Current() {
  auto& s = CurrentScreen();
  // An ended screen stays in the slot until someone asks for it here; after that a new one can be
  // shown.
  if (s && s->outcome() != AdScreenOutcome::Showing) s.reset();
  return s.get();
}

bool AdScreens::Show(std::shared_ptr<AdScreen> screen) {
  if (Current()) return false;
  CurrentScreen() = std::move(screen);
  SyncAppPause();
  return true;
}

void AdScreens::Advance(float seconds) {
  AdScreen* s = Current();
  if (!s) return;
  s->Advance(seconds);
  const std::string viewer = Settings::Get("AdsViewer", "player");
  // With a close delay of 3, watch closes an interstitial once 3 seconds have passed and lets a
  // rewarded video run to its end. Other values leave closing to the player.
  if (viewer == "watch") {
    s->Close();
  } else if (viewer == "skip") {
    s->Skip();
    s->Close();
  }
  Current();  // drops a screen that has ended
}

void AdScreens::Reset() {
  // Drops the screen without going through End, so no outcome is reported.
  CurrentScreen().reset();
  SyncAppPause();
}

}  // namespace mb

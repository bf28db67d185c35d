// Stand-in for the display-ad SDK: interstitials, rewarded ads and a banner, each for an ad unit
// id. Loads are answered after the latency of the DisplayAds* fill settings (ad_fill.h); shown
// ads appear through AdScreens (ad_screen.h).
//
// Threads: the rewarded ad's six events and the initialisation handler are raised on the SDK's
// own callback thread, as a real SDK may do: handlers must hand anything that touches the game
// over to the main thread (Engine::Post). Handlers of one ad never run at the same time, and
// none runs any more once ClearHandlers() has returned.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mb {

struct AdRequest {
  // The SDK's request builder; our requests carry nothing.
  class Builder {
   public:
    AdRequest Build() const { return {}; }
  };
};

struct InitializationStatus {
  bool ready = true;
};

// What the events carry: an error message for the failures, the reward for an earned reward.
struct AdEventArgs {
  std::string message;
  std::string rewardType;
  double rewardAmount = 0;
};

class DisplayAds {
 public:
  // Starts the SDK; `onComplete` runs on the callback thread.
  static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
  static bool initialized();
  // Tests: waits (bounded) until every event raised so far has been delivered.
  static bool WaitForCallbacks(double seconds = 2);
  static void Reset();
};

class InterstitialAd {
 public:
  explicit InterstitialAd(std::string adUnitId);
  const std::string& adUnitId() const { return adUnitId_; }
  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return loaded_; }
  // Shows the ad when loaded; a shown ad is used up.
  void Show();

 private:
  std::string adUnitId_;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  bool loaded_ = false;
  bool loading_ = false;

 public:
  ~InterstitialAd();
};

class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
 public:
  using Handler = std::function<void(RewardedAd* sender, const AdEventArgs& args)>;
  enum class Event { Loaded, FailedToLoad, Opening, FailedToShow, UserEarnedReward, Closed };

  explicit RewardedAd(std::string adUnitId);
  const std::string& adUnitId() const { return adUnitId_; }

  // Subscriptions (main thread, before LoadAd).
  void OnAdLoaded(Handler h) { Subscribe(Event::Loaded, std::move(h)); }
  void OnAdFailedToLoad(Handler h) { Subscribe(Event::FailedToLoad, std::move(h)); }
  void OnAdOpening(Handler h) { Subscribe(Event::Opening, std::move(h)); }
  void OnAdFailedToShow(Handler h) { Subscribe(Event::FailedToShow, std::move(h)); }
  void OnUserEarnedReward(Handler h) { Subscribe(Event::UserEarnedReward, std::move(h)); }
  void OnAdClosed(Handler h) { Subscribe(Event::Closed, std::move(h)); }
  // Drops every handler; blocks while one is running on the callback thread.
  void ClearHandlers();

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return loaded_; }
  // Shows the ad when loaded (it is used up); otherwise raises FailedToShow.
  void Show();

  // Raises an event on the callback thread (the SDK does this; tests may too).
  void Raise(Event event, AdEventArgs args = {});

 private:
  void Subscribe(Event e, Handler h);
  std::string adUnitId_;
  std::atomic<bool> loaded_{false};
  bool loading_ = false;
  std::mutex handlersMutex_;
  std::vector<std::pair<Event, Handler>> handlers_;
};

enum class AdSize { Banner };  // the standard 320 x 50 banner
enum class AdPosition { Top, Bottom };

class BannerView {
 public:
  BannerView(std::string adUnitId, AdSize size, AdPosition position);
  ~BannerView();
  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  void Destroy();
  bool IsLoaded() const { return loaded_; }
  // Loaded, shown and not destroyed: the UI draws it.
  bool IsVisible() const { return loaded_ && shown_ && !destroyed_; }
  AdPosition position() const { return position_; }
  AdSize size() const { return size_; }
  const std::string& adUnitId() const { return adUnitId_; }
  const std::string& headline() const { return headline_; }
  const std::string& package() const { return package_; }  // the promoted game's identifier

  // The banner to draw, if any (the most recently shown visible one).
  static BannerView* Visible();

 private:
  std::string adUnitId_;
  AdSize size_;
  AdPosition position_;
  std::string headline_;
  std::string package_;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  bool loaded_ = false;
  bool shown_ = false;
  bool destroyed_ = false;
};

}  // namespace mb

// Stand-in for the video-ad SDK: placements by id that become ready after the latency of the
// VideoAds* fill settings (ad_fill.h), and placement content that shows itself through
// AdScreens (ad_screen.h). Everything here runs on the main thread; a completion handler is
// called from the engine's main-thread queue after the ad ends.
//
// A placement is fetched the first time it is asked about (and again after each show); an
// unfilled fetch is retried after the latency. Placement ids containing "rewarded" show a
// rewarded video (countdown, skip), others an interstitial; ids starting with "promo" hold
// content that cannot show an ad. VideoAdsShowFails=true makes every show fail.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace mb {

enum class ShowResult { Failed, Skipped, Finished };

class ShowAdPlacementContent;

class PlacementContent {
 public:
  explicit PlacementContent(std::string placementId) : placementId_(std::move(placementId)) {}
  virtual ~PlacementContent() = default;
  const std::string& placementId() const { return placementId_; }
  bool ready() const;
  // The content as one that can show an ad, or null.
  virtual ShowAdPlacementContent* AsShowAd() { return nullptr; }

 private:
  std::string placementId_;
};

class ShowAdPlacementContent final : public PlacementContent {
 public:
  using PlacementContent::PlacementContent;
  ShowAdPlacementContent* AsShowAd() override { return this; }
  void Show();
  void Show(std::function<void(ShowResult)> onFinish);
};

class VideoAds {
 public:
  static void Initialize(const std::string& gameId, bool testMode);
  static bool isInitialized();
  static const std::string& gameId();
  static bool testMode();
  static bool IsReady(const std::string& placementId);
  // The placement's content while it is ready, else null.
  static std::shared_ptr<PlacementContent> GetPlacementContent(const std::string& placementId);
  // How many times a placement was asked whether it is ready (the wait loops' cost).
  static int readyQueries(const std::string& placementId);
  static void Reset();
};

}  // namespace mb

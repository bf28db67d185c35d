// AdsManager: the one persistent component through which the game shows advertisements, grants
// ad rewards ("UnlockNextLevel", "SkipToNextLevel"), starts the analytics session, asks for the
// storage permission and downloads the promoted-games feed. Created by the boot scene from the
// template "AdsManager" (tag "AdsManager"), kept across scene loads, reached through Instance.
//
// Interstitials alternate between the display-ad and the video-ad SDK (AdsCounter odd: display
// first; even: video first); rewarded videos prefer the video-ad SDK and fall back to the
// display-ad one. The ids and the analytics key are settings (DisplayInterstitialId,
// DisplayBannerId, DisplayRewardedId, VideoAdsGameId, AnalyticsKey), read at creation.
//
// Threads: everything runs on the main thread except the display-ad rewarded handlers, which the
// SDK may call on its own thread; HandleUserEarnedReward only hands GiveReward() to the main
// loop (Engine::Post).
//
// The promoted-games feed (PromotionFeedUrl) is downloaded once, at creation; a record joins
// downloadedDataList when its icon has arrived (see promoted_icons.h for how screens show them).
// A package name is used only when it is a valid package identifier; icons come only from http
// or https links, or, for a feed that is itself a local file, from files beside it. A `file:`
// feed address is relative to the asset folder (no absolute path, no ".."). Since a feed server
// may be hostile: the body must be a JSON array, only the first kMaxPromotedGames usable records
// are used, at most kIconDownloadsInFlight icons download at once, an icon may be at most
// kMaxIconSidePixels per side, and the outcome is logged as one summary line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/settings.h"
#include "platform/loop/routine.h"
#include "platform/net/json_utility.h"
#include "platform/scene/component.h"

namespace mb {
class AnalyticsService;
class PlacementContent;
class BannerView;
class InterstitialAd;
class RewardedAd;
class Texture;
struct AdEventArgs;
enum class ShowResult;
}  // namespace mb

class AdsManager : public mb::Component {
  MB_COMPONENT(AdsManager)
 public:
  static void Reflect(mb::Reflector& r);

  // One promoted game of the feed.
  struct PromotedGameDetails {
    std::string PackageName;             // store package identifier
    std::string Link;                    // address of the icon image
    std::shared_ptr<mb::Texture> Image;  // the downloaded icon; not part of the feed
    static void Reflect(mb::Reflector& r) {
      r.Field("PackageName", &PromotedGameDetails::PackageName);
      r.Field("Link", &PromotedGameDetails::Link);
    }
  };

  // The screens show three at once; a few more give the single-icon screens some variety.
  static constexpr size_t kMaxPromotedGames = 12;
  static constexpr int kIconDownloadsInFlight = 3;
  // What the screens show, pixels per side; larger icons are refused before decoding.
  static constexpr int kMaxIconSidePixels = 512;

  // Parses `json`, a bare JSON array of records; text that is not one gives an empty list (and
  // one log line).
  template <class T>
  static std::vector<T> FromJson(const std::string& json) {
    std::vector<T> items;
    std::string error;
    if (!mb::JsonUtility::FromJsonArray(json, items, error, "promotion feed")) {
      ReportFeedError(error);
      return {};
    }
    return items;
  }

  // Fields, in the order the game's flow describes them.
 private:
  std::string AnalyticsKey;    // setting; never logged
  std::string VideoAdsGameId;  // setting

 public:
  std::string VideoInterstitialPlacementId = "video";
  std::string VideoRewardedPlacementId = "rewardedVideo";

 private:
  std::string DisplayInterstitialId;
  std::string DisplayBannerId;
  std::string DisplayRewardedId;

 public:
  mb::AnalyticsService* service = nullptr;
  mb::Ref<mb::GameObject> dialog;  // holder of the permission rationale dialog
  int AdsCounter = 0;
  static mb::Ref<AdsManager> Instance;
  static bool isIconAdAvailable;
  std::shared_ptr<mb::PlacementContent> VideoInterstitial;
  std::shared_ptr<mb::PlacementContent> VideoRewarded;
  std::shared_ptr<mb::BannerView> DisplayBanner;
  std::shared_ptr<mb::InterstitialAd> DisplayInterstitial;
  std::shared_ptr<mb::RewardedAd> DisplayRewarded;
  std::string DemandedReward;
  std::vector<PromotedGameDetails> downloadedDataList;
  std::string currentGamePackageName;
  bool iconAdsStatus = true;

  // Lifecycle.
  void Awake() override;
  void Start() override;
  void OnGUI() override;
  void OnDestroy() override;

  // Operations for the other screens.
  void LoadRewardedVideoAds();
  void LoadAllAds();
  void LoadDisplayRewardedAd();
  void LoadVideoRewardedAds();
  void ShowVideoAds();
  void ShowRewardedVideo(std::string demandedRewared);

  // Further operations (scenes may bind them).
  void LoadVideoInterstitialAds();
  void LoadDisplayInterstitialAd();
  void ShowVideoInterstitial();
  void ShowDisplayInterstitial();
  void ShowVideoRewarded();
  void ShowDisplayRewarded();
  void LoadDisplayBannerAd();
  void DestroyDisplayBannerAd();
  void GiveReward();
  void UnlockNextLevel();
  void GrantPermission();
  void OnIconClick();

  // Promoted-games feed.
  mb::Routine GetRequest(std::string uri);
  // What became of the feed's icons, for the summary line; shared with the icon routines.
  struct IconTally {
    int inFlight = 0;
    int loaded = 0;
    int failed = 0;
    std::string firstFailure;
  };
  mb::Routine GetTexture(PromotedGameDetails data, std::shared_ptr<IconTally> tally);

  // Video-ad completion and the display-ad rewarded events (the latter may come on the SDK's
  // thread: only HandleUserEarnedReward acts, by posting to the main loop).
  void HandleRewardedVideoResult(mb::ShowResult result);
  void ShowRewardedFallingBack(const char* toastWhenNone);
  void HandleRewardedAdLoaded(mb::RewardedAd* sender, const mb::AdEventArgs& args);
  void HandleRewardedAdFailedToLoad(mb::RewardedAd* sender, const mb::AdEventArgs& args);
  void HandleRewardedAdOpening(mb::RewardedAd* sender, const mb::AdEventArgs& args);
  void HandleRewardedAdFailedToShow(mb::RewardedAd* sender, const mb::AdEventArgs& args);
  void HandleUserEarnedReward(mb::RewardedAd* sender, const mb::AdEventArgs& args);
  void HandleRewardedAdClosed(mb::RewardedAd* sender, const mb::AdEventArgs& args);

  static constexpr const char* kUnlockNextLevel = "UnlockNextLevel";
  static constexpr const char* kSkipToNextLevel = "SkipToNextLevel";

 private:
  mb::Routine WaitForVideoInterstitial();
  mb::Routine WaitForVideoRewarded();
  mb::Routine WaitForPlacement(std::string placementId,
                               std::shared_ptr<mb::PlacementContent> AdsManager::*target);
  static bool AdsEnabled();
  static void ReportFeedError(const std::string& error);
  void EnsureRationaleDialog(mb::GameObject& holder);

  mb::Ref<AdsManager> self_;  // set at creation; read (not changed) from the SDK's thread
  std::string feedUrl_;       // where the feed came from (icons of a local feed sit beside it)
  bool missingDialogReported_ = false;  // the warning for a missing rationale type, once
};

// Registers the component types of this folder and the headless outcome fields "promoted"
// (package names of downloadedDataList, in order) and "AdsCounter".
void RegisterAdsTypes();
// The advertising manager's settings: the ad SDK ids, the analytics key, the promoted-games
// feed (address, time-outs in seconds, size limits in bytes) and the store's address prefix.
const std::vector<mb::SettingDecl>& AdsSettings();

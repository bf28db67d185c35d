/*
 * Runs the game's advertising, its ad rewards, the storage permission request and the
 * promoted-games feed through one component that survives scene loads. Awake reads the ids and
 * starts the feed download; Start then brings up the SDKs with those ids. Load methods fill the ad
 * pointers and Show methods test them, so showing before loading has finished is harmless. A
 * rewarded show leads to GiveReward, which acts on the DemandedReward stored beforehand. The feed
 * runs as coroutines: GetRequest filters the records, starts one GetTexture per icon, and counts
 * results in a shared tally.
 */
#include "ads/ads_manager.h"

#include "ads/ad_screen_presenter.h"
#include "ads/promo_icon.h"
#include "ads/promoted_icons.h"
#include "ads/screen_link.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/loop/engine.h"
#include "platform/loop/outcome.h"
#include "platform/net/http.h"
#include "platform/net/url.h"
#include "platform/render/texture.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/display_ads.h"
#include "platform/sdk/permissions.h"
#include "platform/sdk/video_ads.h"
#include "state/constants.h"
#include "state/player_prefs_manager.h"
#include "toast/toast.h"

mb::Ref<AdsManager> AdsManager::Instance;
bool AdsManager::isIconAdAvailable = false;

namespace {

constexpr float kPermissionDelaySeconds = 2;
constexpr float kPlacementPollSeconds = 0.25f;  // the wait routines ask four times a second
constexpr const char* kToastNotLoaded = "Video Not Loaded";
constexpr const char* kToastNotAvailable = "Video Not Available";
constexpr const char* kToastFailed = "Video Failed to Load";
constexpr const char* kToastSkipped = "Ads Skipped";
constexpr const char* kToastDisplayNotLoaded = "Rewarded Video Not Loaded";

// Short notices to the player, at the bottom for three seconds (Toast also logs them).
void ShowToast(const std::string& msg) {
  Toast::ShowMessage(msg, Toast::Position::bottom, Toast::Time::threeSecond);
}

// The other screens are addressed by type name as a string, so this code includes none of their
// headers; renaming one of those types means changing its string here.
ScreenLink InLevelMenu() { return ScreenLink("SubMenuHandler"); }
ScreenLink LevelPicker() { return ScreenLink("LevelSelectionListener"); }
ScreenLink MainMenu() { return ScreenLink("MainMenuHandler"); }

// Builds the limits shared by the feed and icon requests; only the size setting and the local-file
// permission differ. The size is raised to at least 1 before the cast, because a negative int
// turned into size_t would become a huge limit: -5 gives 1.
mb::HttpOptions FeedOptions(bool localFile, const char* maxBytesSetting, int fallbackBytes) {
  mb::HttpOptions o;
  o.connectTimeoutSeconds = mb::Settings::GetFloat("PromotionConnectTimeoutSeconds", 5);
  o.totalTimeoutSeconds = mb::Settings::GetFloat("PromotionTimeoutSeconds", 15);
  o.maxBytes = size_t(std::max(1, mb::Settings::GetInt(maxBytesSetting, fallbackBytes)));
  o.allowLocalFiles = localFile;
  return o;
}

// The length test must come first: for a one-character string and ".json" the unsigned subtraction
// 1 - 5 would wrap around.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// The strings are the names used at run time. Start passes "GrantPermission" to Invoke, so that
// name has to stay the same in both places.
void AdsManager::Reflect(mb::Reflector& r) {
  r.Field("VideoInterstitialPlacementId", &AdsManager::VideoInterstitialPlacementId);
  r.Field("VideoRewardedPlacementId", &AdsManager::VideoRewardedPlacementId);
  r.Method("LoadRewardedVideoAds", &AdsManager::LoadRewardedVideoAds);
  r.Method("LoadAllAds", &AdsManager::LoadAllAds);
  r.Method("LoadDisplayRewardedAd", &AdsManager::LoadDisplayRewardedAd);
  r.Method("LoadVideoRewardedAds", &AdsManager::LoadVideoRewardedAds);
  r.Method("ShowVideoAds", &AdsManager::ShowVideoAds);
  r.Method("ShowRewardedVideo", &AdsManager::ShowRewardedVideo);
  r.Method("LoadVideoInterstitialAds", &AdsManager::LoadVideoInterstitialAds);
  r.Method("LoadDisplayInterstitialAd", &AdsManager::LoadDisplayInterstitialAd);
  r.Method("ShowVideoInterstitial", &AdsManager::ShowVideoInterstitial);
  r.Method("ShowDisplayInterstitial", &AdsManager::ShowDisplayInterstitial);
  r.Method("ShowVideoRewarded", &AdsManager::ShowVideoRewarded);
  r.Method("ShowDisplayRewarded", &AdsManager::ShowDisplayRewarded);
  r.Method("LoadDisplayBannerAd", &AdsManager::LoadDisplayBannerAd);
  r.Method("DestroyDisplayBannerAd", &AdsManager::DestroyDisplayBannerAd);
  r.Method("GiveReward", &AdsManager::GiveReward);
  r.Method("UnlockNextLevel", &AdsManager::UnlockNextLevel);
  r.Method("GrantPermission", &AdsManager::GrantPermission);
  r.Method("OnIconClick", &AdsManager::OnIconClick);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void AdsManager::Awake() {
  // This must outlive the scene that created it: Instance, the loaded ads and the running
  // downloads all hang on this object.
  mb::DontDestroyOnLoad(&gameObject());
  Instance = this;
  // Set before any rewarded ad can be loaded, since HandleUserEarnedReward copies it, possibly on
  // another thread.
  self_ = this;
  AnalyticsKey = mb::Settings::Get("AnalyticsKey");
  VideoAdsGameId = mb::Settings::Get("VideoAdsGameId");
  DisplayInterstitialId = mb::Settings::Get("DisplayInterstitialId");
  DisplayBannerId = mb::Settings::Get("DisplayBannerId");
  DisplayRewardedId = mb::Settings::Get("DisplayRewardedId");
  StartCoroutine(GetRequest(mb::Settings::Get("PromotionFeedUrl")));
}

void AdsManager::Start() {
  Invoke("GrantPermission", kPermissionDelaySeconds);
  service = &mb::Analytics::service();
  service->SetLogLevel(mb::AnalyticsLogLevel::All);
  service->StartSession("", AnalyticsKey);
  mb::DisplayAds::Initialize([](const mb::InitializationStatus&) {});
  // The game id and the analytics key above were read in Awake, which runs before Start.
  mb::VideoAds::Initialize(VideoAdsGameId, /*testMode=*/false);
  // An odd start value makes the first ShowVideoAds prefer the display SDK.
  AdsCounter = 1;
  isIconAdAvailable = false;
}

void AdsManager::OnDestroy() {
  // After this no rewarded handler of ours runs on the SDK's thread.
  if (DisplayRewarded) DisplayRewarded->ClearHandlers();
  if (DisplayBanner) DisplayBanner->Destroy();
}

// ---------------------------------------------------------------------------------------------
// Loading

bool AdsManager::AdsEnabled() { return PlayerPrefsManager::GetRemoveAdsStatus(); }

// Loads from both SDKs because ShowRewardedFallingBack may use either. Unlike LoadAllAds it does
// not ask AdsEnabled: rewarded videos are something the player chooses to watch.
void AdsManager::LoadRewardedVideoAds() {
  LoadDisplayRewardedAd();
  LoadVideoRewardedAds();
}

void AdsManager::LoadAllAds() {
  if (!AdsEnabled()) return;
  LoadVideoInterstitialAds();
  LoadDisplayInterstitialAd();
}

// Returns at once; the ad appears in VideoInterstitial only when the routine has found the
// placement ready.
void AdsManager::LoadVideoInterstitialAds() { StartCoroutine(WaitForVideoInterstitial()); }
void AdsManager::LoadVideoRewardedAds() { StartCoroutine(WaitForVideoRewarded()); }

mb::Routine AdsManager::WaitForVideoInterstitial() {
  return WaitForPlacement(VideoInterstitialPlacementId, &AdsManager::VideoInterstitial);
}

mb::Routine AdsManager::WaitForVideoRewarded() {
  return WaitForPlacement(VideoRewardedPlacementId, &AdsManager::VideoRewarded);
}

// Waits for one placement and stores its ad in the field that `target` points to, so one routine
// serves both video fields. The id is taken by value because the coroutine frame needs its own
// copy across the waits.
mb::Routine AdsManager::WaitForPlacement(
    std::string placementId, std::shared_ptr<mb::PlacementContent> AdsManager::*target) {
  while (!mb::VideoAds::IsReady(placementId)) {
    co_await mb::WaitForSeconds(kPlacementPollSeconds);
  }
  auto content = mb::VideoAds::GetPlacementContent(placementId);
  // Content that cannot be shown as an ad is stored as null, replacing whatever the field held.
  // The Show methods therefore have to test the pointer first.
  this->*target = (content && content->AsShowAd()) ? content : nullptr;
  co_await mb::WaitForSeconds(kPlacementPollSeconds);
}

// Replaces any earlier interstitial. The new one counts as available only once IsLoaded says so,
// which each display path checks before Show.
void AdsManager::LoadDisplayInterstitialAd() {
  DisplayInterstitial = std::make_shared<mb::InterstitialAd>(DisplayInterstitialId);
  DisplayInterstitial->LoadAd(mb::AdRequest::Builder().Build());
}

void AdsManager::LoadDisplayRewardedAd() {
  if (DisplayRewarded) DisplayRewarded->ClearHandlers();  // the old ad is dropped
  DisplayRewarded = std::make_shared<mb::RewardedAd>(DisplayRewardedId);
  // The SDK may call these on its own thread: each captures only `self`, which stays valid
  // while OnDestroy has not cleared the handlers.
  AdsManager* self = this;
  auto& ad = *DisplayRewarded;
  ad.OnAdLoaded(
      [self](mb::RewardedAd* s, const mb::AdEventArgs& a) { self->HandleRewardedAdLoaded(s, a); });
  ad.OnAdFailedToLoad([self](mb::RewardedAd* s, const mb::AdEventArgs& a) {
    self->HandleRewardedAdFailedToLoad(s, a);
  });
  ad.OnAdOpening(
      [self](mb::RewardedAd* s, const mb::AdEventArgs& a) { self->HandleRewardedAdOpening(s, a); });
  ad.OnAdFailedToShow([self](mb::RewardedAd* s, const mb::AdEventArgs& a) {
    self->HandleRewardedAdFailedToShow(s, a);
  });
  ad.OnUserEarnedReward(
      [self](mb::RewardedAd* s, const mb::AdEventArgs& a) { self->HandleUserEarnedReward(s, a); });
  ad.OnAdClosed(
      [self](mb::RewardedAd* s, const mb::AdEventArgs& a) { self->HandleRewardedAdClosed(s, a); });
  // The request goes out after all handlers are attached, so that even an early event finds its
  // handler.
  ad.LoadAd(mb::AdRequest::Builder().Build());
}

// ---------------------------------------------------------------------------------------------
// Interstitials

void AdsManager::ShowVideoAds() {
  if (!AdsEnabled() || Constants::isReplay) return;  // watching a replay earns no advert
  // Readiness of both SDKs is worked out before the choice, so each branch can fall back to the
  // other.
  bool displayReady = DisplayInterstitial && DisplayInterstitial->IsLoaded();
  auto* video = VideoInterstitial ? VideoInterstitial->AsShowAd() : nullptr;
  // The counter alternates which SDK is preferred, not which one is shown. At 1 with only a video
  // ready, the video plays; at 2 the video is preferred again and may play twice running.
  if (AdsCounter % 2 != 0) {
    if (displayReady) {
      DisplayInterstitial->Show();
    } else if (video) {
      video->Show();
    }
  } else {
    if (video) {
      video->Show();
    } else if (displayReady) {
      DisplayInterstitial->Show();
    }
  }
  // Advances on each call that passes the checks at the top, even when neither ad was ready.
  AdsCounter++;
}

// Shows the video ad directly: AdsCounter stays as it is, and the AdsEnabled and replay checks of
// ShowVideoAds do not apply. With no ad ready it does nothing.
void AdsManager::ShowVideoInterstitial() {
  if (auto* video = VideoInterstitial ? VideoInterstitial->AsShowAd() : nullptr) video->Show();
}

void AdsManager::ShowDisplayInterstitial() {
  if (DisplayInterstitial && DisplayInterstitial->IsLoaded()) DisplayInterstitial->Show();
}

// ---------------------------------------------------------------------------------------------
// Rewarded videos

// The video SDK's rewarded ad if ready, else the display SDK's, else the toast.
void AdsManager::ShowRewardedFallingBack(const char* toastWhenNone) {
  if (auto* video = VideoRewarded ? VideoRewarded->AsShowAd() : nullptr) {
    // The result may arrive after this component is destroyed, so the callback holds a Ref and
    // looks it up then, instead of capturing `this`.
    mb::Ref<AdsManager> self(this);
    video->Show([self](mb::ShowResult r) {
      if (AdsManager* m = self.get()) m->HandleRewardedVideoResult(r);
    });
  } else if (DisplayRewarded && DisplayRewarded->IsLoaded()) {
    // No callback is passed here: on this path the reward comes through HandleUserEarnedReward,
    // attached in LoadDisplayRewardedAd.
    DisplayRewarded->Show();
  } else {
    ShowToast(toastWhenNone);
  }
}

void AdsManager::ShowRewardedVideo(std::string demandedRewared) {
  if (Constants::isReplay) return;  // a replay's menu grants nothing
  // Stored before the show because the completion carries no word of what was asked for;
  // GiveReward reads it from here.
  DemandedReward = std::move(demandedRewared);
  ShowRewardedFallingBack(kToastNotLoaded);
}

// Leaves DemandedReward as it is, so a finished video grants whatever was last asked for.
void AdsManager::ShowVideoRewarded() { ShowRewardedFallingBack(kToastNotAvailable); }

// Uses the display SDK alone, with no fallback to a video ad.
void AdsManager::ShowDisplayRewarded() {
  if (DisplayRewarded && DisplayRewarded->IsLoaded()) {
    DisplayRewarded->Show();
  } else {
    ShowToast(kToastDisplayNotLoaded);
  }
}

// Only Finished leads to a reward; a failed or skipped video just tells the player.
void AdsManager::HandleRewardedVideoResult(mb::ShowResult result) {
  switch (result) {
    case mb::ShowResult::Failed:
      ShowToast(kToastFailed);
      break;
    case mb::ShowResult::Skipped:
      ShowToast(kToastSkipped);
      break;
    case mb::ShowResult::Finished:
      GiveReward();
      break;
  }
}

// The display-ad SDK's rewarded events; nothing but the reward acts (no reload after a show or a
// failure: the next boot or level start loads again).
void AdsManager::HandleRewardedAdLoaded(mb::RewardedAd*, const mb::AdEventArgs&) {}
void AdsManager::HandleRewardedAdFailedToLoad(mb::RewardedAd*, const mb::AdEventArgs&) {}
void AdsManager::HandleRewardedAdOpening(mb::RewardedAd*, const mb::AdEventArgs&) {}
void AdsManager::HandleRewardedAdFailedToShow(mb::RewardedAd*, const mb::AdEventArgs&) {}
void AdsManager::HandleRewardedAdClosed(mb::RewardedAd*, const mb::AdEventArgs&) {}

// The closure takes its own copy of self_ and resolves it on the main loop. If the manager is gone
// by then, get() yields null and the reward is dropped.
void AdsManager::HandleUserEarnedReward(mb::RewardedAd*, const mb::AdEventArgs&) {
  // Possibly on the SDK's thread: touch nothing here; the main loop grants the reward.
  mb::Engine::Get().Post([self = self_] {
    if (AdsManager* m = self.get()) m->GiveReward();
  });
}

// Compares DemandedReward with the two known names, which exclude each other; any other text,
// including an empty one, grants nothing.
void AdsManager::GiveReward() {
  if (DemandedReward == kUnlockNextLevel) UnlockNextLevel();
  if (DemandedReward == kSkipToNextLevel) {
    if (!InLevelMenu().Call("SkipAndPlayNextLevel")) {
      mb::Log::Warn("SkipToNextLevel granted with no in-level menu to skip from");
    }
  }
}

void AdsManager::UnlockNextLevel() {
  // One more unlocked level and the current level moved to it, stored together.
  Constants::CurrentLevel = Constants::CurrentLevel + 1;
  // Receives the level already raised: from level 4, both CurrentLevel and the stored value become
  // 5.
  PlayerPrefsManager::SkipLevel(Constants::CurrentLevel);
  LevelPicker().Restart();  // rebuilds the 3D picker, when one is open
}

// ---------------------------------------------------------------------------------------------
// Banner

void AdsManager::LoadDisplayBannerAd() {
  // The old banner is destroyed before its pointer is overwritten, as afterwards this class would
  // have no handle left to remove it with.
  if (DisplayBanner) DisplayBanner->Destroy();
  DisplayBanner =
      std::make_shared<mb::BannerView>(DisplayBannerId, mb::AdSize::Banner, mb::AdPosition::Top);
  DisplayBanner->LoadAd(mb::AdRequest::Builder().Build());
  DisplayBanner->Show();
}

void AdsManager::DestroyDisplayBannerAd() {
  if (!DisplayBanner) return;
  DisplayBanner->Hide();
  DisplayBanner->Destroy();
}

// ---------------------------------------------------------------------------------------------
// Storage permission

void AdsManager::GrantPermission() {
  // With the permission already held no dialog object is made, and OnGUI then has nothing to do.
  if (mb::Permission::HasUserAuthorizedPermission(mb::Permission::ExternalStorageWrite)) return;
  mb::Permission::RequestUserPermission(mb::Permission::ExternalStorageWrite);
  // A plain scene object: it goes with the scene, and so does the dialog.
  dialog = mb::GameObject::Create("PermissionsDialog");
}

// The request in GrantPermission is not awaited; its answer is found by asking again on each pass.
// While the permission is missing the rationale is kept open, and once it is granted the holder is
// removed.
void AdsManager::OnGUI() {
  mb::GameObject* holder = dialog.get();
  if (!holder) return;
  if (!mb::Permission::HasUserAuthorizedPermission(mb::Permission::ExternalStorageWrite)) {
    EnsureRationaleDialog(*holder);
  } else {
    mb::Destroy(holder);
    // Clearing the reference makes later passes return at the first check.
    dialog = nullptr;
  }
}

// The dialog lives with the menus; it is found by its type name so that this manager works
// (without a dialog) before they are built.
void AdsManager::EnsureRationaleDialog(mb::GameObject& holder) {
  const mb::TypeInfo* type = mb::TypeRegistry::Get().Find("PermissionsRationaleDialog");
  if (!type) {
    if (!missingDialogReported_) {
      mb::Log::Warn("no PermissionsRationaleDialog type: the rationale is not shown");
    }
    missingDialogReported_ = true;
    return;
  }
  // Null when the type has no such field; the loop below then treats an existing dialog as open.
  const mb::FieldInfo* open = type->FindField("windowOpen");
  for (const auto& c : holder.components()) {
    // Destroyed components can still be in the list, so they are skipped and do not count as an
    // open dialog.
    if (&c->typeInfo() != type || c->state().destroyed) continue;
    mb::Component* comp = c.get();
    // A live dialog with windowOpen true ends the search, which keeps repeated passes from
    // stacking dialogs. One that was closed does not, so a new one is added below and the
    // rationale comes back until the permission is granted.
    if (!open || open->write(comp) == true) return;  // one is open
  }
  holder.AddComponent(*type);
}

// ---------------------------------------------------------------------------------------------
// Promoted-games feed

void AdsManager::ReportFeedError(const std::string& error) { mb::Log::Warn(error); }

mb::Routine AdsManager::GetRequest(std::string uri) {
  // Kept before any icon routine starts: GetTexture decides from it whether local icon files are
  // allowed.
  feedUrl_ = uri;
  const bool localFeed = mb::url::IsFile(uri);
  if (localFeed && !mb::url::IsAssetFileAddress(uri)) {
    mb::Log::Warn(
        "promotion feed not loaded: a file: address must be a path inside the asset "
        "folder (relative, no \"..\"): " +
        uri);
    co_return;
  }
  auto request = mb::Http::Get(uri, FeedOptions(localFeed, "PromotionFeedMaxBytes", 256 << 10));
  co_await request;
  if (request->isNetworkError()) {
    mb::Log::Info("promotion feed not loaded: " + request->error());
    co_return;
  }
  // An HTTP error status is no reason to stop: whatever body came is read.
  std::vector<PromotedGameDetails> items = FromJson<PromotedGameDetails>(request->text());
  const std::string ownPackage = mb::Application::identifier();
  std::vector<PromotedGameDetails> used;
  int badNames = 0, beyondCap = 0;
  for (PromotedGameDetails& item : items) {
    // Validity and own-package checks come before the cap, so dropped records use up no place. Of
    // 15 records with one bad name and one for this game, 12 are used and 1 is counted as beyond
    // the cap.
    if (!promoted::IsValidPackageName(item.PackageName)) {
      ++badNames;
      continue;
    }
    if (item.PackageName == ownPackage) continue;  // never promote this game to itself
    if (used.size() >= kMaxPromotedGames) {
      ++beyondCap;
      continue;
    }
    used.push_back(std::move(item));
  }
  // Shared because each icon routine holds it too and lowers inFlight when it ends, whichever
  // finishes last.
  auto tally = std::make_shared<IconTally>();
  // Plain pointers in the predicates: GCC 12 mishandles non-trivial captures in temporaries
  // that live across a co_await. The frame holds `tally` for as long as they run.
  IconTally* counts = tally.get();
  const mb::WaitUntil slotFree([counts] { return counts->inFlight < kIconDownloadsInFlight; });
  const mb::WaitUntil allDone([counts] { return counts->inFlight == 0; });
  for (size_t i = 0; i < used.size(); ++i) {
    co_await slotFree;
    // Counted here, not inside GetTexture, so the next wait already sees the slot as taken. With
    // four icons, three start and the fourth waits until a Slot destructor brings inFlight from 3
    // to 2.
    ++tally->inFlight;
    StartCoroutine(GetTexture(std::move(used[i]), tally));
  }
  // The summary needs final counts, so it waits for the last icon; with no usable records this
  // holds at once.
  co_await allDone;

  // items.size() is still the number of records received, since moving elements out does not
  // shorten the vector.
  std::string summary = "promotion feed: " + std::to_string(items.size()) + " record(s), " +
                        std::to_string(tally->loaded) + " icon(s) loaded";
  if (badNames > 0) {
    summary += ", " + std::to_string(badNames) + " dropped (package name not an identifier)";
  }
  if (beyondCap > 0) {
    summary += ", " + std::to_string(beyondCap) + " beyond the first " +
               std::to_string(kMaxPromotedGames) + " unused";
  }
  if (tally->failed > 0) {
    summary += ", " + std::to_string(tally->failed) +
               " icon(s) not loaded (first: " + tally->firstFailure + ")";
  }
  mb::Log::Info(summary);
}

// Fetches one icon and adds its record to downloadedDataList only on success. Both arguments are
// by value, as the coroutine frame must own them across the download.
mb::Routine AdsManager::GetTexture(PromotedGameDetails data, std::shared_ptr<IconTally> tally) {
  // The slot is given back however this ends: done, failed, or stopped with the manager.
  struct Slot {
    std::shared_ptr<IconTally> tally;
    ~Slot() { --tally->inFlight; }
  } slot{tally};
  auto fail = [&](const std::string& why) {
    // The post-increment makes only the first failure see 0, so firstFailure is written once.
    if (tally->failed++ == 0) tally->firstFailure = data.PackageName + ": " + why;
  };
  // Icons come from the web, or, for the shipped local feed, from files beside it; a feed from
  // the network can never make the game read a local file.
  std::string address;
  bool local = false;
  if (mb::url::IsHttp(data.Link)) {
    address = data.Link;
  } else if (mb::url::IsFile(feedUrl_)) {
    // A link that cannot be resolved leaves `address` empty, which is reported below as not
    // allowed.
    if (auto beside = mb::url::ResolveBesideFile(feedUrl_, data.Link)) {
      address = *beside;
      local = true;
    }
  }
  if (address.empty()) {
    fail("link not allowed");
    co_return;
  }
  mb::HttpOptions options = FeedOptions(local, "PromotionIconMaxBytes", 1 << 20);
  options.maxImageSidePixels = kMaxIconSidePixels;
  // Shipped icons may be shape descriptions (promo_icon.h) instead of pictures.
  const bool painted = local && EndsWith(address, ".json");
  // A painted icon is fetched as plain text for PaintIcon; any other goes through the texture
  // request.
  auto request = painted ? mb::Http::Get(address, options) : mb::Http::GetTexture(address, options);
  co_await request;
  // Stricter than the feed request: a reply with an HTTP error status is not taken as an icon.
  if (request->isNetworkError() || request->isHttpError()) {
    fail(request->error());
    co_return;
  }
  if (painted) {
    std::string error;
    data.Image = promoted::PaintIcon(request->text(), address, error);
    if (!data.Image) {
      fail(error);
      co_return;
    }
  } else {
    data.Image = request->texture();
  }
  ++tally->loaded;
  // Records join in the order their downloads finish, which may differ from the feed's order.
  downloadedDataList.push_back(std::move(data));
  isIconAdAvailable = true;
  // Told after the list and the flag are updated, so the menu finds the new icon. This happens
  // once per icon, and only while an object tagged MainMenu exists.
  if (mb::GameObject::FindWithTag("MainMenu")) MainMenu().Call("ShowMainMenuIcon");
}

// currentGamePackageName has to name the icon on display before the click arrives.
void AdsManager::OnIconClick() { promoted::OpenStorePage(currentGamePackageName); }

// ---------------------------------------------------------------------------------------------

const std::vector<mb::SettingDecl>& AdsSettings() {
  using mb::SettingKind;
  constexpr double kMaxBytes = 16 << 20;  // a feed or icon reply, bytes
  // Numeric entries give the default as text, then the lowest and highest value. The defaults
  // repeat the fallbacks passed in FeedOptions and its callers (262144 is 256 << 10, 1048576 is 1
  // << 20), so change both together. Being static, the list is built once and the returned
  // reference stays valid.
  static const std::vector<mb::SettingDecl> settings = {
      {"AnalyticsKey", SettingKind::Text},
      {"VideoAdsGameId", SettingKind::Text},
      {"DisplayInterstitialId", SettingKind::Text},
      {"DisplayBannerId", SettingKind::Text},
      {"DisplayRewardedId", SettingKind::Text},
      {"PromotionFeedUrl", SettingKind::Text},
      {"PromotionConnectTimeoutSeconds", SettingKind::Float, "5", 0.1, 600},
      {"PromotionTimeoutSeconds", SettingKind::Float, "15", 0.1, 3600},
      {"PromotionFeedMaxBytes", SettingKind::Int, "262144", 1, kMaxBytes},
      {"PromotionIconMaxBytes", SettingKind::Int, "1048576", 1, kMaxBytes},
      {"StoreDetailsUrlPrefix", SettingKind::Text},
  };
  return settings;
}

void RegisterAdsTypes() {
  (void)AdsManager::StaticType();
  (void)AdScreenPresenter::StaticType();
  // Instance is looked up each time the provider runs, not at registration. Without a manager both
  // fields are still written, as an empty array and 0.
  mb::Outcome::AddProvider("ads", [](nlohmann::json& out) {
    nlohmann::json names = nlohmann::json::array();
    int counter = 0;
    if (AdsManager* m = AdsManager::Instance.get()) {
      for (const auto& d : m->downloadedDataList) names.push_back(d.PackageName);
      counter = m->AdsCounter;
    }
    out["promoted"] = names;
    out["AdsCounter"] = counter;
  });
}

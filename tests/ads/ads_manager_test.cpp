// The advertising manager: interstitial alternation and its fallbacks, rewarded videos with their
// toasts and grants (also arriving from the display-ad SDK's thread), permission, analytics.
#include "ads/ads_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "ads_fixture.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/screen.h"
#include "platform/loop/outcome.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/display_ads.h"
#include "platform/sdk/permissions.h"
#include "platform/sdk/video_ads.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "screen_stand_ins.h"
#include "state/player_prefs_manager.h"
#include "toast/toast_view.h"

namespace ads_test {
namespace {

using mb::AdScreen;
using mb::AdScreens;
using mb::Settings;

// Closes (or lets finish) whatever ad is up, then lets the SDK answer.
void EndCurrentAd(bool skip = false) {
  // Does nothing when no ad is up, which the cases without a fill rely on. Skip comes before
  // Close, so the ad ends as skipped rather than watched.
  if (AdScreen* s = AdScreens::Current()) {
    if (skip) s->Skip();
    s->Close();
  }
}

class AdsManagerTest : public AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    RegisterStandIns();
  }
};

TEST_F(AdsManagerTest, CreationAndStartUp) {
  AdsManager* m = MakeManager();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(AdsManager::Instance.get(), m);
  EXPECT_TRUE(m->gameObject().isPersistent());
  EXPECT_EQ(m->gameObject().tag(), "AdsManager");
  // The base of the counts in the other tests: five calls end at 6, two at 3.
  EXPECT_EQ(m->AdsCounter, 1);
  EXPECT_FALSE(AdsManager::isIconAdAvailable);
  EXPECT_TRUE(mb::DisplayAds::initialized());
  EXPECT_TRUE(mb::VideoAds::isInitialized());
  EXPECT_EQ(mb::VideoAds::gameId(), "1234567");
  EXPECT_FALSE(mb::VideoAds::testMode());
  ASSERT_EQ(m->service, &mb::Analytics::service());
  EXPECT_EQ(m->service->logLevel(), mb::AnalyticsLogLevel::All);
  EXPECT_TRUE(m->service->sessionStarted());
  auto log = mb::Paths::ReadText(mb::Analytics::LogPath());
  ASSERT_TRUE(log.has_value());
  // The log must not contain the analytics key that the fixture put in the settings.
  EXPECT_EQ(log->find("AB12CD34EF56GH78IJ90"), std::string::npos);
  // No ad is loaded at start-up.
  EXPECT_EQ(m->DisplayInterstitial, nullptr);
  EXPECT_EQ(m->DisplayRewarded, nullptr);
  EXPECT_EQ(mb::VideoAds::readyQueries("video"), 0);
}

// ShowVideoAds, one call after another with loads in between (as level starts do): which SDK's
// interstitial shows, by fill state and the ads switch.
TEST_F(AdsManagerTest, InterstitialAlternationAndFallback) {
  struct Case {
    const char* name;
    const char* displayFill;
    const char* videoFill;
    bool adsEnabled;
    const char* shown;  // per call: d display, v video, - nothing
    int counterAfter;
  };
  const Case cases[] = {
      {"both ready alternate, display first", "always", "always", true, "dvdvd", 6},
      {"only video ready: every call", "never", "always", true, "vvvvv", 6},
      {"only display ready: every call", "always", "never", true, "ddddd", 6},
      {"neither ready: nothing, counter moves", "never", "never", true, "-----", 6},
      {"ads disabled: nothing, counter stays", "always", "always", false, "-----", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Engine and SDK state start anew for each case, so loaded ads do not carry over. The fill
    // settings go in before MakeManager, which starts the SDKs.
    mb::Engine::Get().Reset();
    mb::Sdk::ResetForTests();
    Settings::Set("DisplayAdsFill", c.displayFill);
    Settings::Set("VideoAdsFill", c.videoFill);
    // In spite of the name, true turns the ads on, because the flag is stored inverted. Both
    // values are written, so no case depends on what the last one stored.
    PlayerPrefsManager::SetRemoveAdsStatus(c.adsEnabled);
    AdsManager* m = MakeManager();
    ASSERT_NE(m, nullptr);
    std::string shown;
    for (size_t i = 0; c.shown[i]; ++i) {
      m->LoadAllAds();
      Run(0.3f);  // the wait routine looks every 0.25 s
      m->ShowVideoAds();
      AdScreen* s = AdScreens::Current();
      shown += !s ? '-' : s->network() == "display" ? 'd' : 'v';
      // The ad has to be gone before the next call, or Current() could still return it and the
      // wrong letter would be added.
      EndCurrentAd();
      Tick(2);
    }
    // With both SDKs ready the counter decides: 1, 3 and 5 show the display ad, 2 and 4 the video.
    // When the SDK whose turn it is has nothing, the other steps in, and the counter still moves
    // by one a call: 1 + 5 = 6.
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(m->AdsCounter, c.counterAfter);
    if (!c.adsEnabled) {
      EXPECT_EQ(m->DisplayInterstitial, nullptr);  // LoadAllAds loaded nothing
      EXPECT_EQ(mb::VideoAds::readyQueries("video"), 0);
    }
  }
}

// ShowRewardedVideo: which source plays, what the player is told, what is granted.
TEST_F(AdsManagerTest, RewardedVideoFallbackToastsAndGrants) {
  // With both sources ready the video plays; the display ad is the fallback. The notices tell them
  // apart: skipping the video gives "Ads Skipped", skipping the display ad gives none.
  struct Case {
    const char* name;
    const char* videoFill;
    const char* displayFill;
    bool videoShowFails;
    bool skip;
    const char* reward;
    const char* toast;  // expected notice, or "" for none
    bool unlocked;      // UnlockNextLevel granted
    bool skipped;       // SkipToNextLevel granted
  };
  const Case cases[] = {
      {"video finished unlocks", "always", "always", false, false, "UnlockNextLevel", "", true,
       false},
      {"video skipped", "always", "always", false, true, "UnlockNextLevel", "Ads Skipped", false,
       false},
      {"video failed", "always", "always", true, false, "UnlockNextLevel", "Video Failed to Load",
       false, false},
      {"display fallback finished", "never", "always", false, false, "UnlockNextLevel", "", true,
       false},
      {"display fallback skipped", "never", "always", false, true, "UnlockNextLevel", "", false,
       false},
      {"neither ready", "never", "never", false, false, "UnlockNextLevel", "Video Not Loaded",
       false, false},
      {"unknown reward id grants nothing", "always", "always", false, false, "unlocknextlevel", "",
       false, false},
      {"skip level from the in-level menu", "always", "always", false, false, "SkipToNextLevel", "",
       false, true},
      {"skip level through the display ad", "never", "always", false, false, "SkipToNextLevel", "",
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mb::Engine::Get().Reset();
    mb::Sdk::ResetForTests();
    mb::PrefStore::SetMain(nullptr);
    Constants::ResetForTests();
    Settings::Set("VideoAdsFill", c.videoFill);
    Settings::Set("DisplayAdsFill", c.displayFill);
    Settings::Set("VideoAdsShowFails", c.videoShowFails ? "true" : "false");
    PlayerPrefsManager::SetUnlockLevels(4);
    PlayerPrefsManager::CurrentLevel(2);
    Constants::CurrentLevel = 2;
    auto* picker = mb::GameObject::Create("Picker")->AddComponent<LevelSelectionListener>();
    auto* menu = mb::GameObject::Create("PauseMenu")->AddComponent<SubMenuHandler>();
    AdsManager* m = MakeManager();
    ASSERT_NE(m, nullptr);
    m->LoadDisplayRewardedAd();
    m->LoadVideoRewardedAds();
    Run(0.6f);
    // The display SDK may answer on its own thread; without this wait its ad might not be loaded
    // yet when it is to be shown.
    ASSERT_TRUE(mb::DisplayAds::WaitForCallbacks());
    // Counted after the frames above, so the picker's own first start is left out and a grant
    // shows as one more.
    int startUps = picker->startUps;

    mb::LogCapture log;
    // Ids are compared exactly: "unlocknextlevel" plays the ad and is kept as the demanded reward,
    // but grants nothing.
    m->ShowRewardedVideo(c.reward);
    EXPECT_EQ(m->DemandedReward, c.reward);  // replaced first, whatever follows
    if (c.skip) EndCurrentAd(/*skip=*/true);
    // Lets the half-second ad run out by itself. Waiting for the callbacks after a frame means the
    // next frame can handle what the SDK's thread has reported.
    for (int i = 0; i < 120; ++i) {
      Tick();
      ASSERT_TRUE(mb::DisplayAds::WaitForCallbacks());
    }
    EXPECT_EQ(AdScreens::Current(), nullptr);
    if (*c.toast) {
      EXPECT_TRUE(log.Contains(std::string("Toast: ") + c.toast));
    } else {
      EXPECT_FALSE(log.Contains("Toast: "));
    }
    EXPECT_EQ(PlayerPrefsManager::GetUnlockLevels(), c.unlocked ? 5 : 4);
    EXPECT_EQ(PlayerPrefsManager::CurrentLevel(), c.unlocked ? 3 : 2);
    EXPECT_EQ(Constants::CurrentLevel, c.unlocked ? 3 : 2);
    EXPECT_EQ(picker->startUps, startUps + (c.unlocked ? 1 : 0));
    EXPECT_EQ(menu->skips, c.skipped ? 1 : 0);
    if (c.skipped) {
      EXPECT_EQ(menu->calledOn, std::this_thread::get_id());
    }
  }
}

TEST_F(AdsManagerTest, ShowVideoRewardedAndShowDisplayRewardedNotices) {
  Settings::Set("VideoAdsFill", "never");
  Settings::Set("DisplayAdsFill", "never");
  AdsManager* m = MakeManager();
  m->LoadRewardedVideoAds();
  Run(0.5f);
  m->ShowRewardedVideo("UnlockNextLevel");
  // Starts after ShowRewardedVideo, whose own "Video Not Loaded" notice would otherwise be in the
  // capture.
  mb::LogCapture log;
  m->ShowVideoRewarded();
  m->ShowDisplayRewarded();
  EXPECT_TRUE(log.Contains("Toast: Video Not Available"));
  EXPECT_TRUE(log.Contains("Toast: Rewarded Video Not Loaded"));
  EXPECT_EQ(m->DemandedReward, "UnlockNextLevel");  // ShowVideoRewarded leaves it alone
}

// The notices are the toast folder's bottom toasts of three seconds, on a phone screen.
TEST_F(AdsManagerTest, NoticesAreBottomToastsOfThreeSeconds) {
  mb::Screen::Set(1080, 1920);
  mb::InitUI();
  AdsManager* m = MakeManager();
  m->ShowRewardedVideo(AdsManager::kUnlockNextLevel);  // nothing loaded yet
  auto toasts = [] { return mb::GameObject::FindObjectsOfType<ToastView>(); };
  ASSERT_EQ(toasts().size(), 1u);
  mb::GameObject& toast = toasts()[0]->gameObject();
  EXPECT_EQ(
      toast.transform().Find("Panel/Content/Label")->gameObject().GetComponent<mb::Text>()->text,
      "Video Not Loaded");
  auto* panel = toast.transform().GetChild(0)->gameObject().GetComponent<mb::RectTransform>();
  EXPECT_LT(panel->ScreenRect().center().y, 960);  // the lower half (y grows upwards)
  // Two looks around the 3 s display time: at 2.9 s the toast is still up, at 3.1 s it is gone.
  Run(2.9f);
  EXPECT_EQ(toasts().size(), 1u);
  Run(0.2f);
  EXPECT_TRUE(toasts().empty());
  mb::Screen::Set(1280, 720);
}

// The display-ad SDK may report the reward on its own thread: the grant waits for the main loop.
TEST_F(AdsManagerTest, RewardFromAnotherThreadIsGrantedOnTheMainLoop) {
  AdsManager* m = MakeManager();
  auto* menu = mb::GameObject::Create("LevelClearMenu")->AddComponent<SubMenuHandler>();
  m->ShowRewardedVideo("SkipToNextLevel");  // nothing loaded: a toast, but the id is kept
  // No sender and no reward data: what is granted comes from the id that ShowRewardedVideo kept in
  // DemandedReward.
  std::thread sdk([m] { m->HandleUserEarnedReward(nullptr, {}); });
  // Joined before the check, so a count of 0 means the grant was put off, not that the thread had
  // yet to run.
  sdk.join();
  EXPECT_EQ(menu->skips, 0);  // nothing happened on the other thread
  Tick();
  EXPECT_EQ(menu->skips, 1);
  EXPECT_EQ(menu->calledOn, std::this_thread::get_id());
}

TEST_F(AdsManagerTest, SkipGrantWithNoMenuOrAGoneMenuDoesNothing) {
  AdsManager* m = MakeManager();
  m->DemandedReward = "SkipToNextLevel";
  mb::LogCapture log;
  m->GiveReward();  // no menu yet
  auto* obj = mb::GameObject::Create("Menu");
  auto* menu = obj->AddComponent<SubMenuHandler>();
  // The Tick carries out the destruction, so the second GiveReward must find the menu gone and not
  // go through an old pointer.
  mb::Destroy(obj);
  Tick();
  m->GiveReward();  // gone again
  // One warning per call. The count takes in the whole capture, so a warning from anything else in
  // between would break it.
  EXPECT_EQ(log.Count(mb::LogLevel::Warn), 2);
  (void)menu;
}

TEST_F(AdsManagerTest, PermissionRequestAndRationaleDialog) {
  struct Case {
    const char* name;
    bool denied;
    // Number of the request that is granted, 0 for none: with 2, the first request is refused and
    // the one made from the dialog succeeds.
    int grantOnRequest;
  };
  const Case cases[] = {{"granted already", false, 0},
                        {"denied for good", true, 0},
                        {"granted on the second request", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mb::Engine::Get().Reset();
    mb::Sdk::ResetForTests();
    Settings::Set("PermissionsDenied", c.denied ? "true" : "false");
    Settings::Set("PermissionGrantOnRequest", std::to_string(c.grantOnRequest));
    AdsManager* m = MakeManager();
    // Brackets the request, due about 2 s after the start: none at 1.9 s, one at 2.1 s when
    // permission is denied.
    Run(1.9f);
    EXPECT_EQ(mb::Permission::requestCount(mb::Permission::ExternalStorageWrite), 0);
    Run(0.2f);
    const std::string p = mb::Permission::ExternalStorageWrite;
    if (!c.denied) {
      EXPECT_EQ(mb::Permission::requestCount(p), 0);
      EXPECT_FALSE(m->dialog);
      continue;
    }
    EXPECT_EQ(mb::Permission::requestCount(p), 1);
    ASSERT_TRUE(m->dialog);
    EXPECT_FALSE(m->dialog->isPersistent());
    auto dialogs = m->dialog->GetComponents<PermissionsRationaleDialog>();
    ASSERT_EQ(dialogs.size(), 1u);
    // "Yes": asks again and closes; while still refused, a new dialog opens.
    mb::Permission::RequestUserPermission(p);
    // Stands in for the player's "Yes". The request above comes first, so its answer is there when
    // the manager sees the window closed.
    dialogs[0]->windowOpen = false;
    Tick();
    if (c.grantOnRequest == 2) {
      Tick();
      EXPECT_FALSE(m->dialog);  // granted: the holder and its dialogs are gone
    } else {
      ASSERT_TRUE(m->dialog);
      dialogs = m->dialog->GetComponents<PermissionsRationaleDialog>();
      // The closed dialog stays on the holder beside the new one, hence two; the frames that
      // follow must not add a third while the second is open.
      ASSERT_EQ(dialogs.size(), 2u);
      EXPECT_TRUE(dialogs[1]->windowOpen);
      Tick(5);
      EXPECT_EQ(m->dialog->GetComponents<PermissionsRationaleDialog>().size(), 2u);
    }
  }
}

TEST_F(AdsManagerTest, BannerAtTheTop) {
  AdsManager* m = MakeManager();
  m->LoadDisplayBannerAd();
  Tick(2);
  ASSERT_NE(mb::BannerView::Visible(), nullptr);
  EXPECT_EQ(mb::BannerView::Visible()->adUnitId(), "unit-banner");
  EXPECT_EQ(mb::BannerView::Visible()->position(), mb::AdPosition::Top);
  m->DestroyDisplayBannerAd();
  // The SDK's banner is gone at once, with no frame in between.
  EXPECT_EQ(mb::BannerView::Visible(), nullptr);
}

TEST_F(AdsManagerTest, OutcomeLineCountsInterstitialCalls) {
  AdsManager* m = MakeManager();
  // Nothing is loaded, yet the counter moves: 1 + 2 = 3.
  m->ShowVideoAds();
  m->ShowVideoAds();
  auto out = mb::Outcome::Collect();
  EXPECT_EQ(out["AdsCounter"], 3);
  // An absent key would read null, which does not equal an empty array, so this also checks that
  // the key is written.
  EXPECT_EQ(out["promoted"], nlohmann::json::array());
}

}  // namespace
}  // namespace ads_test

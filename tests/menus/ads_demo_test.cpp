// The advertising demo scene as shipped: the promoted icons from the shipped feed by both
// rules, each button doing what its label says when a finger taps it, and a feed that cannot be
// reached leaving the icons hidden.
#include <gtest/gtest.h>

#include <functional>

#include "ads/ads_manager.h"
#include "menus/ads_demo_panel.h"
#include "menus/permissions_rationale_dialog.h"
#include "menus_fixture.h"
#include "platform/core/paths.h"
#include "platform/scene/scene_file.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/display_ads.h"
#include "platform/sdk/permissions.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "state/player_prefs_manager.h"
#include "toast/toast_view.h"

namespace menus_test {
namespace {

// Loads the shipped scene with ad timings short enough for a test. Load gives the panel, or null
// if the scene has none; the static helpers look objects up by path and treat a missing one as not
// shown.
class AdsDemoTest : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    // Without a close delay an interstitial can be closed at once, and a half-second video ends
    // well within the one second the reward test runs.
    mb::Settings::Set("AdsInterstitialCloseDelaySeconds", "0");
    mb::Settings::Set("AdsRewardedVideoSeconds", "0.5");
  }
  AdsDemoPanel* Load() {
    std::string error;
    EXPECT_TRUE(mb::SceneFile::LoadIntoScene(mb::Paths::Asset("scenes/ads_demo.json"), error))
        << error;
    // Two frames let the scene's objects start before the panel is handed to the test.
    Tick(2);
    return mb::GameObject::FindObjectOfType<AdsDemoPanel>();
  }
  static bool Shown(const char* path) {
    mb::GameObject* o = mb::GameObject::Find(path);
    return o && o->activeInHierarchy();
  }
  // Looks for the texture on a RawImage in the slot or below it. A slot can be visible while its
  // picture is still missing, so this is checked apart from Shown.
  static bool HasIcon(const char* path) {
    mb::GameObject* o = mb::GameObject::Find(path);
    auto* raw = o ? o->GetComponentInChildren<mb::RawImage>() : nullptr;
    return raw && raw->texture;
  }
};

TEST_F(AdsDemoTest, ShowsTheShippedFeedsGamesByBothRules) {
  mb::Settings::Set("PromotionFeedUrl", "file:promo/feed.json");
  AdsDemoPanel* demo = Load();
  ASSERT_NE(demo, nullptr);
  AdsManager* m = AdsManager::Instance.get();
  ASSERT_NE(m, nullptr);
  // The feed is fetched over several frames, so the test waits for the list to reach four entries
  // instead of running a fixed time.
  ASSERT_TRUE(TickUntil([&] { return m->downloadedDataList.size() == 4; }));  // all but our own
  // One more frame after the last entry arrives, before the icons are looked at.
  Tick();
  for (const char* slot : {"AdsDemo/PromoPanel/PromoIcon1", "AdsDemo/PromoPanel/PromoIcon2",
                           "AdsDemo/PromoPanel/PromoIcon3", "AdsDemo/PromoPanel/SingleIcon"}) {
    SCOPED_TRACE(slot);
    EXPECT_TRUE(Shown(slot));
    EXPECT_TRUE(HasIcon(slot));
  }
  // The row of three follows the order of the list: icon 1 shows entry 0 and icon 3 shows entry 2.
  EXPECT_EQ(demo->currentGamePackageName1, m->downloadedDataList[0].PackageName);
  EXPECT_EQ(demo->currentGamePackageName3, m->downloadedDataList[2].PackageName);
  // For the single icon only the exclusion of entry 3 is checked, not which of the others it
  // picks.
  EXPECT_NE(demo->currentGamePackageName, m->downloadedDataList[3].PackageName);  // never the last

  Tap("AdsDemo/PromoPanel/PromoIcon2");
  ASSERT_FALSE(mb::Application::openedUrls().empty());
  // The link must carry the package name behind the tapped icon, the second, and not a
  // neighbour's.
  EXPECT_EQ(mb::Application::openedUrls().back(),
            "https://store.example/details?id=" + demo->currentGamePackageName2);
}

TEST_F(AdsDemoTest, EachButtonDoesWhatItSays) {
  struct Case {
    const char* button;
    // Called after the tap, so it looks at the state the button left behind.
    std::function<bool()> happened;
  };
  auto toastSays = [](const char* text, bool top) {
    for (ToastView* v : mb::GameObject::FindObjectsOfType<ToastView>()) {
      mb::Transform* label = v->transform().Find("Panel/Content/Label");
      float y = v->transform()
                    .GetChild(0)
                    ->gameObject()
                    .GetComponent<mb::RectTransform>()
                    ->ScreenRect()
                    .y;
      // Text and place must match on the same toast. A panel whose y is above 960 counts as a top
      // toast, so the right words at the wrong end of the screen do not pass.
      if (label && label->gameObject().GetComponent<mb::Text>()->text == text && (y > 960) == top) {
        return true;
      }
    }
    return false;
  };
  auto adUp = [](mb::AdScreenKind kind, const char* network) {
    mb::AdScreen* s = mb::AdScreens::Current();
    // Two buttons may open the same kind of ad from different networks, so both kind and network
    // are compared.
    return s && s->kind() == kind && s->network() == network;
  };
  const Case cases[] = {
      {"InterstitialButton", [&] { return adUp(mb::AdScreenKind::Interstitial, "display"); }},
      {"RewardedUnlockButton", [&] { return adUp(mb::AdScreenKind::RewardedVideo, "video"); }},
      {"VideoRewardedButton", [&] { return adUp(mb::AdScreenKind::RewardedVideo, "video"); }},
      {"DisplayRewardedButton", [&] { return adUp(mb::AdScreenKind::RewardedVideo, "display"); }},
      {"BannerButton", [] { return mb::BannerView::Visible() != nullptr; }},
      {"DialogButton",
       [] {
         auto* d = mb::GameObject::FindObjectOfType<PermissionsRationaleDialog>();
         return d && d->windowOpen;
       }},
      {"ToastTopButton", [&] { return toastSays("Level Locked!", true); }},
      {"ToastBottomButton", [&] { return toastSays("Not Enough Credit!!", false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Engine and ad state are both reset for each case. Otherwise an ad or toast left by the
    // previous button could cover the next one or pass for its result.
    mb::Engine::Get().Reset();
    mb::Sdk::ResetForTests();
    Load();
    Run(0.5f);  // every ad loads
    const std::string path = std::string("AdsDemo/ActionsPanel/") + c.button;
    // The button must be visible first, so a hidden button is reported as such and not as a tap
    // without effect.
    ASSERT_TRUE(Shown(path.c_str()));
    Tap(path);
    Tick(2);
    EXPECT_TRUE(c.happened());
  }
}

TEST_F(AdsDemoTest, AWatchedRewardedVideoUnlocksAndTheAdsLoadAgain) {
  Load();
  Run(0.5f);
  // Read before the tap, because the check is on the increase by one and not on an absolute level.
  const int unlocked = PlayerPrefsManager::GetUnlockLevels();
  Tap("AdsDemo/ActionsPanel/RewardedUnlockButton");
  ASSERT_NE(mb::AdScreens::Current(), nullptr);
  Run(1.0f);  // the video runs out
  // The video screen has to close by itself when the time is up; nothing taps it away.
  EXPECT_EQ(mb::AdScreens::Current(), nullptr);
  EXPECT_EQ(PlayerPrefsManager::GetUnlockLevels(), unlocked + 1);
  // Loaded again: the next tap shows another one.
  Run(0.5f);
  Tap("AdsDemo/ActionsPanel/RewardedUnlockButton");
  EXPECT_NE(mb::AdScreens::Current(), nullptr);
}

TEST_F(AdsDemoTest, AnUnreachableFeedLeavesTheIconsHidden) {
  // The feed points at the local machine, where no server is expected to answer, so the download
  // fails without using the network.
  mb::Settings::Set("PromotionFeedUrl", "http://127.0.0.1:9/feed.json");
  Load();
  // One second leaves time for the request to fail, so the icons are checked after the failure and
  // not merely before an answer.
  Run(1.0f);
  EXPECT_FALSE(Shown("AdsDemo/PromoPanel/PromoIcon1"));
  EXPECT_FALSE(Shown("AdsDemo/PromoPanel/SingleIcon"));
  EXPECT_TRUE(Shown("AdsDemo/PromoPanel/Slot1Back"));  // the empty slots still read as slots
}

}  // namespace
}  // namespace menus_test

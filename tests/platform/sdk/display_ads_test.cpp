// The display-ad stand-in: fill and latency, the rewarded ad's events on the SDK's own thread,
// interstitials and the banner.
#include "platform/sdk/display_ads.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/sdk/ad_screen.h"
#include "sdk_fixture.h"

namespace mb {
namespace {

// Records each event with the thread it came on.
struct EventLog {
  // Guards both vectors: handlers add to them on the SDK's thread while the test reads them on its
  // own.
  std::mutex mutex;
  std::vector<std::string> names;
  std::vector<std::thread::id> threads;
  void Add(const char* name) {
    std::lock_guard<std::mutex> lock(mutex);
    names.push_back(name);
    threads.push_back(std::this_thread::get_id());
  }
  // Waits for queued callbacks before taking the lock. Waiting with the lock held would block Add,
  // and the callbacks could not finish. Only the names are cleared, so the thread ids of the whole
  // test stay for a later check.
  std::vector<std::string> Take() {
    EXPECT_TRUE(DisplayAds::WaitForCallbacks());
    std::lock_guard<std::mutex> lock(mutex);
    auto out = names;
    names.clear();
    return out;
  }
};

// The handlers hold a reference to the log, so it has to outlive any callback that can still run.
// The tests pass the fixture's member, which outlives their local ads.
std::shared_ptr<RewardedAd> MakeRewarded(EventLog& log) {
  auto ad = std::make_shared<RewardedAd>("unit-rewarded");
  ad->OnAdLoaded([&log](RewardedAd*, const AdEventArgs&) { log.Add("loaded"); });
  ad->OnAdFailedToLoad([&log](RewardedAd*, const AdEventArgs&) { log.Add("failedToLoad"); });
  ad->OnAdOpening([&log](RewardedAd*, const AdEventArgs&) { log.Add("opening"); });
  ad->OnAdFailedToShow([&log](RewardedAd*, const AdEventArgs&) { log.Add("failedToShow"); });
  ad->OnUserEarnedReward([&log](RewardedAd*, const AdEventArgs&) { log.Add("earned"); });
  ad->OnAdClosed([&log](RewardedAd*, const AdEventArgs&) { log.Add("closed"); });
  return ad;
}

class DisplayAdsTest : public test::SdkTest {
 protected:
  void SetUp() override {
    // The base class clears all settings, so it has to run before the ones below are set.
    SdkTest::SetUp();
    Settings::Set("DisplayAdsLatencySeconds", "0.5");
    Settings::Set("AdsRewardedVideoSeconds", "2");
    Settings::Set("AdsInterstitialCloseDelaySeconds", "1");
  }
  EventLog log_;
};

TEST_F(DisplayAdsTest, RewardedAdWatchedToTheEndEarnsTheReward) {
  auto ad = MakeRewarded(log_);
  ad->LoadAd(AdRequest::Builder().Build());
  // Latency is 0.5 seconds: 0.4 is too early, and the further 0.2 brings the total to 0.6.
  Run(0.4f);
  EXPECT_FALSE(ad->IsLoaded());  // still within the latency
  Run(0.2f);
  EXPECT_TRUE(ad->IsLoaded());
  EXPECT_EQ(log_.Take(), std::vector<std::string>{"loaded"});

  ad->Show();
  EXPECT_FALSE(ad->IsLoaded());  // used up
  AdScreen* screen = AdScreens::Current();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->kind(), AdScreenKind::RewardedVideo);
  EXPECT_FALSE(screen->headline().empty());
  EXPECT_EQ(log_.Take(), std::vector<std::string>{"opening"});
  // Of the 2 second video about 1 second is left here. The next 1.1 seconds pass its end, and the
  // screen goes away without a call to Close. The reward is reported before the closing.
  Run(1.0f);
  EXPECT_NEAR(AdScreens::Current()->secondsLeft(), 1.0f, 0.05f);
  Run(1.1f);
  EXPECT_EQ(AdScreens::Current(), nullptr);
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"earned", "closed"}));

  // Every event came on the SDK's thread, never on ours.
  std::lock_guard<std::mutex> lock(log_.mutex);
  for (auto id : log_.threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(DisplayAdsTest, SkippedNotLoadedAndUnfilled) {
  auto ad = MakeRewarded(log_);
  ad->Show();  // not loaded
  EXPECT_EQ(log_.Take(), std::vector<std::string>{"failedToShow"});

  ad->LoadAd({});
  Run(0.6f);
  ad->Show();
  ASSERT_NE(AdScreens::Current(), nullptr);
  // Skipping takes the screen down at once. The events then show a closing but no "earned".
  AdScreens::Current()->Skip();
  EXPECT_EQ(AdScreens::Current(), nullptr);
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"loaded", "opening", "closed"}));

  Settings::Set("DisplayAdsFill", "never");
  auto unfilled = MakeRewarded(log_);
  unfilled->LoadAd({});
  Run(0.6f);
  // By now the latency has passed, so the ad is missing because it was not filled and not because
  // it is late.
  EXPECT_FALSE(unfilled->IsLoaded());
  EXPECT_EQ(log_.Take(), std::vector<std::string>{"failedToLoad"});
}

TEST_F(DisplayAdsTest, NoHandlerRunsAfterClearHandlers) {
  auto ad = MakeRewarded(log_);
  // Raise queues an event directly, with no need to load or show the ad first.
  ad->Raise(RewardedAd::Event::UserEarnedReward);
  EXPECT_EQ(log_.Take(), std::vector<std::string>{"earned"});
  ad->Raise(RewardedAd::Event::UserEarnedReward);
  ad->ClearHandlers();  // the queued event may not reach the handler any more
  ad->Raise(RewardedAd::Event::UserEarnedReward);
  // The event raised before ClearHandlers may have run already, which allows one name. The one
  // raised after it can add nothing, so two would be an error.
  EXPECT_LE(log_.Take().size(), 1u);
  ad->Raise(RewardedAd::Event::UserEarnedReward);
  EXPECT_TRUE(log_.Take().empty());
}

TEST_F(DisplayAdsTest, InterstitialCloseButtonAppearsAfterTheDelay) {
  InterstitialAd ad("unit-interstitial");
  ad.Show();  // not loaded: nothing
  EXPECT_EQ(AdScreens::Current(), nullptr);
  ad.LoadAd({});
  Run(0.6f);
  ASSERT_TRUE(ad.IsLoaded());
  ad.Show();
  AdScreen* screen = AdScreens::Current();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->kind(), AdScreenKind::Interstitial);
  EXPECT_FALSE(ad.IsLoaded());
  // The delay is 1 second, and a Close before that is ignored, not remembered: the screen is still
  // there after 1.1 seconds and needs a second Close.
  screen->Close();  // no button yet
  EXPECT_NE(AdScreens::Current(), nullptr);
  Run(1.1f);
  EXPECT_TRUE(AdScreens::Current()->canClose());
  AdScreens::Current()->Close();
  EXPECT_EQ(AdScreens::Current(), nullptr);
}

TEST_F(DisplayAdsTest, OneAdOnScreenAtATime) {
  InterstitialAd first("a"), second("b");
  first.LoadAd({});
  second.LoadAd({});
  Run(0.6f);
  first.Show();
  // The first ad still holds the screen, so this call changes nothing and the second ad keeps its
  // loaded state for later.
  second.Show();
  EXPECT_EQ(AdScreens::Current()->unitId(), "a");
  EXPECT_TRUE(second.IsLoaded());  // not used up by a refused show
}

TEST_F(DisplayAdsTest, ViewerSettingActsForAbsentPlayers) {
  // With this setting the ad is skipped during the next Tick, with no call to Skip from the test.
  // The events match those of a skip by hand.
  Settings::Set("AdsViewer", "skip");
  auto ad = MakeRewarded(log_);
  ad->LoadAd({});
  Run(0.6f);
  ad->Show();
  Tick();
  EXPECT_EQ(AdScreens::Current(), nullptr);
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(DisplayAdsTest, BannerAtTheTopWhileShown) {
  BannerView banner("unit-banner", AdSize::Banner, AdPosition::Top);
  banner.LoadAd({});
  banner.Show();
  EXPECT_EQ(BannerView::Visible(), nullptr);  // not loaded yet
  Run(0.6f);
  // The earlier Show was remembered: the banner appears once it is loaded, without being asked
  // again.
  ASSERT_EQ(BannerView::Visible(), &banner);
  EXPECT_EQ(banner.position(), AdPosition::Top);
  banner.Hide();
  EXPECT_EQ(BannerView::Visible(), nullptr);
  // Shown again first, so that the last check tests Destroy and not the Hide above.
  banner.Show();
  banner.Destroy();
  EXPECT_EQ(BannerView::Visible(), nullptr);
}

}  // namespace
}  // namespace mb

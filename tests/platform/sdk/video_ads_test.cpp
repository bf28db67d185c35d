// The video-ad stand-in: placements becoming ready, content, shows and their results.
#include "platform/sdk/video_ads.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/sdk/ad_screen.h"
#include "sdk_fixture.h"

namespace mb {
namespace {

class VideoAdsTest : public test::SdkTest {
 protected:
  void SetUp() override {
    // Goes first because it clears the settings and resets the SDK, which would undo the lines
    // below.
    SdkTest::SetUp();
    Settings::Set("VideoAdsLatencySeconds", "0.5");
    Settings::Set("AdsRewardedVideoSeconds", "2");
    Settings::Set("AdsInterstitialCloseDelaySeconds", "1");
    VideoAds::Initialize("1234567", false);
  }
  // Asks until ready (as the game's wait loop does), at most `seconds`.
  bool WaitReady(const std::string& id, float seconds = 2) {
    // Each Tick is counted as a 60th of a second, so the default of 2 seconds allows about 120
    // questions. The first one starts the fetch, so a caller need not ask beforehand.
    for (float t = 0; t < seconds; t += 1.0f / 60) {
      if (VideoAds::IsReady(id)) return true;
      Tick();
    }
    return false;
  }
};

TEST_F(VideoAdsTest, PlacementReadyAfterTheLatency) {
  EXPECT_FALSE(VideoAds::IsReady("rewardedVideo"));  // the first question starts the fetch
  EXPECT_EQ(VideoAds::GetPlacementContent("rewardedVideo"), nullptr);
  Run(0.4f);
  EXPECT_FALSE(VideoAds::IsReady("rewardedVideo"));
  Run(0.2f);
  EXPECT_TRUE(VideoAds::IsReady("rewardedVideo"));
  auto content = VideoAds::GetPlacementContent("rewardedVideo");
  ASSERT_NE(content, nullptr);
  EXPECT_NE(content->AsShowAd(), nullptr);
  // Only the three IsReady calls count. The two requests for content do not.
  EXPECT_EQ(VideoAds::readyQueries("rewardedVideo"), 3);
}

TEST_F(VideoAdsTest, NotInitialisedOrNeverFilledIsNeverReady) {
  // SetUp has already initialised the service, so this brings back the state before that.
  VideoAds::Reset();
  EXPECT_FALSE(VideoAds::IsReady("video"));
  VideoAds::Initialize("1234567", false);
  Settings::Set("VideoAdsFill", "never");
  // Three seconds is six times the latency, so a slow fetch cannot explain the refusal.
  EXPECT_FALSE(WaitReady("video", 3));
}

TEST_F(VideoAdsTest, PromoPlacementsHoldNoAd) {
  ASSERT_TRUE(WaitReady("promoBanner"));
  auto content = VideoAds::GetPlacementContent("promoBanner");
  ASSERT_NE(content, nullptr);
  // A ready placement can have content without an ad, so callers have to check both pointers.
  EXPECT_EQ(content->AsShowAd(), nullptr);
}

TEST_F(VideoAdsTest, ShowResultsReachTheHandlerOnTheMainLoop) {
  struct Case {
    const char* name;
    const char* placement;
    bool skip;
    bool failShows;
    std::optional<ShowResult> expected;
  };
  const Case cases[] = {
      {"rewarded video runs out", "rewardedVideo", false, false, ShowResult::Finished},
      {"rewarded video skipped", "rewardedVideo", true, false, ShowResult::Skipped},
      {"shows set to fail", "rewardedVideo", false, true, ShowResult::Failed},
      {"interstitial closed", "video", false, false, ShowResult::Finished},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written for each case, so the failing case does not leak into the interstitial after it.
    Settings::Set("VideoAdsShowFails", c.failShows ? "true" : "false");
    ASSERT_TRUE(WaitReady(c.placement));
    auto content = VideoAds::GetPlacementContent(c.placement);
    ASSERT_NE(content, nullptr);
    std::optional<ShowResult> got;
    content->AsShowAd()->Show([&](ShowResult r) { got = r; });
    // A show that fails need not put up a screen. Its result is still awaited below.
    if (AdScreen* s = AdScreens::Current()) {
      EXPECT_FALSE(VideoAds::IsReady(c.placement));  // used up while showing
      if (c.skip) s->Skip();
    }
    EXPECT_FALSE(got.has_value());  // never inside the call
    // 300 ticks are about 5 seconds at 60 a second, longer than the 2 second video and the 1
    // second close delay. The interstitial does not end by itself, so the loop closes it as soon
    // as it may.
    for (int i = 0; i < 300 && !got; ++i) {
      if (AdScreen* s = AdScreens::Current(); s && s->canClose()) s->Close();
      Tick();
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(AdScreens::Current(), nullptr);
  }
}

TEST_F(VideoAdsTest, ShowingStaleContentFails) {
  ASSERT_TRUE(WaitReady("video"));
  auto content = VideoAds::GetPlacementContent("video");
  // A show without a handler is allowed.
  content->AsShowAd()->Show();
  AdScreen* s = AdScreens::Current();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind(), AdScreenKind::Interstitial);
  // The same content again while the placement is still fetching its next ad.
  std::optional<ShowResult> got;
  // Outlasts the 1 second close delay, so that the Close below takes effect.
  Run(1.1f);
  s->Close();
  // The content object is still held, but its ad was used by the first show. The failure arrives
  // with the next Tick, like other results.
  content->AsShowAd()->Show([&](ShowResult r) { got = r; });
  Tick();
  EXPECT_EQ(got, ShowResult::Failed);
  // Once fetched again, the content shows.
  Run(0.6f);
  EXPECT_TRUE(VideoAds::IsReady("video"));
}

}  // namespace
}  // namespace mb

// The ad screens as the player sees them: the interstitial's close countdown and button, the
// rewarded video's countdown, progress and skip, the promoted game's own icon, presses stopping
// at a full-screen ad, and the banner at the top with the standard size.
#include "ads/ad_screen_presenter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ads_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/render/texture.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/display_ads.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_core.h"
#include "platform/ui/ui_system.h"
#include "state/player_prefs_manager.h"

namespace ads_test {
namespace {

using mb::AdScreens;

// Drives the manager and its presenter through simulated frames and touches, then reads the result
// back from the presenter's canvas by path. The screen is 1080 x 1920, where one canvas unit is
// one pixel, and the ad times are long enough for a countdown to be watched.
class AdScreenPresenterTest : public AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    mb::InitInput();
    mb::InitUI();
    mb::Input::Reset();
    mb::detail::UICore::Get().ForgetPointers();
    mb::Screen::Set(1080, 1920);
    // These replace the 0 and 0.5 that AdsTest::SetUp stored under the same keys, so they have to
    // come after it. The waits in the tests are worked out from 3 and 5 seconds.
    mb::Settings::Set("AdsInterstitialCloseDelaySeconds", "3");
    mb::Settings::Set("AdsRewardedVideoSeconds", "5");
    manager_ = MakeManager();
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use both
    // pointers without checking them.
    ASSERT_NE(manager_, nullptr);
    presenter_ = manager_->GetComponent<AdScreenPresenter>();
    ASSERT_NE(presenter_, nullptr);
  }
  void TearDown() override {
    mb::Input::Reset();
    AdsTest::TearDown();
    mb::Screen::Set(1280, 720);
  }

  mb::GameObject* Part(const std::string& path) {
    mb::Transform* t = presenter_->canvasObject()->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
  }
  // A part that does not exist and one that is inactive both read false.
  bool Shown(const std::string& path) {
    mb::GameObject* o = Part(path);
    return o && o->activeInHierarchy();
  }
  std::string TextOf(const std::string& path) {
    mb::GameObject* o = Part(path);
    auto* t = o ? o->GetComponent<mb::Text>() : nullptr;
    return t ? t->text : "<no text>";
  }
  // Needs an existing part with a RectTransform; neither is checked here.
  mb::Rect ScreenRect(const std::string& path) {
    return Part(path)->GetComponent<mb::RectTransform>()->ScreenRect();
  }
  // Press and release go in on separate frames, so a tap takes two Ticks, and a running countdown
  // moves on by them as well.
  void Tap(const mb::Vector2& p) {
    mb::Input::InjectTouch(0, mb::TouchPhase::Began, p);
    Tick();
    mb::Input::InjectTouch(0, mb::TouchPhase::Ended, p);
    Tick();
  }
  void TapPart(const std::string& path) { Tap(ScreenRect(path).center()); }

  AdsManager* manager_ = nullptr;
  AdScreenPresenter* presenter_ = nullptr;
};

TEST_F(AdScreenPresenterTest, InterstitialShowsItsGameAndClosesOnlyAfterTheDelay) {
  // The feed has delivered this game's icon: the ad shows it rather than the stand-in picture.
  auto icon = mb::Texture::FromPixels(2, 2, std::vector<uint8_t>(16, 200));
  // The first field is the id that the store address carries further down, which ties the icon and
  // the Install button to one promoted game.
  manager_->downloadedDataList.push_back({"com.toycity.monstertruck", "icons/x.json", icon});
  manager_->LoadDisplayInterstitialAd();
  Tick(2);
  manager_->ShowVideoAds();
  ASSERT_NE(AdScreens::Current(), nullptr);
  Tick();
  EXPECT_TRUE(Shown("Interstitial"));
  EXPECT_FALSE(Shown("Video"));
  EXPECT_EQ(TextOf("Interstitial/Card/Title"), "Monster Truck Mayhem");
  EXPECT_TRUE(Shown("Interstitial/Card/Hero/Picture/Icon"));
  EXPECT_FALSE(Shown("Interstitial/Card/Hero/Picture/Fallback"));
  EXPECT_EQ(Part("Interstitial/Card/Hero/Picture/Icon")->GetComponent<mb::RawImage>()->texture,
            icon);

  // A countdown where the close button will be; tapping there does nothing yet.
  EXPECT_FALSE(Shown("Interstitial/AdCloseButton"));
  EXPECT_TRUE(Shown("Interstitial/CloseWait"));
  EXPECT_EQ(TextOf("Interstitial/CloseWait/Seconds"), "3");
  // 3 - 1.2 leaves 1.8 s, shown as 2: the label rounds up. The 2.0 s run after the tap then passes
  // the 3 s delay.
  Run(1.2f);
  EXPECT_EQ(TextOf("Interstitial/CloseWait/Seconds"), "2");
  TapPart("Interstitial/CloseWait");
  EXPECT_NE(AdScreens::Current(), nullptr);
  Run(2.0f);
  ASSERT_TRUE(Shown("Interstitial/AdCloseButton"));
  EXPECT_FALSE(Shown("Interstitial/CloseWait"));

  // Its game's store page, then closed by the player.
  TapPart("Interstitial/Card/Install");
  ASSERT_FALSE(mb::Application::openedUrls().empty());
  EXPECT_EQ(mb::Application::openedUrls().back(),
            "https://store.example/details?id=com.toycity.monstertruck");
  TapPart("Interstitial/AdCloseButton");
  EXPECT_EQ(AdScreens::Current(), nullptr);
  EXPECT_FALSE(Shown("Interstitial"));
}

// A phone pauses an app's sound under a full-screen ad: the game's sound stops while the ad
// shows and goes on where it was when the player closes it.
TEST_F(AdScreenPresenterTest, SoundPausesWhileTheAdShowsAndGoesOnAfter) {
  mb::RegisterAudioTypes();
  mb::InitAudio();
  ASSERT_TRUE(mb::AudioSystem::Get().OpenLoopback(44100));
  std::vector<int16_t> pcm(44100);
  // One second of a tone near 441 Hz (0.0628 radians a sample at 44100 samples a second). Its peak
  // is 12000 / 32768, about 0.37, well above the 0.1 that counts as audible below.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(12000 * std::sin(0.0628 * double(i)));
  auto* music = mb::GameObject::Create("Music")->AddComponent<mb::AudioSource>();
  music->setClip(std::make_shared<mb::AudioClip>("AdTestTone", 44100, 1, std::move(pcm)));
  music->setLoop(true);
  music->Play();
  // Drops 1024 frames first, so that a change just made has time to take effect, then takes the
  // peak of 4096 more. Those hold about 41 periods of the tone, so it does not matter where in the
  // wave they begin.
  auto loudness = [] {
    mb::AudioSystem::Get().RenderFrames(1024);
    float peak = 0;
    for (float v : mb::AudioSystem::Get().RenderFrames(4096)) peak = std::max(peak, std::fabs(v));
    return peak;
  };
  EXPECT_GT(loudness(), 0.1f);

  manager_->LoadDisplayInterstitialAd();
  Tick(2);
  manager_->ShowVideoAds();
  ASSERT_NE(AdScreens::Current(), nullptr);
  Tick();
  EXPECT_LT(loudness(), 1e-4f);
  const float at = music->time();
  // Paused is not stopped: the source still reports that it plays while its position stands still.
  EXPECT_TRUE(music->isPlaying());
  Run(3.5f);
  TapPart("Interstitial/AdCloseButton");
  ASSERT_EQ(AdScreens::Current(), nullptr);
  Tick();
  // Read before the next loudness(), whose rendering would move the position on.
  EXPECT_FLOAT_EQ(music->time(), at);
  EXPECT_GT(loudness(), 0.1f);
  mb::AudioSystem::Get().Close();
}

TEST_F(AdScreenPresenterTest, RewardedVideoCountsDownAndSkipOrTheEndDecides) {
  struct Case {
    const char* name;
    bool skip;
    int unlockGain;
  };
  const Case cases[] = {{"skipped: no reward", true, 0}, {"watched to the end", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager_->LoadVideoRewardedAds();
    Run(0.6f);
    ASSERT_NE(manager_->VideoRewarded, nullptr);
    // Both cases share one manager and one store, so the check is on the gain over the level found
    // here, not on a fixed level.
    const int unlocked = PlayerPrefsManager::GetUnlockLevels();
    mb::LogCapture log;
    manager_->ShowRewardedVideo(AdsManager::kUnlockNextLevel);
    Tick();
    ASSERT_TRUE(Shown("Video"));
    EXPECT_FALSE(Shown("Interstitial"));
    EXPECT_EQ(TextOf("Video/Countdown/Text"), "Reward in 5");
    EXPECT_FALSE(Shown("Video/Group/Screen/Picture/Icon"));  // no feed: the stand-in picture
    EXPECT_TRUE(Shown("Video/Group/Screen/Picture/Fallback"));
    Run(2.1f);
    EXPECT_EQ(TextOf("Video/Countdown/Text"), "Reward in 3");
    auto* fill = Part("Video/Group/Screen/Progress/Fill")->GetComponent<mb::Image>();
    // 2.1 / 5 = 0.42; the tolerance of 0.02 is 0.1 s of a 5 s video, which leaves room for the
    // extra frame after the show call.
    EXPECT_NEAR(fill->fillAmount, 2.1f / 5, 0.02f);
    ASSERT_TRUE(Shown("Video/AdSkipButton"));
    if (c.skip) {
      TapPart("Video/AdSkipButton");
    } else {
      // 2.1 + 3.0 = 5.1 s runs past the end, so the ad closes without a tap.
      Run(3.0f);
    }
    Tick(2);
    EXPECT_EQ(AdScreens::Current(), nullptr);
    EXPECT_FALSE(Shown("Video"));
    EXPECT_EQ(log.Contains("Toast: Ads Skipped"), c.skip);
    EXPECT_EQ(PlayerPrefsManager::GetUnlockLevels(), unlocked + c.unlockGain);
  }
}

TEST_F(AdScreenPresenterTest, PressesStopAtAFullScreenAd) {
  // A game button under the ad, in the middle of the screen.
  LoadScene(
      R"({"objects": [{"name": "Game", "components": [{"type": "Canvas", "sortingOrder": 100}],
    "children": [{"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]},
      {"type": "Image"}, {"type": "Button"}]}]}]})");
  int clicks = 0;
  mb::GameObject::Find("Game/Play")->GetComponent<mb::Button>()->onClick.AddListener([&] {
    ++clicks;
  });
  const mb::Vector2 middle(540, 960);
  // Proves that the button can be reached without an ad; otherwise an unchanged count later would
  // say nothing.
  Tap(middle);
  EXPECT_EQ(clicks, 1);
  manager_->LoadDisplayInterstitialAd();
  Tick(2);
  manager_->ShowVideoAds();
  Tick();
  Tap(middle);
  EXPECT_EQ(clicks, 1);
  EXPECT_GT(presenter_->canvasObject()->GetComponent<mb::Canvas>()->sortingOrder, 100);
}

TEST_F(AdScreenPresenterTest, BannerSitsAtTheTopCentreWithTheStandardSize) {
  struct Case {
    int width, height;
    float scale;  // pixels per canvas unit: the shorter side over 1080
  };
  // The third screen gives 720 / 1080 = 0.667 pixels a unit, so its banner is 640 x 100 pixels.
  // Landscape 1920 x 1080 keeps the scale at 1 because the shorter side counts.
  for (const Case& c :
       {Case{1080, 1920, 1.0f}, Case{1920, 1080, 1.0f}, Case{720, 1280, 720.0f / 1080}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // The manager was made at 1080 x 1920, so the other sizes also check that the layout follows a
    // resize.
    mb::Screen::Set(c.width, c.height);
    manager_->LoadDisplayBannerAd();
    Tick(2);
    ASSERT_TRUE(Shown("Banner"));
    EXPECT_EQ(TextOf("Banner/Title"), mb::BannerView::Visible()->headline());
    const mb::Rect r = ScreenRect("Banner");
    EXPECT_NEAR(r.width, 960 * c.scale, 0.5f);  // 320 x 50 banner points, three units each
    EXPECT_NEAR(r.height, 150 * c.scale, 0.5f);
    EXPECT_NEAR(r.center().x, c.width * 0.5f, 0.5f);
    EXPECT_NEAR(r.yMax(), float(c.height), 0.5f);
    manager_->DestroyDisplayBannerAd();
    Tick();
    EXPECT_FALSE(Shown("Banner"));
  }
}

}  // namespace
}  // namespace ads_test

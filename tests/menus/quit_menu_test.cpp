// The quit dialog as shipped: what opening it plays and shows, its two buttons and its three
// promoted-game slots.
#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "audio/sound_recorder.h"
#include "main_menu_fixture.h"
#include "menus/quit_menu_handler.h"
#include "platform/ui/raw_image.h"

namespace menus_test {
namespace {

// Opens the quit dialog over the real main menu and checks its sounds, its buttons and the
// promoted games it offers. Each test stores the startup reward as claimed, loads the menu scene,
// and then calls OpenDialog, which presses the back key and looks the handler up in the scene. It
// returns null when no dialog came up, so the tests assert on it before tapping. The back key also
// closes an open dialog, so one call per opening is the rule.
class QuitMenuTest : public MainMenuTest {
 protected:
  // The dialog, opened from the main menu by the back key.
  QuitMenuHandler* OpenDialog() {
    PressBack();
    return mb::GameObject::FindObjectOfType<QuitMenuHandler>();
  }
};

TEST_F(QuitMenuTest, OpeningPlaysTheCoinSoundAndCancelClosesItWithAClick) {
  PlayerPrefsManager::StartupRewardStatus(false);
  LoadMenuScene();
  // The recorder has to exist before the dialog opens, or the coin sound of the opening would be
  // missed.
  SoundRecorder sounds;
  ASSERT_NE(OpenDialog(), nullptr);
  EXPECT_EQ(sounds.Count("CoinCollectedSound"), 1);
  EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 0);
  // No promoted games: the slots stay hidden.
  for (const char* slot : {"iconAdsButton1", "iconAdsButton2", "iconAdsButton3"}) {
    EXPECT_FALSE(Shown(slot)) << slot;
  }
  Tap("CancelButton");
  EXPECT_EQ(mb::GameObject::Find("QuitMenu(Clone)"), nullptr);
  EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 1);
  EXPECT_FALSE(mb::Application::quitRequested());
  EXPECT_TRUE(Shown("MainMenu(Clone)"));
}

TEST_F(QuitMenuTest, QuitEndsTheApplicationAfterItsClick) {
  PlayerPrefsManager::StartupRewardStatus(false);
  LoadMenuScene();
  ASSERT_NE(OpenDialog(), nullptr);
  SoundRecorder sounds;
  Tap("QuitButton");
  EXPECT_TRUE(mb::Application::quitRequested());
  EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 1);
}

TEST_F(QuitMenuTest, SlotsShowTheFirstThreeGamesAndOpenTheirStorePages) {
  PlayerPrefsManager::StartupRewardStatus(false);
  mb::Settings::Set("PromotionFeedUrl", "file:promo/feed.json");
  mb::Instantiate(mb::Resources::Load("AdsManager"));
  LoadMenuScene();
  AdsManager* ads = AdsManager::Instance.get();
  // The dialog opens only after all four feed entries have arrived, so three filled slots show
  // that the fourth is left out.
  ASSERT_TRUE(TickUntil([&] { return ads->downloadedDataList.size() == 4; }));
  QuitMenuHandler* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  // Pointers, not copies: the URL check after the tap reads the name the dialog holds by then.
  const std::string* names[] = {&dialog->currentGamePackageName1, &dialog->currentGamePackageName2,
                                &dialog->currentGamePackageName3};
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const std::string slot = "iconAdsButton" + std::to_string(i);
    ASSERT_TRUE(Shown(slot));
    EXPECT_NE(Obj(slot)->GetComponentInChildren<mb::RawImage>()->texture, nullptr);
    EXPECT_EQ(*names[i - 1], ads->downloadedDataList[size_t(i - 1)].PackageName);
    mb::Application::ClearOpenedUrls();
    SoundRecorder sounds;
    Tap(slot);
    ASSERT_EQ(mb::Application::openedUrls().size(), 1u);
    EXPECT_EQ(mb::Application::openedUrls()[0],
              "https://store.example/details?id=" + *names[i - 1]);
    EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 1);
  }
  // A slot number outside 1 ... 3 opens nothing, but still clicks.
  for (int i : {0, 4, -1}) {
    SCOPED_TRACE(i);
    mb::Application::ClearOpenedUrls();
    SoundRecorder sounds;
    // The handler is called directly because no slot button stands for these numbers.
    dialog->OnIconClick(i);
    EXPECT_TRUE(mb::Application::openedUrls().empty());
    EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 1);
  }
}

}  // namespace
}  // namespace menus_test

// The main menu as shipped: what its start-up sets and starts, the music toggle, the startup
// reward, the ways out of the menu (play, bonus level), the pages it opens, the promoted icon,
// the back key, and a layout that fits a phone held either way.
#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "audio/sound_recorder.h"
#include "main_menu_fixture.h"
#include "menus/level_selection.h"
#include "menus/quit_menu_handler.h"
#include "platform/audio/audio_source.h"
#include "platform/sdk/ad_screen.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"

namespace menus_test {
namespace {

std::string MusicIcon() {
  mb::GameObject* icon = mb::GameObject::Find("MainMenu(Clone)/MusicButton/Icon");
  return icon ? icon->GetComponent<mb::Image>()->sprite.name() : "(no icon)";
}

TEST_F(MainMenuTest, StartUpStartsTheMusicOnceAndShowsTheStoredSettings) {
  struct Case {
    const char* what;
    bool musicOn;
    bool rewardPending;
    bool musicAlreadyPlaying;
    const char* icon;
  };
  const Case cases[] = {
      {"fresh install", true, true, false, "music"},
      {"music off, reward claimed", false, false, false, "music_off"},
      {"back from a level with the track still up", true, false, true, "music"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mb::Engine::Get().Reset();
    mb::PrefStore::SetMain(nullptr);
    PlayerPrefsManager::SetMusicStatus(c.musicOn);
    PlayerPrefsManager::StartupRewardStatus(c.rewardPending);
    Constants::BonusLevel = true;  // left over from a bonus run
    if (c.musicAlreadyPlaying) mb::GameObject::Create("Music");
    SoundRecorder sounds;
    LoadMenuScene();
    EXPECT_EQ(MainMenuHandler::instance.get(), mb::GameObject::FindObjectOfType<MainMenuHandler>());
    EXPECT_FALSE(Constants::BonusLevel);
    EXPECT_EQ(CountNamed("Music") + (c.musicAlreadyPlaying ? 1 : 0), 1);
    EXPECT_EQ(mb::GameObject::FindWithTag("MainMenu"), Obj("MainMenu(Clone)"));
    EXPECT_EQ(MusicIcon(), c.icon);
    // The reward is offered on the menu's first frame exactly while it is pending.
    EXPECT_EQ(Shown("StartupRewardMenu"), c.rewardPending);
    EXPECT_EQ(sounds.Count("CoinCollectedSound"), c.rewardPending ? 1 : 0);
  }
}

TEST_F(MainMenuTest, MusicButtonStoresTheSettingAndAppliesItToThePlayingTrack) {
  PlayerPrefsManager::StartupRewardStatus(false);
  LoadMenuScene();
  mb::AudioSource* track = AudioManager::Instance->musicObject()->GetComponent<mb::AudioSource>();
  ASSERT_NE(track, nullptr);
  EXPECT_FLOAT_EQ(track->volume(), kMusicVolume);
  SoundRecorder sounds;

  Tap("MusicButton");
  EXPECT_FALSE(PlayerPrefsManager::GetMusicStatus());
  EXPECT_EQ(mb::PrefStore::Main().GetInt("MusicStatus", 0), 1);
  EXPECT_EQ(MusicIcon(), "music_off");
  EXPECT_EQ(track->volume(), 0.0f);

  Tap("MusicButton");
  EXPECT_TRUE(PlayerPrefsManager::GetMusicStatus());
  EXPECT_EQ(MusicIcon(), "music");
  EXPECT_FLOAT_EQ(track->volume(), kMusicVolume);
  EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 2);

  // A menu opened later shows the setting as stored.
  Tap("MusicButton");
  mb::Destroy(Obj("MainMenu(Clone)"));
  Tick();
  OpenMenu();
  EXPECT_EQ(MusicIcon(), "music_off");
}

TEST_F(MainMenuTest, ClaimingTheStartupRewardGrantsTwoThousandCoinsOnce) {
  PlayerPrefsManager::AddCredit(150);
  LoadMenuScene();
  ASSERT_TRUE(Shown("StartupRewardMenu"));
  // The panel is modal: a finger on the play button lands on the panel.
  Tap("PlayButton");
  EXPECT_EQ(LoadingProbe::created, 0);
  EXPECT_TRUE(Shown("MainMenu(Clone)"));

  SoundRecorder sounds;
  Tap("ClaimButtom");
  EXPECT_EQ(PlayerPrefsManager::AvailableCredit(), 2150);
  EXPECT_FALSE(PlayerPrefsManager::StartupRewardStatus());
  EXPECT_EQ(mb::PrefStore::Main().GetInt("StartupRewardStatus", 0), 1);
  EXPECT_FALSE(Shown("StartupRewardMenu"));
  EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 1);

  // The next visit to the menu offers nothing more.
  mb::Destroy(Obj("MainMenu(Clone)"));
  Tick();
  OpenMenu();
  EXPECT_FALSE(Shown("StartupRewardMenu"));
  EXPECT_EQ(PlayerPrefsManager::AvailableCredit(), 2150);
}

TEST_F(MainMenuTest, PlayOpensTheBikeScreenAndBonusTheLoadingOverlay) {
  mb::PrefStore::SetMain(nullptr);
  PlayerPrefsManager::StartupRewardStatus(false);
  LoadMenuScene();
  // The play button drops unreferenced templates first: an idle object keeps the stand-in.
  mb::GameObject* keep = mb::GameObject::Create("KeepsTheStandIn");
  keep->SetActive(false);
  keep->AddComponent<LevelSelection>()->NextMenu = mb::Resources::Load("menus/CharacterSelection");
  SoundRecorder playSounds;
  Tap("PlayButton");
  EXPECT_EQ(playSounds.Count("DefaultButtonSfx"), 1);
  EXPECT_EQ(mb::GameObject::Find("MainMenu(Clone)"), nullptr);
  EXPECT_NE(mb::GameObject::Find("CharacterSelection(Clone)"), nullptr);
  EXPECT_EQ(LoadingProbe::created, 0);

  struct Case {
    const char* button;
    bool bonus;
    int level;  // Constants::CurrentLevel when the overlay comes up
  };
  const Case cases[] = {
      {"BonusLevelButton", true, 7},  // a bonus run leaves the current level alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    mb::Engine::Get().Reset();
    mb::PrefStore::SetMain(nullptr);
    PlayerPrefsManager::StartupRewardStatus(false);
    PlayerPrefsManager::CurrentLevel(3);
    Constants::CurrentLevel = 7;
    Constants::scenetoload = 0;
    LoadingProbe::created = 0;
    LoadMenuScene();
    SoundRecorder sounds;
    Tap(c.button);
    EXPECT_EQ(LoadingProbe::created, 1);
    EXPECT_EQ(LoadingProbe::sceneAtCreation, 1);
    EXPECT_EQ(LoadingProbe::bonusAtCreation, c.bonus);
    EXPECT_EQ(LoadingProbe::levelAtCreation, c.level);
    EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 1);
    EXPECT_EQ(mb::GameObject::Find("MainMenu(Clone)"), nullptr);
    EXPECT_NE(mb::GameObject::Find("Loading(Clone)"), nullptr);
  }
  // The next start-up of the menu makes runs normal again.
  OpenMenu();
  EXPECT_FALSE(Constants::BonusLevel);
}

TEST_F(MainMenuTest, PagesOpenThroughThePlatformWithTheirClick) {
  struct Case {
    const char* button;
    const char* url;
    int clicks;
  };
  const Case cases[] = {
      {"MoreGames", "https://store.example/developer?id=Toy+City+Games", 1},
      {"PrivacyPolicy", "https://toycity.example/privacy", 0},
  };
  PlayerPrefsManager::StartupRewardStatus(false);
  LoadMenuScene();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    mb::Application::ClearOpenedUrls();
    SoundRecorder sounds;
    Tap(c.button);
    ASSERT_EQ(mb::Application::openedUrls().size(), 1u);
    EXPECT_EQ(mb::Application::openedUrls()[0], c.url);
    EXPECT_EQ(sounds.Count("DefaultButtonSfx"), c.clicks);
    EXPECT_TRUE(Shown("MainMenu(Clone)"));  // the menu stays
  }
}

TEST_F(MainMenuTest, PromotedIconFollowsTheFeedWhileTheMenuIsOpen) {
  PlayerPrefsManager::StartupRewardStatus(false);
  mb::Settings::Set("PromotionFeedUrl", "file:promo/feed.json");
  mb::Instantiate(mb::Resources::Load("AdsManager"));
  LoadMenuScene();
  MainMenuHandler* menu = MainMenuHandler::instance.get();
  ASSERT_NE(menu, nullptr);
  // Hidden until a game's icon has arrived, then shown at once.
  EXPECT_FALSE(Shown("iconAdsButton"));
  AdsManager* ads = AdsManager::Instance.get();
  ASSERT_TRUE(TickUntil([&] { return !ads->downloadedDataList.empty(); }));
  ASSERT_TRUE(Shown("iconAdsButton"));
  EXPECT_NE(Obj("iconAdsButton")->GetComponentInChildren<mb::RawImage>()->texture, nullptr);
  EXPECT_EQ(menu->currentGamePackageName, ads->downloadedDataList[0].PackageName);

  // Every click opens the store page of the game shown, then shows one of the first three.
  ASSERT_TRUE(TickUntil([&] { return ads->downloadedDataList.size() == 4; }));
  for (int i = 0; i < 6; ++i) {
    const std::string shown = menu->currentGamePackageName;
    mb::Application::ClearOpenedUrls();
    Tap("iconAdsButton");
    ASSERT_EQ(mb::Application::openedUrls().size(), 1u);
    EXPECT_EQ(mb::Application::openedUrls()[0], "https://store.example/details?id=" + shown);
    EXPECT_NE(menu->currentGamePackageName, ads->downloadedDataList[3].PackageName);
  }
}

// As a phone's back key: the first press opens the quit dialog, the next closes it (its cancel),
// and the one after opens it again; never two dialogs.
TEST_F(MainMenuTest, BackKeyOpensTheQuitDialogAndClosesItAgain) {
  PlayerPrefsManager::StartupRewardStatus(false);
  LoadMenuScene();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    PressBack();
    EXPECT_EQ(CountNamed("QuitMenu(Clone)"), 1);
    EXPECT_EQ(mb::GameObject::FindObjectsOfType<QuitMenuHandler>().size(), 1u);
    PressBack();
    Tick();
    EXPECT_EQ(CountNamed("QuitMenu(Clone)"), 0);
    EXPECT_TRUE(Shown("MainMenu(Clone)"));
  }
  // The dialog's own cancel button closes it too.
  PressBack();
  Tap("CancelButton");
  EXPECT_EQ(CountNamed("QuitMenu(Clone)"), 0);
  // Over a full-screen advertisement the key opens nothing under it.
  ASSERT_TRUE(mb::AdScreens::Show(std::make_shared<mb::AdScreen>(
      mb::AdScreenKind::Interstitial, "test", "unit", [](mb::AdScreenOutcome) {})));
  PressBack();
  EXPECT_EQ(CountNamed("QuitMenu(Clone)"), 0);
  mb::AdScreens::Reset();
}

// Every button a finger can reach: at least 120 px each way, 32 px clear of the screen's edges,
// and clear of every other button and of the title art, on portrait and landscape phones.
TEST_F(MainMenuTest, LayoutFitsPortraitAndLandscapePhones) {
  struct Screen {
    int w, h;
  };
  constexpr float kMinTarget = 120, kMargin = 32;
  for (Screen s : {Screen{1080, 1920}, Screen{1920, 1080}, Screen{720, 1280}, Screen{2340, 1080}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    mb::Engine::Get().Reset();
    mb::Screen::Set(s.w, s.h);
    mb::Settings::Set("PromotionFeedUrl", "file:promo/feed.json");
    mb::Instantiate(mb::Resources::Load("AdsManager"));
    LoadMenuScene();  // the reward panel is up: a fresh store
    ASSERT_TRUE(TickUntil([] { return Shown("iconAdsButton"); }));
    PressBack();
    Run(0.5f);  // the panels have settled
    const float scale = float(std::min(s.w, s.h)) / 1080.0f;
    // Layers that show at once: the menu itself, the reward panel over it, the quit dialog.
    const std::vector<std::vector<std::string>> layers = {
        {"MainMenu(Clone)/MainButtons/PlayButton", "MainMenu(Clone)/MainButtons/BonusLevelButton",
         "MainMenu(Clone)/MusicButton", "MainMenu(Clone)/BottomBar/MoreGames",
         "MainMenu(Clone)/BottomBar/PrivacyPolicy", "MainMenu(Clone)/iconAdsButton",
         "MainMenu(Clone)/Logo/Badge", "MainMenu(Clone)/Logo/TitleTop",
         "MainMenu(Clone)/Logo/TitleBottom", "MainMenu(Clone)/Logo/Ribbon"},
        {"MainMenu(Clone)/StartupRewardMenu/Panel/ClaimButtom",
         "MainMenu(Clone)/StartupRewardMenu/Panel/Header",
         "MainMenu(Clone)/StartupRewardMenu/Panel/Gift",
         "MainMenu(Clone)/StartupRewardMenu/Panel/Amount",
         "MainMenu(Clone)/StartupRewardMenu/Panel/Caption"},
        {"QuitMenu(Clone)/Panel/CancelButton", "QuitMenu(Clone)/Panel/QuitButton",
         "QuitMenu(Clone)/Panel/iconAdsButton1", "QuitMenu(Clone)/Panel/iconAdsButton2",
         "QuitMenu(Clone)/Panel/iconAdsButton3", "QuitMenu(Clone)/Panel/Header",
         "QuitMenu(Clone)/Panel/Message"},
    };
    for (const auto& layer : layers) {
      std::vector<mb::Rect> rects;
      for (const std::string& path : layer) {
        SCOPED_TRACE(path);
        mb::Rect r = ScreenRect(path);
        if (Obj(path)->GetComponent<mb::Button>()) {
          EXPECT_GE(r.width, kMinTarget * scale);
          EXPECT_GE(r.height, kMinTarget * scale);
        }
        EXPECT_GE(r.xMin(), kMargin * scale - 0.5f);
        EXPECT_GE(r.yMin(), kMargin * scale - 0.5f);
        EXPECT_LE(r.xMax(), s.w - kMargin * scale + 0.5f);
        EXPECT_LE(r.yMax(), s.h - kMargin * scale + 0.5f);
        for (size_t k = 0; k < rects.size(); ++k) {
          const mb::Rect& q = rects[k];
          const bool overlap = r.xMin() < q.xMax() && q.xMin() < r.xMax() && r.yMin() < q.yMax() &&
                               q.yMin() < r.yMax();
          EXPECT_FALSE(overlap) << "overlaps " << layer[k];
        }
        rects.push_back(r);
      }
    }
  }
}

}  // namespace
}  // namespace menus_test

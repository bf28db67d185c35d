// The in-level menus' rules: the HUD's score and pause, and what the level-clear, level-fail
// and pause menus award, store, show and do on each button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hud_menu_handler.h"
#include "game/sub_menu_handler.h"
#include "game_flow_fixture.h"
#include "platform/render/texture.h"
#include "platform/sdk/ad_screen.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "state/player_prefs_manager.h"

namespace game_test {
namespace {

using mb::GameObject;

// A menu as the templates build it: stars parent with three empty slots then three stars, the
// clear menu's lines, the fail menu's two descriptions (inactive), a rate star row, three icon
// buttons (inactive), and the loading overlay stand-in.
std::string MenuScene(const std::string& tag) {
  // The tag is spliced in between two raw strings because it decides how the handler behaves: as
  // the clear menu, the fail menu or, with any other tag such as "Untagged", the pause menu.
  return R"({"objects": [{"name": "Menu", "tag": ")" + tag + R"(",
    "components": [{"type": "SubMenuHandler",
      "CoinsCollectedText": {"ref": "Menu/Coins"}, "FlipsCountText": {"ref": "Menu/Flips"},
      "TotalText": {"ref": "Menu/Total"}, "StarsParent": {"ref": "Menu/Stars"},
      "LevelFailedDescription": [{"ref": "Menu/TimeUp"}, {"ref": "Menu/Crashed"}],
      "rateUSStarParent": {"ref": "Menu/RateStars"},
      "LoadingMenu": {"template": "test/Loading"},
      "iconAdsButton1": {"ref": "Menu/Icon1"}, "iconAdsButton2": {"ref": "Menu/Icon2"},
      "iconAdsButton3": {"ref": "Menu/Icon3"}}],
    "children": [
      {"name": "Coins", "components": [{"type": "Text"}]},
      {"name": "Flips", "components": [{"type": "Text"}]},
      {"name": "Total", "components": [{"type": "Text"}]},
      {"name": "Stars", "children": [{"name": "Slot1"}, {"name": "Slot2"}, {"name": "Slot3"},
                                      {"name": "Star1"}, {"name": "Star2"}, {"name": "Star3"}]},
      {"name": "TimeUp", "active": false}, {"name": "Crashed", "active": false},
      {"name": "RateStars", "active": false},
      {"name": "Icon1", "active": false, "children": [{"name": "I", "components": [{"type": "RawImage"}]}]},
      {"name": "Icon2", "active": false, "children": [{"name": "I", "components": [{"type": "RawImage"}]}]},
      {"name": "Icon3", "active": false, "children": [{"name": "I", "components": [{"type": "RawImage"}]}]}
    ]}]})";
}

// Runs each menu inside the level that MakeLevel builds. A test sets the run's state in Constants
// and PlayerPrefsManager first and calls Open afterwards, because the menu awards, stores and
// shows its results while it opens. Tests that go through several cases destroy the menu and tick
// before the next one, since everything is looked up by the name "Menu".
class InLevelMenusTest : public GameFlowTest {
 protected:
  void SetUp() override {
    GameFlowTest::SetUp();
    MakeLevel();
    // Six levels, indices 0 to 5, of 100 s each, so the seconds left read directly as a
    // percentage.
    Constants::timePerLevel = std::vector<int32_t>{100, 100, 100, 100, 100, 100};
    Constants::starsPerLevel = std::vector<int32_t>(6, 0);
  }
  // Opens a menu with `tag` and gives it its first frame.
  SubMenuHandler* Open(const std::string& tag) {
    // The menu is added beside the level's objects, which stay: it needs the level controller to
    // hide the HUD and the audio manager to play its sounds.
    LoadScene(MenuScene(tag));
    Tick();
    GameObject* m = GameObject::Find("Menu");
    return m ? m->GetComponent<SubMenuHandler>() : nullptr;
  }
  // A missing or inactive object gives "<absent>", so the comparison fails with a readable value
  // instead of a null access. The object itself must carry a Text.
  static std::string TextOf(const std::string& path) {
    GameObject* o = GameObject::Find(path);
    return o ? o->GetComponent<mb::Text>()->text : "<absent>";
  }
  // Tells that the sound was asked for since the recorder was last cleared, not that it was heard.
  bool Played(const std::string& id) const { return sounds.Count(id) > 0; }
};

TEST_F(InLevelMenusTest, StarsFollowTheShareOfTimeLeft) {
  struct Case {
    int levelSeconds;
    float left;
    int stars;
  };
  const Case cases[] = {
      {100, 61, 3}, {100, 60, 3},  // 60 / 100 * 100 is 60.0000038 in floats: just above the line
      {100, 55, 2}, {100, 50, 1},  // exactly half: not above it
      {100, 45, 1}, {90, 54.1f, 3}, {90, 45.5f, 2}, {1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.levelSeconds) + " s level, " + std::to_string(c.left) + " left");
    EXPECT_EQ(SubMenuHandler::StarsFor(c.left, c.levelSeconds), c.stars);
  }
}

TEST_F(InLevelMenusTest, ClearMenuShowsStoresAndReplacesStars) {
  struct Case {
    float left;
    int storedBefore;
    int stars;
  };
  // Level 3 of 100 s; a replay with fewer stars replaces a better earlier count.
  const Case cases[] = {{61, 0, 3}, {55, 3, 2}, {45, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    Constants::CurrentLevel = 3;
    Constants::LevelPlayTime = c.left;
    // The star count comes first and the level second. It must be stored before Open, which
    // overwrites it.
    PlayerPrefsManager::SetLevelStars(c.storedBefore, 3);
    Open(SubMenuHandler::kLevelClearTag);
    EXPECT_EQ(PlayerPrefsManager::GetLevelStars(3), c.stars);
    EXPECT_EQ((*Constants::starsPerLevel)[3], c.stars);
    // One star is the least a clear awards, so Star1 shows in every case.
    EXPECT_EQ(GameObject::Find("Menu/Stars/Star1") != nullptr, true);
    EXPECT_EQ(GameObject::Find("Menu/Stars/Star2") != nullptr, c.stars >= 2);
    EXPECT_EQ(GameObject::Find("Menu/Stars/Star3") != nullptr, c.stars == 3);
    EXPECT_NE(GameObject::Find("Menu/Stars/Slot3"), nullptr);  // empty slots stay
    // The next case opens another object of the same name; were this one still there, Find could
    // return the old menu with the old stars.
    mb::Destroy(GameObject::Find("Menu"));
    Tick();
  }
}

// The unlock moves by one only when the level just cleared is the highest unlocked one: 4 with
// level 4 becomes 5, while a replay of level 2 leaves it at 4.
TEST_F(InLevelMenusTest, ClearMenuUnlocksOnlyTheNextOfTheHighestLevel) {
  struct Case {
    int unlocked, level;
    bool bonus;
    int unlockedAfter;
  };
  const Case cases[] = {
      {4, 4, false, 5},
      {4, 2, false, 4},
      {4, 4, true, 4},   // a bonus run unlocks nothing
      {5, 5, false, 6},  // the last level: one past the list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unlocked) + "/" + std::to_string(c.level));
    PlayerPrefsManager::SetUnlockLevels(c.unlocked);
    Constants::CurrentLevel = c.level;
    Constants::BonusLevel = c.bonus;
    Constants::LevelPlayTime = 70;
    Open(SubMenuHandler::kLevelClearTag);
    EXPECT_EQ(PlayerPrefsManager::GetUnlockLevels(), c.unlockedAfter);
    mb::Destroy(GameObject::Find("Menu"));
    Tick();
  }
}

// The total is taken after the cleared level's entry has become 3. In the first case the expected
// 5 is entry 0's new 3 plus entry 1's 2; the 3 in entry 2 is not counted. In the second, entry 1
// turns from 0 to 3 and entries 0 to 3 give 3 + 3 + 2 + 1 = 9.
TEST_F(InLevelMenusTest, TotalStarsSumsUpToTheHighestUnlockedLevelWithinTheTable) {
  struct Case {
    int unlocked, level;
    std::vector<int32_t> before;
    int total;
  };
  const Case cases[] = {
      {1, 0, {0, 2, 3, 0, 0, 0}, 3 + 2},          // unlock 1 -> 2 after the clear: sums 0 ... 2
      {3, 1, {3, 0, 2, 1, 3, 0}, 3 + 3 + 2 + 1},  // no unlock: sums 0 ... 3
      {5, 5, {1, 1, 1, 1, 1, 0}, 5 + 3},          // unlock 6 is past the table: stops at entry 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    PlayerPrefsManager::SetUnlockLevels(c.unlocked);
    Constants::starsPerLevel = c.before;
    Constants::CurrentLevel = c.level;
    Constants::LevelPlayTime = 90;  // 3 stars
    Open(SubMenuHandler::kLevelClearTag);
    EXPECT_EQ(PlayerPrefsManager::TotalStars(), c.total);
    mb::Destroy(GameObject::Find("Menu"));
    Tick();
  }
}

// The score is added to the credit already held: 1000 + 300 = 1300. It also equals the lines
// shown, 3 x 100 for coins plus 0 x 500 for flips.
TEST_F(InLevelMenusTest, ClearMenuShowsTheRunAndCreditsItsScore) {
  PlayerPrefsManager::AddCredit(1000);
  Constants::Coins = 3;
  Constants::Score = 300;
  Constants::LevelPlayTime = 80;
  mb::Time::setTimeScale(0);  // the parking bay froze the game
  Tick();
  Open(SubMenuHandler::kLevelClearTag);
  EXPECT_EQ(TextOf("Menu/Coins"), "3 X 100");
  EXPECT_EQ(TextOf("Menu/Flips"), "0 X 500");
  EXPECT_EQ(TextOf("Menu/Total"), "300");
  EXPECT_EQ(PlayerPrefsManager::AvailableCredit(), 1300);
  EXPECT_TRUE(Played("LevelClearSfx"));
  EXPECT_FALSE(HudShown());
  // The menu opened with the time scale at 0, so it has to bring the game back to normal speed
  // without relying on scaled time passing.
  Tick();
  EXPECT_EQ(mb::Time::timeScale(), 1.0f);
}

// If the bonus run were rated, 10 s of 100 would be worth one star and would replace the three
// stored for level 2.
TEST_F(InLevelMenusTest, BonusClearCreditsCoinsButLeavesEveryLevelsStars) {
  Constants::BonusLevel = true;
  Constants::CurrentLevel = 2;
  Constants::LevelPlayTime = 10;  // left over from the last normal level
  Constants::Score = 500;
  PlayerPrefsManager::SetLevelStars(3, 2);
  // With an argument TotalStars stores the total, without one it reads it. The star table is all
  // zeros here, so a recount could not give 7 and would show up below.
  PlayerPrefsManager::TotalStars(7);
  Open(SubMenuHandler::kLevelClearTag);
  EXPECT_EQ(PlayerPrefsManager::AvailableCredit(), 500);
  EXPECT_EQ(PlayerPrefsManager::GetLevelStars(2), 3);
  EXPECT_EQ(PlayerPrefsManager::TotalStars(), 7);
}

// Both tables are optional values. With neither present the menu must still open, log the error
// and leave the stored stars alone.
TEST_F(InLevelMenusTest, WithoutATimeTableNoStarsAreAwarded) {
  Constants::timePerLevel.reset();
  Constants::starsPerLevel.reset();
  Constants::LevelPlayTime = 50;
  Open(SubMenuHandler::kLevelClearTag);
  EXPECT_EQ(PlayerPrefsManager::GetLevelStars(0), 0);
  EXPECT_TRUE(log.Contains(mb::LogLevel::Error, "no time limit for level 0"));
}

// The reason picks the entry of LevelFailedDescription, 0 for TimeUp and 1 for Crashed. Both start
// inactive and Find sees only active objects, so a non-null result means the menu switched that
// one on.
TEST_F(InLevelMenusTest, FailMenuShowsTheDescriptionOfTheReason) {
  struct Case {
    int reason;
    bool timeUp, crashed;
  };
  const Case cases[] = {{0, true, false}, {1, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Constants::gameOverReason = c.reason;
    Open(SubMenuHandler::kLevelFailTag);
    EXPECT_EQ(GameObject::Find("Menu/TimeUp") != nullptr, c.timeUp);
    EXPECT_EQ(GameObject::Find("Menu/Crashed") != nullptr, c.crashed);
    EXPECT_TRUE(Played("LevelFailedSfx"));
    EXPECT_FALSE(HudShown());
    EXPECT_EQ(PlayerPrefsManager::AvailableCredit(), 0);  // nothing awarded
    mb::Destroy(GameObject::Find("Menu"));
    Tick();
  }
}

// The score of 400 would turn up as credit or in the total line if an untagged menu took the clear
// menu's path. Hiding the HUD is common to all three menus.
TEST_F(InLevelMenusTest, PauseMenuAwardsNothingAndShowsNoDescription) {
  Constants::Score = 400;
  Open("Untagged");
  EXPECT_EQ(PlayerPrefsManager::AvailableCredit(), 0);
  EXPECT_EQ(GameObject::Find("Menu/TimeUp"), nullptr);
  EXPECT_EQ(GameObject::Find("Menu/Crashed"), nullptr);
  EXPECT_EQ(TextOf("Menu/Total"), "");
  EXPECT_FALSE(HudShown());
}

// Each row is one button pressed in a freshly opened, paused menu. All of them bring the time
// scale back to 1, but only Resume, Restart and MainMenu clear the pause flag, and only Resume
// gives the HUD back.
TEST_F(InLevelMenusTest, EveryLeavingOrResumingButtonRestoresTimeAndDoesItsPart) {
  struct Case {
    const char* button;
    bool pauseCleared, loading, menuGone, hudShown, interstitial;
    int scene, level, storedLevel;
    const char* sound;
  };
  // From level 2 (stored 2), paused, with the scene to load at 1.
  const Case cases[] = {
      {"ResumeButton", true, false, true, true, false, 1, 2, 2, "PlayButtonSfx"},
      {"RestartButton", true, true, true, false, true, 1, 2, 2, "DefaultButtonSfx"},
      {"MainMenuButton", true, true, true, false, true, 0, 2, 2, "DefaultButtonSfx"},
      {"NextButton", false, true, true, false, true, 1, 3, 3, "DefaultButtonSfx"},
      {"SkipAndPlayNextLevel", false, true, true, false, false, 1, 3, 3, "DefaultButtonSfx"},
      {"Like", false, false, true, false, false, 1, 2, 2, "DefaultButtonSfx"},
      {"DisLike", false, false, true, false, false, 1, 2, 2, "DefaultButtonSfx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Set again for every row, because the Next and Skip rows leave the level at 3 and the
    // MainMenu row leaves the scene to load at 0.
    Constants::CurrentLevel = 2;
    PlayerPrefsManager::CurrentLevel(2);
    Constants::scenetoload = 1;
    SubMenuHandler* menu = Open("Untagged");
    ASSERT_NE(menu, nullptr);
    // Paused only after the menu has had its first frame, so the time scale of 1 read below is the
    // button's doing and not the menu's own opening.
    Constants::isGamePause = true;
    mb::Time::setTimeScale(0);
    Tick();
    // The counter runs on from row to row, so only its change over this press tells whether the
    // button asked for an interstitial.
    const int interstitialsBefore = ads->AdsCounter;
    log.Clear();
    sounds.Clear();

    // Called by its registered name, so a button method missing from the handler's reflection
    // fails here too.
    mb::CallMethod(menu, c.button);
    Run(0.2f);  // past the like button's short delay
    EXPECT_EQ(mb::Time::timeScale(), 1.0f);
    EXPECT_EQ(!Constants::isGamePause, c.pauseCleared);
    EXPECT_EQ(LoadingShown(), c.loading);
    EXPECT_EQ(GameObject::Find("Menu") == nullptr, c.menuGone);
    EXPECT_EQ(HudShown(), c.hudShown);
    EXPECT_EQ(ads->AdsCounter - interstitialsBefore, c.interstitial ? 1 : 0);
    EXPECT_EQ(Constants::scenetoload, c.scene);
    EXPECT_EQ(Constants::CurrentLevel, c.level);
    EXPECT_EQ(PlayerPrefsManager::CurrentLevel(), c.storedLevel);
    EXPECT_TRUE(Played(c.sound));

    // An overlay left from this row would make LoadingShown true for the next one, whatever its
    // button did.
    for (GameObject* o : {GameObject::Find("Menu"), GameObject::Find("LoadingStandIn(Clone)")}) {
      if (o) mb::Destroy(o);
    }
    // The player closes the ad: the game stands still under it.
    if (mb::AdScreen* ad = mb::AdScreens::Current()) {
      ad->Close();
      ad->Skip();
    }
    if (GameObject* hud = GameObject::Find("GameManager")) {
      hud->GetComponent<GameManagerStandIn>()->ShowHudMenu();
    }
    Tick();
  }
}

// The two values start apart, 1 live and 3 stored, so copying one into the other would be noticed:
// the results must be 2 and 4.
TEST_F(InLevelMenusTest, NextFollowsTheStoredLevelAndTheLiveOne) {
  Constants::CurrentLevel = 1;
  PlayerPrefsManager::CurrentLevel(3);  // each moves on from its own value
  SubMenuHandler* menu = Open(SubMenuHandler::kLevelClearTag);
  menu->NextButton();
  EXPECT_EQ(Constants::CurrentLevel, 2);
  EXPECT_EQ(PlayerPrefsManager::CurrentLevel(), 4);
}

// Level 2 is below the highest unlocked level 4, where an ordinary clear would unlock nothing; the
// reward still raises it to 5. Unlike NextButton, this way on shows no interstitial.
TEST_F(InLevelMenusTest, SkipGrantUnlocksUnconditionallyAndStartsTheNextLevel) {
  PlayerPrefsManager::SetUnlockLevels(4);
  Constants::CurrentLevel = 2;
  PlayerPrefsManager::CurrentLevel(2);
  Open(SubMenuHandler::kLevelFailTag);
  // GiveReward acts on whatever reward was last demanded, so this has to be set before it is
  // called.
  ads->DemandedReward = AdsManager::kSkipToNextLevel;
  const int interstitialsBefore = ads->AdsCounter;
  ads->GiveReward();
  Tick();
  EXPECT_EQ(PlayerPrefsManager::GetUnlockLevels(), 5);
  EXPECT_EQ(Constants::CurrentLevel, 3);
  EXPECT_EQ(PlayerPrefsManager::CurrentLevel(), 3);
  EXPECT_TRUE(LoadingShown());
  EXPECT_EQ(GameObject::Find("Menu"), nullptr);
  EXPECT_EQ(ads->AdsCounter, interstitialsBefore);
}

// Asking to skip records the wanted reward at once, but the level moves on only when the reward is
// given. With no video to show, the menu stays up and the level stays 0.
TEST_F(InLevelMenusTest, SkipWithoutAVideoOnlyToasts) {
  SubMenuHandler* menu = Open(SubMenuHandler::kLevelFailTag);
  menu->SkipLevel();
  Tick();
  EXPECT_EQ(ads->DemandedReward, AdsManager::kSkipToNextLevel);
  EXPECT_TRUE(log.Contains("Toast: "));
  EXPECT_NE(GameObject::Find("Menu"), nullptr);
  EXPECT_FALSE(LoadingShown());
  EXPECT_EQ(Constants::CurrentLevel, 0);
}

// Level 5 is the last index of the six-entry tables, so going on would point past them. Both
// actions keep the level at 5 and set the scene to load to 0; the skip still raises the unlock,
// from 6 to 7, while Next leaves it at 6.
TEST_F(InLevelMenusTest, OnTheLastLevelNextAndSkipLeadToTheMainMenu) {
  for (const char* action : {"NextButton", "SkipAndPlayNextLevel"}) {
    SCOPED_TRACE(action);
    Constants::CurrentLevel = 5;  // the last of six
    PlayerPrefsManager::CurrentLevel(5);
    PlayerPrefsManager::SetUnlockLevels(6);
    Constants::scenetoload = 1;
    // An untagged menu unlocks nothing when it opens, so the change in the unlock count belongs to
    // the action alone.
    SubMenuHandler* menu = Open("Untagged");
    mb::CallMethod(menu, action);
    Tick();
    EXPECT_EQ(Constants::scenetoload, 0);
    EXPECT_EQ(Constants::CurrentLevel, 5);
    EXPECT_EQ(PlayerPrefsManager::CurrentLevel(), 5);
    EXPECT_TRUE(LoadingShown());
    const bool skip = std::string(action) == "SkipAndPlayNextLevel";
    EXPECT_EQ(PlayerPrefsManager::GetUnlockLevels(), skip ? 7 : 6);
    if (GameObject* o = GameObject::Find("LoadingStandIn(Clone)")) mb::Destroy(o);
    Tick();
  }
}

// The stars, the stored answer and the store page all come within the call itself; only the
// closing of the menu is delayed, by more than one frame but less than that frame plus 0.15 s.
TEST_F(InLevelMenusTest, LikeOpensTheStorePageAndRemembersTheAnswer) {
  SubMenuHandler* menu = Open(SubMenuHandler::kLevelClearTag);
  menu->Like();
  EXPECT_NE(GameObject::Find("Menu/RateStars"), nullptr);
  EXPECT_TRUE(PlayerPrefsManager::GetRateUsStatus());
  ASSERT_EQ(mb::Application::openedUrls().size(), 1u);
  EXPECT_EQ(mb::Application::openedUrls()[0],
            "https://store.example/details?id=com.toycity.policebike");
  Tick();
  EXPECT_NE(GameObject::Find("Menu"), nullptr);  // still up for a moment
  Run(0.15f);
  EXPECT_EQ(GameObject::Find("Menu"), nullptr);
}

TEST_F(InLevelMenusTest, ThreeIconsFromFourPromotedGames) {
  const auto icon = mb::Texture::FromPixels(1, 1, std::vector<uint8_t>{255, 0, 0, 255});
  // Filled before the menu opens, because it takes its icons from this list while opening. All
  // four entries share one texture, so the check below holds whichever game an icon shows.
  for (const char* pkg : {"com.a.one", "com.b.two", "com.c.three", "com.d.four"}) {
    ads->downloadedDataList.push_back({pkg, "https://x/icon.png", icon});
  }
  SubMenuHandler* menu = Open(SubMenuHandler::kLevelFailTag);
  for (const char* path : {"Menu/Icon1", "Menu/Icon2", "Menu/Icon3"}) {
    GameObject* b = GameObject::Find(path);
    ASSERT_NE(b, nullptr) << path;
    EXPECT_EQ(b->GetComponentInChildren<mb::RawImage>()->texture, icon);
  }
  log.Clear();
  sounds.Clear();
  // Icons are numbered from 1. Number 0 matches none, so the click sounds but opens no page, while
  // 3 opens the third game's page: the store prefix from the settings followed by its package
  // name.
  menu->OnIconClick(0);
  EXPECT_TRUE(Played("DefaultButtonSfx"));
  EXPECT_TRUE(mb::Application::openedUrls().empty());
  menu->OnIconClick(3);
  ASSERT_EQ(mb::Application::openedUrls().size(), 1u);
  EXPECT_EQ(mb::Application::openedUrls()[0], "https://store.example/details?id=com.c.three");
}

// The icon buttons start inactive in the scene, and with an empty list of promoted games nothing
// switches them on.
TEST_F(InLevelMenusTest, MenusWithoutPromotedGamesKeepTheirIconsHidden) {
  Open(SubMenuHandler::kLevelClearTag);
  EXPECT_EQ(GameObject::Find("Menu/Icon1"), nullptr);
  EXPECT_EQ(GameObject::Find("Menu/Icon3"), nullptr);
}

// The first menu is still alive when the second loads, and the instance has changed before any
// frame has run.
TEST_F(InLevelMenusTest, TheLatestMenuIsTheInstance) {
  SubMenuHandler* first = Open("Untagged");
  EXPECT_EQ(SubMenuHandler::instance.get(), first);
  LoadScene(R"({"objects": [{"name": "Second", "components": [{"type": "SubMenuHandler"}]}]})");
  EXPECT_EQ(SubMenuHandler::instance.get(),
            GameObject::Find("Second")->GetComponent<SubMenuHandler>());
}

// The HUD: score read-out and pause.
class HudTest : public GameFlowTest {
 protected:
  void SetUp() override {
    GameFlowTest::SetUp();
    MakeLevel();
    // The handler carries no tag, so it acts as a plain pause menu that awards nothing. The HUD's
    // PauseMenu field names this template, and its copy appears as "Pause(Clone)".
    mb::Resources::Add("test/Pause", BuildTemplate(R"({"name": "Pause",
      "components": [{"type": "SubMenuHandler"}]})"));
  }
  // Replaces the level's empty HUD with one that has a handler. Without text the ScoreText field
  // is left unset, although the Score child is still there and reads "$0".
  HudMenuHandler* MakeHud(bool withText) {
    std::string fields = R"("PauseMenu": {"template": "test/Pause"})";
    if (withText) fields += R"(, "ScoreText": {"ref": "Hud/Score"})";
    // The old HUD must be gone before the new one loads: both have the same name and tag, and a
    // lookup could return the wrong one.
    mb::Destroy(GameObject::Find("Hud"));
    Tick();
    LoadScene(R"({"objects": [{"name": "Hud", "tag": "HudMenu",
      "components": [{"type": "HudMenuHandler", )" +
              fields + R"(}],
      "children": [{"name": "Score", "components": [{"type": "Text", "text": "$0"}]}]}]})");
    GameObject::Find("GameManager")->GetComponent<GameManagerStandIn>()->Start();
    Tick();
    return HudMenuHandler::Instance.get();
  }
  // Uses EXPECT because gtest's fatal ASSERT macros return without a value and so do not compile
  // in a function that returns one. A failed build therefore hands back null.
  static GameObject* BuildTemplate(const std::string& text) {
    std::string error;
    mb::Json doc;
    EXPECT_TRUE(mb::SceneFile::Parse(text, "template", doc, error)) << error;
    GameObject* t = mb::SceneFile::BuildTemplate(doc, "template", error);
    EXPECT_NE(t, nullptr) << error;
    return t;
  }
};

TEST_F(HudTest, ScoreReadOutShowsDollarsAndTheRunsScore) {
  HudMenuHandler* hud = MakeHud(true);
  ASSERT_NE(hud, nullptr);
  for (int i = 0; i < 3; ++i) hud->IncrementScore(100);
  EXPECT_EQ(Constants::Score, 300);
  EXPECT_EQ(GameObject::Find("Hud/Score")->GetComponent<mb::Text>()->text, "$300");
}

// The run's score is kept in Constants and the text only mirrors it, so the score reaches 100
// while the unlinked text stays at "$0".
TEST_F(HudTest, ScoreCountsWithoutAReadOut) {
  HudMenuHandler* hud = MakeHud(false);
  ASSERT_NE(hud, nullptr);
  hud->IncrementScore(100);
  EXPECT_EQ(Constants::Score, 100);
  EXPECT_EQ(GameObject::Find("Hud/Score")->GetComponent<mb::Text>()->text, "$0");
}

// Hiding the HUD is not done by PauseGame itself: the menu it opens does that through the level
// controller, so this also covers the link between the three.
TEST_F(HudTest, PauseFreezesTheGameAndOpensTheMenu) {
  HudMenuHandler* hud = MakeHud(true);
  hud->PauseGame();
  Tick();
  EXPECT_TRUE(Constants::isGamePause);
  EXPECT_EQ(mb::Time::timeScale(), 0.0f);
  EXPECT_NE(GameObject::Find("Pause(Clone)"), nullptr);
  EXPECT_FALSE(HudShown());  // the menu hid it
}

// The refusal must come before anything is changed: no flag, no frozen time, no menu and the HUD
// still up, with only a toast to tell the player.
TEST_F(HudTest, PauseIsRefusedInABonusLevel) {
  Constants::BonusLevel = true;
  HudMenuHandler* hud = MakeHud(true);
  hud->PauseGame();
  Tick();
  EXPECT_FALSE(Constants::isGamePause);
  EXPECT_EQ(mb::Time::timeScale(), 1.0f);
  EXPECT_EQ(GameObject::Find("Pause(Clone)"), nullptr);
  EXPECT_TRUE(log.Contains("Toast: Not Allowed in Bonus Level!!"));
  EXPECT_TRUE(HudShown());
}

}  // namespace
}  // namespace game_test

// The level run on a small fixture scene: the level controller's creation sequence, the outcome
// rules with their delays in game time, the timer and the lives, and the rider's crashes costing
// lives. Contacts are delivered to the bike's outcome component directly (the physics that
// raises them has its own tests).
#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "audio/sound_recorder.h"
#include "bike/bike_animation.h"
#include "bike/bike_control.h"
#include "game/game_manager.h"
#include "game/health_hearts.h"
#include "game/my_player_control.h"
#include "game/revive.h"
#include "game/timer.h"
#include "game_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/loop/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/transform.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "state/constants.h"
#include "state/player_prefs_manager.h"

namespace {

using mb::GameObject;

// A menu template: a root with the tag the rules look for.
std::string Menu(const std::string& name, const std::string& tag) {
  return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"("})";
}

// Makes a trigger on the z axis, z units from the level's origin. std::to_string writes 40 as
// "40.000000", which is still a valid JSON number.
std::string Trigger(const std::string& name, const std::string& tag, float z) {
  return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [0, 0, )" +
         std::to_string(z) + R"(], "components": [{"type": "BoxCollider", "isTrigger": true}]})";
}

// The bike starts inactive because the level controller switches on the selected one. It has no
// gravity, so it stays where it was placed while a test lets time pass.
std::string Bike(const std::string& name) {
  return R"({"name": ")" + name + R"(", "tag": "Player", "active": false,
    "components": [
      {"type": "RigidBody", "mass": 200, "useGravity": false},
      {"type": "BoxCollider", "size": [0.5, 1, 2]},
      {"type": "AudioSource"},
      {"type": "MyPlayerControl", "coinEffect": {"template": "t/CoinEffect"},
       "levelClearMenu": {"template": "t/LevelClearMenu"},
       "levelFailMenu": {"template": "t/LevelFailMenu"},
       "bonusLevelClearMenu": {"template": "t/BonusLevelClearMenu"},
       "bonuslevelFailMenu": {"template": "t/BonusLevelFailMenu"},
       "BangEffect": {"template": "t/BangEffect"}}]})";
}

// BIKES is a marker, and the text is not valid JSON until Load replaces it. Whatever goes in must
// define objects named Bike0 and Bike1, because the lists further down refer to them. The fourth
// bonus level is there to prove that it is not picked.
const char* const kScene = R"({"objects": [
  {"name": "Sounds", "tag": "AudioManager",
   "components": [{"type": "AudioSource"}, {"type": "AudioManager", "AudioList": []}]},
  {"name": "Hud", "tag": "HudMenu", "components": [{"type": "Canvas"}], "children": [
    {"name": "TimerLabel", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
    {"name": "TimerBar", "components": [{"type": "RectTransform"},
      {"type": "Image", "imageType": "Filled"}]},
    {"name": "LivesBar", "components": [{"type": "RectTransform"},
      {"type": "Image", "imageType": "Filled"}]},
    {"name": "Clock", "components": [{"type": "Timer", "timerBar": {"ref": "Hud/TimerBar"},
      "timerLabel": {"ref": "Hud/TimerLabel"}, "lowTimeMessage": {"template": "t/LowTime"}}]},
    {"name": "Lives", "components": [{"type": "HealthHearts", "Bar": {"ref": "Hud/LivesBar"}}]}
  ]},
  BIKES,
  {"name": "Level", "tag": "GameManager", "components": [{"type": "GameManager",
    "playersList": [{"ref": "Bike0"}, {"ref": "Bike1"}], "characterNames": ["Bike0", "Bike1"],
    "LevelsList": [{"template": "t/Level0"}, {"template": "t/Level1"}],
    "BonusLevels": [{"template": "t/Bonus0"}, {"template": "t/Bonus1"}, {"template": "t/Bonus2"},
                    {"template": "t/Bonus3"}]},
    {"type": "BikeSwitch", "Bikes": [{"ref": "Bike0"}, {"ref": "Bike1"}]}]}
]})";

// A bike as the level scene's are, with no wheel rig (its speed is whatever the test sets),
// held still, with the shipped rider on it, costing a life per throw. kWall stands 0.8 units
// ahead of its crash probe once it is placed at level 0's start (3, 0.5, 5).
std::string RiderBike(const std::string& name) {
  // The crash probe is EventPoint. Its offset from the bike is MainBody's (0, -0.5, -0.7) plus its
  // own (0, 0.5, 1.5), which gives (0, 0, 0.8). With the bike at z = 5 the probe is at 5.8, and
  // the wall's near face is at 6.7 - 0.1 = 6.6, hence the gap of 0.8. Moving any of these parts
  // changes whether a crash happens.
  return R"({"name": ")" + name + R"(", "tag": "Player", "active": false,
    "components": [
      {"type": "RigidBody", "mass": 500, "isKinematic": true},
      {"type": "BoxCollider", "size": [0.4, 0.5, 1.4]},
      {"type": "AudioSource"},
      {"type": "BikeControl", "bikeSetting": {"MainBody": {"ref": ")" +
         name + R"(/MainBody"}}},
      {"type": "MyPlayerControl", "levelFailMenu": {"template": "t/LevelFailMenu"},
       "levelClearMenu": {"template": "t/LevelClearMenu"}},
      {"type": "CrashLives"}],
    "children": [
      {"name": "MainBody", "position": [0, -0.5, -0.7], "children": [
        {"name": "EventPoint", "position": [0, 0.5, 1.5]},
        {"name": "Rider", "template": "bikes/rider", "position": [0, 0.93, 0.4],
         "components": [{"type": "BikeAnimation", "player": {"ref": ")" +
         name + R"(/MainBody/Rider"}, "eventPoint": {"ref": ")" + name +
         R"(/MainBody/EventPoint"}}]}]}]})";
}
const char* const kWall = R"({"name": "Wall", "position": [3, 0.5, 6.7],
  "components": [{"type": "BoxCollider", "size": [4, 1, 0.2]}]})";

// Tests set Constants first, then call Load, which builds the scene and runs one frame. After that
// they deliver contacts with Enter and HitHurdle and let game time pass with Tick or Run. The
// helpers dereference live scene objects without checking, so none of them may be used before
// Load.
class LevelRunTest : public game_test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    AddTemplate("t/CoinEffect", R"({"name": "CoinEffect"})");
    AddTemplate("t/BangEffect", R"({"name": "BangEffect"})");
    AddTemplate("t/LowTime", R"({"name": "LowTime", "tag": "LowTimeWarning"})");
    AddTemplate("t/LevelClearMenu", Menu("LevelClearMenu", "LevelClearMenu"));
    AddTemplate("t/LevelFailMenu", Menu("LevelFailMenu", "LevelFailMenu"));
    // The bonus menus share their tags with the ordinary ones, so the tag helpers see either kind.
    // A test that must tell them apart looks for the name.
    AddTemplate("t/BonusLevelClearMenu", Menu("BonusLevelClearMenu", "LevelClearMenu"));
    AddTemplate("t/BonusLevelFailMenu", Menu("BonusLevelFailMenu", "LevelFailMenu"));
    // The starting points are at z = 5 and z = 15, so a bike placed for the wrong level is
    // noticed. They are also turned by 90 degrees and tilted by 10, so that an upright bike proves
    // the rotation was not taken over.
    for (int i = 0; i < 2; ++i) {
      AddTemplate("t/Level" + std::to_string(i),
                  R"({"name": "Level)" + std::to_string(i) + R"(", "children": [
          {"name": "StartingPoint", "position": [3, 0.5, )" +
                      std::to_string(10 * i + 5) + R"(], "rotation": [0, 90, 10]},)" +
                      Trigger("Coin", "coin", 20) + "," + Trigger("Checkpoint", "Checkpoint", 40) +
                      "," + Trigger("Parking", "ParkingLot", 90) + "," + Trigger("Sea", "Sea", 60) +
                      "," + Trigger("Hurdle", "Hurdle", 70) + "]}");
    }
    // The digit is at index 5 of the name, and the tests on bonus choice read it from there.
    for (int i = 0; i < 4; ++i) {
      AddTemplate("t/Bonus" + std::to_string(i),
                  R"({"name": "Bonus)" + std::to_string(i) + R"(", "children": [
          {"name": "StartingPoint", "position": [0, 0.5, 0]}]})");
    }
    Constants::timePerLevel = std::vector<int32_t>{90, 30};
    Constants::starsPerLevel = std::vector<int32_t>{0, 0};
  }

  // The callback runs when the scene's objects exist but have not had a frame yet, which is the
  // moment to add something the level's start must find.
  void Load(const std::function<void()>& beforeFirstFrame = {}) {
    std::string scene = kScene;
    // The 5 is the length of the marker. The search is case-sensitive, so the "Bikes" key of the
    // scene is not hit.
    scene.replace(scene.find("BIKES"), 5, bikes);
    SwitchToScene(1, scene);
    if (beforeFirstFrame) beforeFirstFrame();
    // The references are taken now, while the HUD is showing, so that the read-outs can still be
    // checked after a run has hidden it.
    timerText = GameObject::Find("Hud/TimerLabel")->GetComponent<mb::Text>();
    timerBar = GameObject::Find("Hud/TimerBar")->GetComponent<mb::Image>();
    Tick();  // the level's first frame
  }

  static MyPlayerControl& Player() { return *MyPlayerControl::Instance.get(); }
  // Instantiated levels carry the suffix "(Clone)", so the Sea of level 0 is found at
  // "Level0(Clone)/Sea". Bonus levels have other names, so this helper does not reach them.
  static mb::Collider& Part(const std::string& path) {
    return *GameObject::Find("Level" + std::to_string(Constants::CurrentLevel) + "(Clone)/" + path)
                ->GetComponent<mb::Collider>();
  }
  // The handler is called directly, without a physics step, so its immediate effects can be
  // checked on the next line with no frame in between.
  static void Enter(const std::string& path) { Player().OnTriggerEnter(Part(path)); }
  // Fills in the collider, its object and its transform; the remaining collision fields keep their
  // defaults.
  static void HitHurdle() {
    mb::Collision c;
    c.collider = &Part("Hurdle");
    c.gameObject = &c.collider->gameObject();
    c.transform = &c.gameObject->transform();
    Player().OnCollisionEnter(c);
  }
  static bool FailMenuOpen() { return GameObject::FindWithTag("LevelFailMenu") != nullptr; }
  static GameObject* Hud() { return GameManager::Instance->hud(); }
  // The HUD's read-outs (also while the HUD is hidden).
  std::string TimerText() const { return timerText->text; }
  float TimerFill() const { return timerBar->fillAmount; }
  mb::Ref<mb::Text> timerText;
  mb::Ref<mb::Image> timerBar;
  std::string bikes = Bike("Bike0") + "," + Bike("Bike1");  // the scene's, before Load
  // Game seconds from now until the fail menu opens (frames of 1/60 s), or -1 within `limit`.
  static float SecondsUntilFailMenu(float limit = 5) {
    // The clock is game time, so the time scale must be above zero or the limit is not reached. A
    // frame is run before each look, so the result is a whole number of frames and a menu already
    // open still costs one.
    const float start = mb::Time::time();
    while (mb::Time::time() - start < limit) {
      Tick();
      if (FailMenuOpen()) return mb::Time::time() - start;
    }
    return -1;
  }
};

TEST_F(LevelRunTest, CreationPlacesTheSelectedBikeUprightAtTheStartAndResetsTheRun) {
  struct Case {
    int level, bike;
  };
  // The two rounds differ in both level and bike, so a fixed index in either place fails one of
  // them.
  for (Case c : {Case{0, 0}, Case{1, 1}}) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", bike " + std::to_string(c.bike));
    mb::Engine::Get().Reset();
    Constants::CurrentLevel = c.level;
    Constants::CurrentCharacter = c.bike;
    PlayerPrefsManager::SetChracterUnlockStatus("Bike" + std::to_string(c.bike), true);
    // Everything creation has to reset is first given a wrong value. Without that, the checks
    // below could pass on defaults alone.
    Constants::isGameOver = Constants::isParkingComplete = Constants::isGamePause = true;
    Constants::Coins = 7;
    Constants::Score = 700;
    Constants::LivesLeft = 0;
    Constants::gameOverReason = 1;
    Load();
    ASSERT_NE(GameObject::Find("Level" + std::to_string(c.level) + "(Clone)"), nullptr);
    const mb::Vector3 start(3, 0.5f, 10 * c.level + 5);
    EXPECT_NEAR(glm::distance(Constants::latestRevivePosition, start), 0, 1e-4);
    GameObject* bike = GameObject::FindWithTag("Player");
    ASSERT_NE(bike, nullptr);
    EXPECT_EQ(bike->name(), "Bike" + std::to_string(c.bike));
    // Both bikes carry the Player tag, so a single hit means that the bike not selected has stayed
    // inactive.
    EXPECT_EQ(mb::GameObject::FindGameObjectsWithTag("Player").size(), 1u);
    EXPECT_NEAR(glm::distance(bike->transform().position(), start), 0, 1e-3);
    const mb::Vector3 euler = mb::math::ToEuler(bike->transform().rotation());
    // All three angles must be zero: the starting point's turn of 90 degrees is dropped along with
    // its tilt.
    EXPECT_NEAR(glm::length(euler), 0, 1e-3);
    EXPECT_FALSE(Constants::isGameOver || Constants::isParkingComplete || Constants::isGamePause);
    EXPECT_EQ(Constants::Coins, 0);
    EXPECT_EQ(Constants::Score, 0);
    EXPECT_EQ(Constants::TotalLives, 2);
    EXPECT_EQ(Constants::LivesLeft, 2);
    EXPECT_EQ(Constants::gameOverReason, 1) << "the failure code is kept across runs";
    EXPECT_NE(GameObject::Find("Music"), nullptr);
  }
}

TEST_F(LevelRunTest, MusicStartsOnlyWhenNonePlays) {
  // A bare object with the right name is enough to count as music already playing. It must exist
  // before the first frame, because that is when the level would start its own.
  Load([] { GameObject::Create("Music"); });
  EXPECT_EQ(AudioManager::Instance->musicObject(), nullptr) << "no second music player";
}

TEST_F(LevelRunTest, BonusRunPicksAmongTheFirstThreeBonusLevelsEvenly) {
  Constants::BonusLevel = true;
  Load();
  GameManager& gm = *GameManager::Instance.get();
  int counts[4] = {0, 0, 0, 0};
  // 3000 draws over three levels should give about 1000 each. The standard deviation is near 26,
  // so the allowed 100 is almost four of them and a chance failure is rare.
  for (int i = 0; i < 3000; ++i) {
    gm.GenerateLevels();
    const std::string name = gm.level()->name();
    counts[name[5] - '0'] += 1;
    mb::Destroy(gm.level());
    // An occasional frame lets the engine finish removing the destroyed levels, without the cost
    // of a frame per draw.
    if (i % 100 == 0) Tick();
  }
  EXPECT_EQ(counts[3], 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(counts[i], 1000, 100) << "bonus " << i;
}

TEST_F(LevelRunTest, AChosenBonusLevelIsAlwaysThatOne) {
  Constants::BonusLevel = true;
  Load();
  GameManager& gm = *GameManager::Instance.get();
  // Choices count from one: choice 1 is Bonus0 and choice 3 is Bonus2. Twenty repeats make it
  // practically impossible for a random pick to pass as a fixed one.
  for (int choice = 1; choice <= 3; ++choice) {
    Constants::BonusLevelChoice = choice;
    for (int i = 0; i < 20; ++i) {
      gm.GenerateLevels();
      EXPECT_EQ(gm.level()->name()[5] - '0', choice - 1) << "choice " << choice;
      mb::Destroy(gm.level());
    }
    Tick();
  }
}

TEST_F(LevelRunTest, HudHidesAndShowsOnRequest) {
  Load();
  GameManager& gm = *GameManager::Instance.get();
  ASSERT_NE(Hud(), nullptr);
  // Hiding twice must neither toggle the HUD back on nor be counted, since a single show has to
  // bring it back.
  gm.HideHudMenu();
  gm.HideHudMenu();
  EXPECT_FALSE(Hud()->activeSelf());
  gm.ShowHudMenu();
  EXPECT_TRUE(Hud()->activeSelf());
}

// Fail delays, from the contact to the fail menu, in game time.
TEST_F(LevelRunTest, FailMenuOpensAfterEachLossDelayInGameTime) {
  struct Case {
    const char* what;
    std::function<void()> lose;
    float delay;  // seconds of game time
    int reason;
  };
  // The last-life case takes two calls because a run starts with two lives. The fail sequence
  // started by itself leaves the failure code alone, so it still reads 0.
  const Case cases[] = {
      {"sea", [] { Enter("Sea"); }, 1.5f, 1},
      {"hurdle", [] { HitHurdle(); }, 2.0f, 1},
      {"last life",
       [] {
         HealthHearts::Instance->ReduceLife();
         HealthHearts::Instance->ReduceLife();
       },
       1.0f, 1},
      {"fail sequence", [] { Player().PlayerNotRevive(); }, 1.0f, 0},
  };
  for (const Case& c : cases) {
    // Every loss is tried twice, once with the game frozen in between, to show that the delay
    // follows game time and not real time.
    for (bool pausedOnTheWay : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (pausedOnTheWay ? ", frozen on the way" : ""));
      mb::Engine::Get().Reset();
      // Level creation keeps the failure code, so it is cleared here; otherwise the fail sequence
      // case could read the 1 left by the case before it.
      Constants::gameOverReason = 0;
      Load();
      SoundRecorder sounds;
      c.lose();
      EXPECT_TRUE(Constants::isGameOver);
      if (pausedOnTheWay) {
        mb::Time::setTimeScale(0);
        // Three seconds of frames is longer than the longest delay of 2.0 s, so a delay that
        // ignored the time scale would open the menu here.
        Run(3);  // no game time passes: no menu
        EXPECT_FALSE(FailMenuOpen());
        mb::Time::setTimeScale(1);
      }
      // The count starts after the freeze and the full delay is still expected, because no game
      // time was used up meanwhile.
      const float waited = SecondsUntilFailMenu();
      // A delay can only end on a frame, so one and a half frames of difference are allowed.
      EXPECT_NEAR(waited, c.delay, 1.5f / 60.0f);
      EXPECT_EQ(Constants::gameOverReason, c.reason);
      EXPECT_TRUE(Constants::isGameOver);
      EXPECT_FALSE(Hud()->activeSelf());
      EXPECT_EQ(sounds.Count("LevelFailSound"), 1);
      EXPECT_TRUE(Player().GetComponent<mb::AudioSource>()->mute());
      // More time passes before the menus are counted, so that a second one opening late is
      // caught.
      Run(3);
      EXPECT_EQ(CountTagged("LevelFailMenu"), 1);
    }
  }
}

TEST_F(LevelRunTest, FailMenuIsNeverOpenedTwice) {
  Load();
  SoundRecorder sounds;
  Enter("Sea");
  // The sea's delay is 1.5 s, so at 1.0 s its ending is still pending when the other two arrive.
  Run(1.0f);
  Player().PlayerNotRevive();  // a second ending while the first is under way
  HealthHearts::Instance->ReduceLife();
  HealthHearts::Instance->ReduceLife();
  Run(3);
  // A direct request once the menu is open must add nothing either.
  Player().LoadFailMenu();
  Tick();
  EXPECT_EQ(CountTagged("LevelFailMenu"), 1);
  EXPECT_EQ(sounds.Count("LevelFailSound"), 1);
}

TEST_F(LevelRunTest, CoinsCountAlsoAfterTheRunIsLost) {
  Load();
  SoundRecorder sounds;
  // The loss comes first on purpose: coins are the contact that is not blocked by a closed run.
  Enter("Sea");
  Enter("Coin");
  EXPECT_EQ(Constants::Coins, 1);
  EXPECT_EQ(Constants::Score, 100);
  EXPECT_EQ(sounds.Count("CoinCollectedSound"), 1);
  // The coin is gone only after the next frame, although the count and the score change at once.
  Tick();
  EXPECT_EQ(GameObject::Find("Level0(Clone)/Coin"), nullptr) << "the coin is removed";
  EXPECT_NE(GameObject::Find("CoinEffect(Clone)"), nullptr);
}

TEST_F(LevelRunTest, AClosedRunIgnoresEveryGuardedContact) {
  for (bool won : {false, true}) {
    SCOPED_TRACE(won ? "won" : "lost");
    mb::Engine::Get().Reset();
    Load();
    if (won) {
      Enter("Parking");
    } else {
      Enter("Sea");
    }
    // These are noted after the run has closed and before the further contacts, so the comparison
    // shows what those contacts changed.
    const mb::Vector3 revive = Constants::latestRevivePosition;
    const bool gameOver = Constants::isGameOver;
    Enter("Checkpoint");
    Enter("Parking");
    Enter("Sea");
    HitHurdle();
    EXPECT_EQ(Constants::latestRevivePosition, revive);
    EXPECT_EQ(Constants::isGameOver, gameOver);
    // The winning contact opened one clear menu. The second parking contact must not add another,
    // and a lost run must not get one.
    EXPECT_EQ(CountTagged("LevelClearMenu"), won ? 1 : 0);
    EXPECT_EQ(GameObject::Find("BangEffect(Clone)"), nullptr);
    // Parking stopped game time. It has to flow again, or a fail sequence wrongly started after a
    // win would never show itself.
    mb::Time::setTimeScale(1);
    Run(4);
    EXPECT_EQ(CountTagged("LevelFailMenu"), won ? 0 : 1);
  }
}

TEST_F(LevelRunTest, CheckpointMovesTheRevivePositionAndAHurdleBangsBesideTheBike) {
  Load();
  Enter("Checkpoint");
  EXPECT_NEAR(glm::distance(Constants::latestRevivePosition, mb::Vector3(0, 0, 40)), 0, 1e-4);
  HitHurdle();
  GameObject* bang = GameObject::Find("BangEffect(Clone)");
  ASSERT_NE(bang, nullptr);
  const mb::Transform& bike = Player().transform();
  // The effect is expected one unit up and one unit to the right of the bike, along the bike's own
  // axes.
  EXPECT_NEAR(
      glm::distance(bang->transform().position(), bike.position() + bike.up() + bike.right()), 0,
      1e-4);
}

TEST_F(LevelRunTest, ParkingFreezesTheBikeAndTheGameAndOpensTheClearMenuAtOnce) {
  Load();
  // Some time must have gone by first, so that the remaining time is not simply the level's full
  // limit.
  Run(10);
  const float left = Constants::LevelPlayTime;
  SoundRecorder sounds;
  Enter("Parking");
  EXPECT_TRUE(Constants::isParkingComplete);
  EXPECT_EQ(mb::Time::timeScale(), 0);
  EXPECT_TRUE(Player().GetComponent<mb::RigidBody>()->isKinematic());
  EXPECT_EQ(CountTagged("LevelClearMenu"), 1) << "in the same frame";
  EXPECT_FALSE(Hud()->activeSelf());
  EXPECT_EQ(sounds.Count("LevelClearSound"), 1);
  mb::Time::setTimeScale(1);  // as the clear menu does when it opens
  // Time runs again here, so it is the closed run that holds the timer and not the time scale. The
  // comparison below is exact for that reason.
  Run(5);
  EXPECT_EQ(Constants::LevelPlayTime, left) << "the timer stopped";
  EXPECT_FALSE(FailMenuOpen());
}

TEST_F(LevelRunTest, BonusRunsOpenTheBonusResultMenus) {
  Constants::BonusLevel = true;
  Load();
  // The ending is called directly because the bonus fixtures have no parking trigger. The fail
  // menu is then opened in the same run, as only the choice of template matters here.
  Player().ParkingComplete();
  EXPECT_NE(GameObject::Find("BonusLevelClearMenu(Clone)"), nullptr);
  Player().LoadFailMenu();
  EXPECT_NE(GameObject::Find("BonusLevelFailMenu(Clone)"), nullptr);
}

TEST_F(LevelRunTest, TimerFormatsMinutesSecondsAndHundredths) {
  struct Case {
    float m, s, f;
    const char* text;
  };
  // Each part has at least two digits, and the minutes grow to three when needed instead of being
  // cut.
  for (Case c : {Case{2, 5, 25, "02:05:25"}, Case{0, 0, 0, "00:00:00"}, Case{1, 30, 0, "01:30:00"},
                 Case{120, 59, 99, "120:59:99"}}) {
    EXPECT_EQ(Timer::Format(c.m, c.s, c.f), c.text);
  }
}

TEST_F(LevelRunTest, TimerCountsDownWarnsOnceAndEndsTheRunWhenTheTimeIsUp) {
  Load();  // level 0: 90 s
  EXPECT_EQ(TimerText(), "01:30:00");
  EXPECT_FLOAT_EQ(TimerFill(), 1);
  // Steps of 0.1 s keep the long wait to 450 frames. The remaining time may be off by about one
  // step, which is the 0.11 allowed.
  Run(45, 0.1f);
  EXPECT_NEAR(Constants::LevelPlayTime, 45, 0.11);
  EXPECT_NEAR(TimerFill(), 0.5, 0.01);
  // With 4.5 s left the warning must be up. The 3 s after it would show a second one if the
  // warning were repeated.
  Run(40.5f, 0.1f);  // 85.5 s elapsed
  EXPECT_NE(GameObject::Find("LowTime(Clone)"), nullptr);
  Run(3, 0.1f);
  EXPECT_EQ(CountTagged("LowTimeWarning"), 1) << "shown once";
  EXPECT_FALSE(Constants::isGameOver);
  while (!Constants::isGameOver && mb::Time::timeSinceLevelLoad() < 90) Tick();
  // The time is up when less than one second remains, so a level of 90 s ends just after 89 s. The
  // upper bound leaves three frames of 1/60 s.
  EXPECT_GT(mb::Time::timeSinceLevelLoad(), 89);
  EXPECT_LT(mb::Time::timeSinceLevelLoad(), 89.05);
  EXPECT_EQ(TimerText(), "00:00:00");
  // The bar is emptied outright: the second still left would otherwise show as about 0.011.
  EXPECT_EQ(TimerFill(), 0);
  EXPECT_EQ(Constants::gameOverReason, 0);
  EXPECT_NEAR(SecondsUntilFailMenu(), 1.0f, 1.5f / 60);
}

TEST_F(LevelRunTest, PausedTimeIsNotCounted) {
  Load();
  Run(10);
  const std::string shown = TimerText();
  // A pause consists of both the flag and the stopped clock, and both have to be undone before the
  // timer moves again.
  Constants::isGamePause = true;
  mb::Time::setTimeScale(0);
  Run(20);
  EXPECT_EQ(TimerText(), shown);
  Constants::isGamePause = false;
  mb::Time::setTimeScale(1);
  Tick();
  // Only the 10 s before the pause and one frame after it count, so 80 of the 90 seconds remain.
  EXPECT_NEAR(Constants::LevelPlayTime, 80, 0.05);
}

TEST_F(LevelRunTest, BonusRunsAndOneSecondLevelsAtTheExtremes) {
  {
    SCOPED_TRACE("bonus: no countdown");
    Constants::BonusLevel = true;
    // The odd value is set before Load so that any write by a timer in a bonus run is noticed.
    // 12.5 is exact in binary, which allows an exact comparison at the end.
    Constants::LevelPlayTime = 12.5f;
    Load();
    GameObject::Find("Hud/TimerLabel")->GetComponent<mb::Text>()->text = "as the scene shows";
    // 100 s is longer than either level's limit, so a countdown that was running would have ended
    // the run.
    Run(100, 0.25f);
    EXPECT_EQ(TimerText(), "as the scene shows");
    EXPECT_EQ(Constants::LevelPlayTime, 12.5f);
    EXPECT_FALSE(Constants::isGameOver);
  }
  // The level's first frame is at time 0 since the load: a limit of 0 s is over then, a limit
  // of 1 s in the first frame in which any game time has passed.
  for (int limit : {0, 1}) {
    SCOPED_TRACE("a level of " + std::to_string(limit) + " s");
    mb::Engine::Get().Reset();
    Constants::BonusLevel = false;
    // Both entries get the limit, so the outcome does not depend on which level is current.
    Constants::timePerLevel = std::vector<int32_t>{limit, limit};
    Load();
    // At time 0 a full second remains, which is not yet under one. The next frame leaves about
    // 0.98 s, and the run is over.
    if (limit == 1) {
      EXPECT_FALSE(Constants::isGameOver);
      Tick();
    }
    EXPECT_TRUE(Constants::isGameOver);
    EXPECT_EQ(Constants::gameOverReason, 0);
  }
}

TEST_F(LevelRunTest, LivesEmptyTheBarAndTheLastOneEndsTheRunOnce) {
  Load();
  SoundRecorder sounds;
  HealthHearts& lives = *HealthHearts::Instance.get();
  mb::Image* bar = GameObject::Find("Hud/LivesBar")->GetComponent<mb::Image>();
  lives.ReduceLife();
  EXPECT_FLOAT_EQ(bar->fillAmount, 0.5f);
  EXPECT_FALSE(Constants::isGameOver);
  lives.ReduceLife();
  EXPECT_FLOAT_EQ(bar->fillAmount, 0);
  EXPECT_TRUE(Constants::isGameOver);
  EXPECT_EQ(Constants::gameOverReason, 1);
  // A loss after the last life is still counted: the lives go to -1 and the bar to -1/2, but the
  // run is not ended a second time.
  lives.ReduceLife();
  EXPECT_EQ(Constants::LivesLeft, -1);
  EXPECT_FLOAT_EQ(bar->fillAmount, -0.5f);
  EXPECT_EQ(sounds.Count("PlayerHealthDownSfx"), 3);
  Run(3);
  EXPECT_EQ(CountTagged("LevelFailMenu"), 1);
  EXPECT_EQ(sounds.Count("LevelFailSound"), 1);
  {
    SCOPED_TRACE("three lives go in thirds, truncated");
    // The refill takes the new total, so LivesLeft becomes 3 and each life is worth a third of the
    // bar.
    Constants::TotalLives = 3;
    lives.resetHealth();
    EXPECT_EQ(Constants::LivesLeft, 3);
    EXPECT_FLOAT_EQ(bar->fillAmount, 1);
    lives.ReduceLife();
    // Two thirds is cut to 0.66 and not rounded to 0.67. The comparison is tight enough to refuse
    // 0.6667 too.
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.66f);
    lives.ReduceLife();
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.33f);
  }
}

TEST_F(LevelRunTest, RevivePlacesTheBikeAtTheCheckpointAndReopensTheRun) {
  Load();
  Enter("Checkpoint");
  Enter("Sea");
  auto* body = Player().GetComponent<mb::RigidBody>();
  // The bike is given speed and spin before the revive, so that being at rest afterwards is the
  // revive's doing.
  body->setVelocity(mb::Vector3(0, -12, 20));  // diving into the water
  body->setAngularVelocity(mb::Vector3(2, 0, 1));
  Player().RevivePlayerNow();
  Tick();
  EXPECT_FALSE(Constants::isGameOver || Constants::isParkingComplete || Constants::isGamePause);
  EXPECT_LT(glm::length(body->velocity()), 0.05f) << "the revived bike starts from rest";
  EXPECT_LT(glm::length(body->angularVelocity()), 0.05f);
  GameObject* bike = GameObject::FindWithTag("Player");
  ASSERT_NE(bike, nullptr) << "the bike placed again is not the one destroyed";
  // The place is the checkpoint at z = 40, not the level's starting point at z = 5.
  EXPECT_NEAR(glm::distance(bike->transform().position(), mb::Vector3(0, 0, 40)), 0, 1e-3);
}

// The revived bike is the same one the run was lost with, so the fail sequence it had under way
// must not end the reopened run a moment later, nor leave its engine muted.
TEST_F(LevelRunTest, AReviveCancelsTheFailSequenceUnderWay) {
  struct Case {
    const char* what;
    std::function<void()> lose;
    float reviveAfter;  // game seconds from the loss to the revive
  };
  // The sea's menu takes 1.5 s and the fail sequence alone takes 1.0 s, so the sequence begins
  // about 0.5 s after the contact. The times 0.2 and 0.8 fall before and after that point, and
  // both stages have to be cancelled.
  const Case cases[] = {
      {"sea, before the fail sequence", [] { Enter("Sea"); }, 0.2f},
      {"sea, fail sequence started", [] { Enter("Sea"); }, 0.8f},
      {"hurdle", [] { HitHurdle(); }, 0.5f},
      {"fail sequence", [] { Player().PlayerNotRevive(); }, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mb::Engine::Get().Reset();
    Load();
    c.lose();
    Run(c.reviveAfter);
    Player().RevivePlayerNow();
    // Four seconds is beyond the longest delay, so -1 means that the old ending is gone and not
    // just late.
    EXPECT_EQ(SecondsUntilFailMenu(4), -1);
    EXPECT_FALSE(Constants::isGameOver);
    EXPECT_FALSE(Player().GetComponent<mb::AudioSource>()->mute());
    HitHurdle();  // the reopened run can still be lost
    // The new loss must take its full 2.0 s; a remainder of the old sequence would bring the menu
    // earlier.
    EXPECT_NEAR(SecondsUntilFailMenu(), 2.0f, 1.5f / 60.0f);
  }
}

}  // namespace

namespace {

// Adds the revive menu to the level fixture. The menu's bar and count are its own children, so
// each opened copy brings the parts it drives.
class ReviveTest : public LevelRunTest {
 protected:
  void SetUp() override {
    LevelRunTest::SetUp();
    AddTemplate("t/ReviveMenu", R"({"name": "ReviveMenu", "components": [{"type": "Canvas"},
        {"type": "Revive", "timerBar": {"ref": "Bar"}, "timerText": {"ref": "Count"}}],
      "children": [
        {"name": "Bar", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "Count", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})");
  }
  static GameObject* Open() { return mb::Instantiate(mb::Resources::Load("t/ReviveMenu")); }
};

TEST_F(ReviveTest, CountdownShowsFourThreeTwoOneAndLapsesIntoTheFailSequence) {
  Load();
  Open();
  mb::Ref<mb::Text> count = GameObject::Find("ReviveMenu(Clone)/Count")->GetComponent<mb::Text>();
  mb::Ref<mb::Image> bar = GameObject::Find("ReviveMenu(Clone)/Bar")->GetComponent<mb::Image>();
  Tick();
  EXPECT_EQ(count->text, "4") << "at the opening instant";
  Tick();
  EXPECT_EQ(count->text, "3") << "during the first second";
  EXPECT_NEAR(bar->fillAmount, 1, 0.02);
  mb::LogCapture log;
  // The button only tells that no video is there; the countdown goes on.
  mb::CallMethod(GameObject::Find("ReviveMenu(Clone)")->GetComponent<Revive>(), "ReviveMe");
  EXPECT_TRUE(log.Contains("Toast: Video Not Loaded"));
  Run(1.5f);
  EXPECT_EQ(count->text, "2");
  // The first frame is the opening instant, so 1.5 s plus one frame of 1/60 s has passed out of 3
  // s. That leaves 1 - 1.5167/3, about 0.494, which is 0.5 - 1/180.
  EXPECT_NEAR(bar->fillAmount, 0.5f - 1.0f / 180, 0.02);
  Run(1.0f);
  EXPECT_EQ(count->text, "1");
  EXPECT_FALSE(Constants::isGameOver);
  // This brings the total to about 3.12 s, just past the 3 s at which the menu gives up.
  Run(0.6f);
  EXPECT_TRUE(Constants::isGameOver) << "lapsed after 3 s";
  EXPECT_EQ(GameObject::Find("ReviveMenu(Clone)"), nullptr);
  // About 0.1 s of the fail sequence's 1.0 s has already gone by since the lapse, so roughly 0.9 s
  // is left.
  EXPECT_NEAR(SecondsUntilFailMenu(), 1.0f - 0.1f, 0.12f);
}

TEST_F(ReviveTest, NeverLapsesWhileTheRunIsAlreadyLost) {
  Load();
  // The flag is set by hand without starting any fail sequence, so a fail menu could only come
  // from the countdown lapsing.
  Constants::isGameOver = true;
  Open();
  mb::Ref<mb::Text> count = GameObject::Find("ReviveMenu(Clone)/Count")->GetComponent<mb::Text>();
  // This is about twice the countdown's 3 s, so the menu has passed the moment at which it would
  // otherwise lapse.
  Run(6.1f);
  EXPECT_NE(GameObject::Find("ReviveMenu(Clone)"), nullptr);
  EXPECT_EQ(count->text, "2") << "counting up again: |4 - 6|";
  EXPECT_EQ(CountTagged("LevelFailMenu"), 0);
}

// The rider thrown off by a wall at speed, through the level's binding of crashes to lives.
class CrashLivesTest : public LevelRunTest {
 protected:
  // Only Bike0 carries the rider, so these tests need it to be the selected bike. The wall travels
  // in the same string, since the scene's marker takes any list of objects.
  void LoadRiderLevel() {
    bikes = RiderBike("Bike0") + "," + Bike("Bike1") + "," + kWall;
    Constants::gameOverReason = 0;
    Load();
    bike = GameObject::Find("Bike0")->GetComponent<BikeControl>();
    rider = GameObject::Find("Rider")->GetComponent<BikeAnimation>();
  }
  // One frame at this bike speed (the bike has no rig: the value stays).
  void Frame(float speed) {
    // The speed is written before the frame runs, because the rider's crash check reads it during
    // that frame.
    bike->speed = speed;
    Tick();
  }
  static void WallAt(float z) {
    GameObject::Find("Wall")->transform().setPosition({3, 0.5f, z});
    Tick();  // the moved wall reaches physics
  }
  // Thrown off into the wall, then the wall taken away and the rest time waited out.
  void CrashAndWaitForThePutBack() {
    // The wall goes first because moving it costs a frame, and the crash should happen in the
    // Frame call that follows.
    WallAt(6.7f);
    Frame(60);
    // The wall is moved away and the speed cleared before the wait, or the rider would be thrown
    // again as soon as it is back on the bike.
    WallAt(60);
    bike->speed = 0;
    Run(rider->RestTime + 0.2f);
  }
  // A thrown rider is detached from the bike, so having MainBody as parent again means it has been
  // put back.
  bool Seated() const { return rider->transform().parent() == bike->bikeSetting.MainBody.get(); }
  BikeControl* bike = nullptr;
  BikeAnimation* rider = nullptr;
};

TEST_F(CrashLivesTest, OneCrashCostsOneLifeAndTheRunGoesOn) {
  LoadRiderLevel();
  SoundRecorder sounds;
  // The wall already stands at 6.7 in the scene text, so the first fast frame is the crash.
  Frame(60);
  ASSERT_EQ(rider->crashes, 1);
  EXPECT_EQ(Constants::LivesLeft, 1) << "in the frame of the throw";
  EXPECT_FLOAT_EQ(GameObject::Find("Hud/LivesBar")->GetComponent<mb::Image>()->fillAmount, 0.5f);
  EXPECT_EQ(sounds.Count("PlayerHealthDownSfx"), 1);
  // Lying by the wall, the probe hits again and again: still one throw, one life.
  for (int i = 0; i < 30; ++i) Frame(60);
  EXPECT_EQ(rider->crashes, 1);
  EXPECT_EQ(Constants::LivesLeft, 1);
  WallAt(60);
  bike->speed = 0;
  // The small extra beyond RestTime leaves a few frames for the put-back itself.
  Run(rider->RestTime + 0.2f);
  EXPECT_TRUE(Seated());
  EXPECT_FALSE(bike->crash);
  EXPECT_EQ(Constants::LivesLeft, 1);
  EXPECT_FALSE(Constants::isGameOver);
  EXPECT_FALSE(FailMenuOpen());
}

TEST_F(CrashLivesTest, TheSecondCrashFailsTheRunWithCodeOneAndOneFailMenu) {
  LoadRiderLevel();
  CrashAndWaitForThePutBack();
  ASSERT_EQ(Constants::LivesLeft, 1);
  WallAt(6.7f);
  Frame(60);
  ASSERT_EQ(rider->crashes, 2);
  EXPECT_EQ(Constants::LivesLeft, 0);
  EXPECT_TRUE(Constants::isGameOver);
  EXPECT_EQ(Constants::gameOverReason, 1);
  // Losing the last life by a crash takes the same 1.0 s as losing it directly.
  EXPECT_NEAR(SecondsUntilFailMenu(), 1.0f, 1.5f / 60.0f);
  // A third crash after the loss, and a hurdle: no life goes, no second menu.
  WallAt(60);
  // The rider has to be back on the bike before it can be thrown again, so the rest time passes
  // before the third crash.
  Run(rider->RestTime);
  CrashAndWaitForThePutBack();
  // The throw is still counted, which shows that the crash did happen and that only its cost in
  // lives was withheld.
  EXPECT_EQ(rider->crashes, 3);
  EXPECT_EQ(Constants::LivesLeft, 0);
  HitHurdle();
  Run(3);
  EXPECT_EQ(CountTagged("LevelFailMenu"), 1);
}

TEST_F(CrashLivesTest, NoLifeIsLostOnceTheRunIsOver) {
  // Neither ending takes a life by itself, so both rounds must still have the full 2 afterwards.
  const std::pair<const char*, const char*> ends[] = {{"won", "Parking"}, {"lost", "Sea"}};
  for (const auto& [what, where] : ends) {
    SCOPED_TRACE(what);
    mb::Engine::Get().Reset();
    // The won round leaves the time scale at 0, and the next round needs a running clock.
    mb::Time::setTimeScale(1);
    LoadRiderLevel();
    Enter(where);
    Frame(60);  // frozen when won: the probe still looks
    // The throw must really take place; otherwise the unchanged lives below would prove nothing.
    EXPECT_EQ(rider->crashes, 1);
    EXPECT_EQ(Constants::LivesLeft, 2);
  }
}

}  // namespace

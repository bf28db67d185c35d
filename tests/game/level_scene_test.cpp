// The shipped level scene: every selectable bike becomes the one driven bike, followed by the
// chase camera; every level of the list and the bonus run build on it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bike/bike_camera.h"
#include "bike/bike_control.h"
#include "game/game_manager.h"
#include "game/level_list.h"
#include "game/my_player_control.h"
#include "game/sub_menu_handler.h"
#include "game/timer.h"
#include "game_fixture.h"
#include "platform/core/paths.h"
#include "platform/core/screen.h"
#include "platform/loop/scene_manager.h"
#include "platform/loop/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/transform.h"
#include "platform/sdk/ad_screen.h"
#include "platform/store/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "state/constants.h"
#include "state/player_prefs_manager.h"

namespace {

using mb::GameObject;

class LevelSceneTest : public game_test::GameTest {
 protected:
  // The level scene as a run that booted in the menu scene reaches it.
  static void EnterLevelScene() {
    ASSERT_EQ(mb::SceneManager::LoadBuildSettings(), "");
    for (const char* manager : {"AdsManager", "AudioManager"}) {
      if (!GameObject::FindWithTag(manager)) mb::Instantiate(mb::Resources::Load(manager));
    }
    mb::SceneManager::LoadScene(1);
    Tick();  // the switch
    Tick();  // the level's first frame
  }
};

TEST_F(LevelSceneTest, EachSelectableBikeIsTheOneDrivenBikeAndTheCameraFollowsIt) {
  const char* const names[] = {"PoliceBike", "SportBike", "DirtBike", "Chopper", "VoltBike"};
  const char* const characters[] = {"Police Bike", "Sport Bike", "Dirt Bike", "Chopper",
                                    "Volt Bike"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    PlayerPrefsManager::SetChracterUnlockStatus(characters[i], true);  // bought
    Constants::CurrentCharacter = i;
    mb::LogCapture log;
    EnterLevelScene();
    EXPECT_EQ(log.Count(mb::LogLevel::Error), 0);
    std::vector<GameObject*> players = GameObject::FindGameObjectsWithTag("Player");
    ASSERT_EQ(players.size(), 1u);
    GameObject* bike = players[0];
    EXPECT_EQ(bike->name(), names[i]);
    BikeControl* control = bike->GetComponent<BikeControl>();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->activeControl);
    EXPECT_EQ(control->controlMode, ControlMode::touch);
    for (const auto& other : GameManager::Instance->playersList) {
      if (other.get() != bike) {
        EXPECT_FALSE(other->activeSelf()) << other->name();
      }
    }
    ASSERT_NE(BikeCamera::instance.get(), nullptr);
    EXPECT_EQ(BikeCamera::instance->gameObject().tag(), "MainCamera");
    EXPECT_EQ(BikeCamera::instance->target.get(), &bike->transform());
    EXPECT_EQ(BikeCamera::instance->BikerMan.get(), control->bikeSetting.bikerMan.get());
    Run(1);
    const mb::Vector3 start = Constants::latestRevivePosition;
    EXPECT_LT(glm::distance(bike->transform().position(), start), 0.5f) << "standing at the start";
    // Yaw reads 0 ... 360: a hair to the left is 359.99.
    EXPECT_LT(std::fabs(mb::math::DeltaAngle(0, mb::math::ToEuler(bike->transform().rotation()).y)),
              1.0f);
  }
}

// Only an unlocked bike is ridden, whichever way the run was reached (a bike browsed to on the
// character screen is stored as the current one without being bought).
TEST_F(LevelSceneTest, ALockedBikeIsNeverRiddenBikeZeroIsInstead) {
  struct Case {
    int current;
    bool unlocked;  // "Sport Bike" bought
    bool bonus;
    const char* ridden;
  };
  const Case cases[] = {
      {1, false, false, "PoliceBike"}, {1, false, true, "PoliceBike"},
      {1, true, true, "SportBike"},    {4, true, false, "PoliceBike"},  // only Sport Bike bought
      {7, true, false, "PoliceBike"},  {-3, true, false, "PoliceBike"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + (c.unlocked ? " unlocked" : " locked") +
                 (c.bonus ? " bonus" : ""));
    mb::PrefStore::SetMain(nullptr);
    PlayerPrefsManager::SetChracterUnlockStatus("Sport Bike", c.unlocked);
    Constants::CurrentCharacter = c.current;
    Constants::BonusLevel = c.bonus;
    Constants::BonusLevelChoice = c.bonus ? 1 : 0;
    EnterLevelScene();
    std::vector<GameObject*> players = GameObject::FindGameObjectsWithTag("Player");
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]->name(), c.ridden);
    EXPECT_EQ(Constants::CurrentCharacter, std::string(c.ridden) == "PoliceBike" ? 0 : 1);
  }
  Constants::BonusLevel = false;
  Constants::BonusLevelChoice = 0;
}

// The level controller's bike names are the character screen's, in the same order: the key of
// each bike's unlock status, and bike 0 the free one.
TEST_F(LevelSceneTest, TheLevelsBikeNamesAreTheCharacterScreensInOrder) {
  auto read = [](const std::string& relative) {
    auto text = mb::Paths::ReadText(mb::Paths::Asset(relative));
    EXPECT_TRUE(text.has_value()) << relative;
    return nlohmann::json::parse(text.value_or("{}"));
  };
  std::vector<std::string> screen, level;
  bool firstFree = false;
  const nlohmann::json screenFile = read("templates/menus/CharacterSelection.json");
  const nlohmann::json levelFile = read("scenes/level.json");
  for (const auto& c : screenFile["components"]) {
    if (c.value("type", "") != "CharacterSelection") continue;
    for (const auto& bike : c["CharacterArray"]) {
      if (screen.empty()) firstFree = !bike.value("Islocked", true);
      screen.push_back(bike.value("CharacterName", ""));
    }
  }
  for (const auto& o : levelFile["objects"]) {
    for (const auto& c : o.value("components", nlohmann::json::array())) {
      if (c.value("type", "") == "GameManager") {
        level = c.value("characterNames", std::vector<std::string>{});
      }
    }
  }
  EXPECT_FALSE(screen.empty());
  EXPECT_EQ(level, screen);
  EXPECT_TRUE(firstFree) << "bike 0 is the one ridden when the chosen one is locked";
}

TEST_F(LevelSceneTest, EveryLevelAndTheBonusRunBuildWithAHudTimerAndOneSkidmarks) {
  const LevelList& list = LevelList::Get();
  for (int level = 0; level <= int(list.levels.size()); ++level) {
    const bool bonus = level == int(list.levels.size());
    SCOPED_TRACE(bonus ? std::string("bonus") : "level " + std::to_string(level));
    Constants::BonusLevel = bonus;
    Constants::CurrentLevel = bonus ? 0 : level;
    mb::LogCapture log;
    EnterLevelScene();
    EXPECT_EQ(log.Count(mb::LogLevel::Error), 0);
    GameManager& gm = *GameManager::Instance.get();
    EXPECT_EQ(gm.LevelsList.size(), list.levels.size());
    ASSERT_NE(gm.level(), nullptr);
    ASSERT_NE(gm.hud(), nullptr);
    EXPECT_EQ(gm.hud()->tag(), "HudMenu");
    EXPECT_EQ(GameObject::FindObjectsOfType<Timer>().size(), 1u);
    EXPECT_EQ(CountTagged("GameManager"), 1);
    int skidmarks = 0;
    for (mb::Component* c : GameObject::FindObjectsOfType<mb::Component>()) {
      if (c->typeInfo().name == "Skidmarks") ++skidmarks;
    }
    EXPECT_EQ(skidmarks, 1);
    EXPECT_NE(GameObject::FindWithTag("ParkingLot"), nullptr);
    Run(2);
    EXPECT_FALSE(Constants::isGameOver) << "standing still loses nothing";
    if (!bonus) {
      EXPECT_NEAR(Constants::LevelPlayTime, (*Constants::timePerLevel)[size_t(level)] - 2, 0.05);
    }
  }
}

// A ride off the course fell forever and the run never ended: far below every level lies a
// net that ends the run as water does.
TEST_F(LevelSceneTest, AFallOffTheCourseLosesTheRunAsWaterDoes) {
  const LevelList& list = LevelList::Get();
  for (int level = 0; level <= int(list.levels.size()); ++level) {
    const bool bonus = level == int(list.levels.size());
    SCOPED_TRACE(bonus ? std::string("bonus") : "level " + std::to_string(level));
    Constants::BonusLevel = bonus;
    Constants::CurrentLevel = bonus ? 0 : level;
    Constants::gameOverReason = 0;
    EnterLevelScene();
    Run(0.5f);
    ASSERT_FALSE(Constants::isGameOver);
    GameObject* bike = GameObject::FindWithTag("Player");
    ASSERT_NE(bike, nullptr);
    auto* rb = bike->GetComponent<mb::RigidBody>();
    ASSERT_NE(rb, nullptr);
    mb::LogCapture log;
    // Dropped well past the edge of anything a course builds.
    rb->setPosition(Constants::latestRevivePosition + mb::Vector3(1500, 5, 0));
    rb->setVelocity(mb::Vector3(0));
    const float dropped = mb::Time::time();
    while (!Constants::isGameOver && mb::Time::time() - dropped < 10) Tick();
    EXPECT_TRUE(Constants::isGameOver);
    EXPECT_LT(mb::Time::time() - dropped, 4) << "seconds of falling";
    EXPECT_EQ(Constants::gameOverReason, 1);
    Run(3);
    EXPECT_EQ(CountTagged("LevelFailMenu"), 1);
    // Nor does it fall on for ever behind the menu.
    EXPECT_GT(rb->position().y, -100);
    EXPECT_EQ(log.Count(mb::LogLevel::Error), 0);
    EXPECT_EQ(log.Count(mb::LogLevel::Warn), 0);
  }
}

// Next on the clear menu shows a full-screen ad while the next level loads: the level waits
// under it, as a phone pauses the app, and its clock starts only once the ad is closed.
TEST_F(LevelSceneTest, TheNextLevelStandsStillUnderTheAdShownAfterNext) {
  Constants::CurrentLevel = 0;
  Constants::scenetoload = 1;  // as the main menu's play button leaves it
  mb::LogCapture log;
  EnterLevelScene();
  Run(1);
  GameObject* menu = mb::Instantiate(mb::Resources::Load("game/LevelClearMenu"));
  ASSERT_NE(menu, nullptr);
  Tick();
  mb::Time::setTimeScale(0);  // the clear menu's frozen game; Next sets it back to 1
  Tick();
  mb::CallMethod(menu->GetComponent<SubMenuHandler>(), "NextButton");
  Tick();
  ASSERT_NE(mb::AdScreens::Current(), nullptr) << "an ad after Next";
  const mb::AdScreen* ad = mb::AdScreens::Current();
  GameManager::Instance->gameObject().setName("FinishedLevel");  // to see the switch

  // Under the ad the load finishes and the next level is built, but its clock stands.
  const float full = float((*Constants::timePerLevel)[1]);
  float lowest = full;
  int framesInLevel = 0;
  for (int frame = 0; frame < 150; ++frame) {  // 2.5 s of the ad, which lasts at least 3
    Tick();
    ASSERT_EQ(mb::AdScreens::Current(), ad);
    GameObject* level = GameObject::FindWithTag("GameManager");
    if (level && level->name() != "FinishedLevel" && ++framesInLevel > 1) {
      lowest = std::min(lowest, Constants::LevelPlayTime);  // from the new level's first frame
    }
  }
  EXPECT_GT(framesInLevel, 60) << "the next level was built under the ad";
  EXPECT_GE(lowest, full) << "the level's clock ran under the ad";
  EXPECT_EQ(mb::Time::timeScale(), 1.0f) << "Next's time scale is kept for after the ad";

  // Closed, the level runs at Next's time scale.
  Run(0.6f);
  for (mb::AdScreen* s = mb::AdScreens::Current(); s; s = mb::AdScreens::Current()) {
    s->kind() == mb::AdScreenKind::Interstitial ? s->Close() : s->Skip();
  }
  ASSERT_EQ(mb::AdScreens::Current(), nullptr);
  Run(2);
  EXPECT_NEAR(Constants::LevelPlayTime, full - 2, 0.1);
  EXPECT_EQ(log.Count(mb::LogLevel::Error), 0);
}

}  // namespace

namespace {

// A lost run stops the chase camera where the bike went down; a revive puts the bike back in
// play, so the camera follows it again.
TEST_F(LevelSceneTest, AReviveBringsTheChaseCameraBackToTheBike) {
  Constants::BonusLevel = false;
  Constants::CurrentLevel = 0;
  EnterLevelScene();
  GameObject* bike = GameObject::FindWithTag("Player");
  ASSERT_NE(bike, nullptr);
  BikeCamera* camera = BikeCamera::instance.get();
  ASSERT_NE(camera, nullptr);
  MyPlayerControl::Instance->OnTriggerEnter(
      *GameObject::Find("FallNet")->GetComponent<mb::Collider>());
  ASSERT_EQ(camera->target.get(), nullptr);
  Run(0.2f);
  MyPlayerControl::Instance->RevivePlayerNow();
  Run(0.5f);
  EXPECT_EQ(camera->target.get(), &bike->transform());
  EXPECT_FALSE(Constants::isGameOver);
}

}  // namespace

namespace {

// Where the main camera shows the bike: the screen rectangle of its drawn parts' bounding box
// (the eight corners of the box, so a little more than the bike itself).
mb::Rect BikeOnScreen(const GameObject& bike) {
  mb::Camera* camera = mb::Camera::main();
  mb::Vector2 lo{1e9f}, hi{-1e9f};
  for (mb::MeshRenderer* r : bike.GetComponentsInChildren<mb::MeshRenderer>()) {
    if (!r->mesh()) continue;
    const mb::Bounds b = r->worldBounds();
    for (int k = 0; k < 8; ++k) {
      const mb::Vector3 corner{k & 1 ? b.max().x : b.min().x, k & 2 ? b.max().y : b.min().y,
                               k & 4 ? b.max().z : b.min().z};
      const mb::Vector3 p = camera->WorldToScreenPoint(corner);
      lo = glm::min(lo, mb::Vector2(p));
      hi = glm::max(hi, mb::Vector2(p));
    }
  }
  return mb::Rect::MinMax(lo, hi);
}

bool Overlap(const mb::Rect& a, const mb::Rect& b) {
  return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

}  // namespace

// Nothing of the HUD covers the bike where the chase camera shows it at rest: no button, nor the
// dashboard or the boost bar, on a portrait and a landscape phone and on a narrow phone browser.
TEST_F(LevelSceneTest, NoControlCoversTheBikeAtTheChaseCamerasRestPosition) {
  struct Size {
    int w, h;
  };
  for (Size s : {Size{1080, 1920}, Size{1920, 1080}, Size{412, 915}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    mb::Screen::Set(s.w, s.h);
    EnterLevelScene();
    Run(1);  // standing at the start, the camera settled behind it
    GameObject* bike = GameObject::FindWithTag("Player");
    ASSERT_NE(bike, nullptr);
    ASSERT_NE(mb::Camera::main(), nullptr);
    const mb::Rect shown = BikeOnScreen(*bike);
    EXPECT_GT(shown.width, 0.1f * float(std::min(s.w, s.h))) << "the bike is in view";
    GameObject* hud = GameObject::FindWithTag("HudMenu");
    ASSERT_NE(hud, nullptr);
    std::vector<mb::RectTransform*> controls;
    for (mb::Button* b : hud->GetComponentsInChildren<mb::Button>()) {
      controls.push_back(b->GetComponent<mb::RectTransform>());
    }
    for (const char* part : {"Dashboard", "Boost"}) {
      mb::Transform* t = hud->transform().Find(part);
      ASSERT_NE(t, nullptr) << part;
      controls.push_back(t->gameObject().GetComponent<mb::RectTransform>());
    }
    for (mb::RectTransform* c : controls) {
      const mb::Rect r = c->ScreenRect();
      EXPECT_FALSE(Overlap(r, shown))
          << c->gameObject().name() << " at " << r.x << ", " << r.y << " size " << r.width << " x "
          << r.height << " covers the bike at " << shown.x << ", " << shown.y << " size "
          << shown.width << " x " << shown.height;
    }
  }
}

// The advertisement shown after Next covers the next level as it starts: its close cross lies
// over none of the level's buttons, so a quick second tap after closing pauses nothing.
TEST_F(LevelSceneTest, TheAdvertisementsCloseCrossLiesOverNoButtonOfTheLevel) {
  struct Size {
    int w, h;
  };
  for (Size s : {Size{1080, 1920}, Size{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    mb::Screen::Set(s.w, s.h);
    Constants::CurrentLevel = 0;
    Constants::scenetoload = 1;
    EnterLevelScene();
    Run(1);
    GameObject* menu = mb::Instantiate(mb::Resources::Load("game/LevelClearMenu"));
    ASSERT_NE(menu, nullptr);
    Tick();
    mb::CallMethod(menu->GetComponent<SubMenuHandler>(), "NextButton");
    Run(3.5f);  // the next level is up under the ad, which can be closed now
    ASSERT_NE(mb::AdScreens::Current(), nullptr);
    GameObject* cross = GameObject::Find("AdCloseButton");
    ASSERT_NE(cross, nullptr);
    const mb::Rect x = cross->GetComponent<mb::RectTransform>()->ScreenRect();
    GameObject* hud = GameObject::FindWithTag("HudMenu");
    ASSERT_NE(hud, nullptr);
    for (mb::Button* b : hud->GetComponentsInChildren<mb::Button>()) {
      EXPECT_FALSE(Overlap(x, b->GetComponent<mb::RectTransform>()->ScreenRect())) << b->name();
    }
    for (mb::AdScreen* a = mb::AdScreens::Current(); a; a = mb::AdScreens::Current()) {
      a->kind() == mb::AdScreenKind::Interstitial ? a->Close() : a->Skip();
    }
    Tick();
  }
}

// Every view the camera button cycles through is one to ride with: it looks the way the bike
// rides (not back at the rider) and has the bike in the middle of its picture.
TEST_F(LevelSceneTest, EveryCameraViewOfEveryBikeLooksAheadAtTheBike) {
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    Constants::CurrentCharacter = i;
    EnterLevelScene();
    GameObject* bike = GameObject::FindWithTag("Player");
    ASSERT_NE(bike, nullptr);
    const BikeControl* control = bike->GetComponent<BikeControl>();
    ASSERT_NE(control, nullptr);
    ASSERT_GE(control->bikeSetting.cameraSwitchView.size(), 2u);
    const mb::Vector3 ahead = bike->transform().forward();
    for (const auto& view : control->bikeSetting.cameraSwitchView) {
      ASSERT_NE(view.get(), nullptr);
      SCOPED_TRACE(view->gameObject().name());
      const mb::Vector3 looks = view->forward();
      EXPECT_GT(glm::dot(looks, ahead), 0.25f) << "looks the way the bike rides";
      const mb::Vector3 toBike = glm::normalize(bike->transform().position() - view->position());
      EXPECT_GT(glm::dot(looks, toBike), std::cos(glm::radians(20.0f))) << "the bike in view";
    }
  }
}

// The shipped level scene: every selectable bike becomes the one driven bike, followed by the
// chase camera; every level of the list and the bonus run build on it.
#include <gtest/gtest.h>

#include "bike/bike_camera.h"
#include "bike/bike_control.h"
#include "game/constants.h"
#include "game/game_manager.h"
#include "game/level_list.h"
#include "game/timer.h"
#include "game_fixture.h"
#include "platform/loop/scene_manager.h"
#include "platform/scene/transform.h"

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
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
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

}  // namespace

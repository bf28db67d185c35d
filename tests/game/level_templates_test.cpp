// Every course of the one list of levels, as its template: it loads, the bike has exactly one
// place to start, the run has a checkpoint and a bay to end in, and only the timed levels count
// down. A level added to assets/levels.json is covered here without a new test.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/level_list.h"
#include "game/timer.h"
#include "game_fixture.h"
#include "platform/loop/resources.h"
#include "platform/scene/transform.h"

namespace {

using mb::GameObject;

struct Census {
  int startingPoints = 0;
  int parkingLots = 0;
  int checkpoints = 0;
  int timers = 0;
};

// Counts over the whole tree, nested pieces included (a checkpoint's trigger is a child of the
// gate piece).
Census Count(const GameObject& root) {
  Census c;
  std::function<void(const mb::Transform&)> visit = [&](const mb::Transform& t) {
    const GameObject& o = t.gameObject();
    if (o.name() == "StartingPoint") ++c.startingPoints;
    if (o.tag() == "ParkingLot") ++c.parkingLots;
    if (o.tag() == "Checkpoint") ++c.checkpoints;
    if (o.GetComponent<Timer>()) ++c.timers;
    for (const mb::Transform* child : t.children()) visit(*child);
  };
  visit(root.transform());
  return c;
}

class LevelTemplatesTest : public game_test::GameTest {};

TEST_F(LevelTemplatesTest, EveryLevelStartsOnceHasACheckpointABayAndATimeLimit) {
  const LevelList& list = LevelList::Get();
  ASSERT_FALSE(list.levels.empty());
  for (size_t i = 0; i < list.levels.size(); ++i) {
    const LevelEntry& e = list.levels[i];
    SCOPED_TRACE("level " + std::to_string(i + 1) + " (" + e.templatePath + ")");
    std::string error;
    const GameObject* root = mb::Resources::LoadTemplate(e.templatePath, error);
    ASSERT_NE(root, nullptr) << error;
    const Census c = Count(*root);
    EXPECT_EQ(c.startingPoints, 1);
    EXPECT_GE(c.parkingLots, 1);
    EXPECT_GE(c.checkpoints, 1);
    EXPECT_EQ(c.timers, 0) << "the HUD's timer is the one countdown";
    EXPECT_GT(e.timeLimit, 0);
    EXPECT_FALSE(e.about.empty()) << "say what the level asks of the player";
  }
}

TEST_F(LevelTemplatesTest, EveryBonusLevelStartsOnceEndsInABayAndHasNoCountdown) {
  const LevelList& list = LevelList::Get();
  ASSERT_GE(list.bonus.size(), 3u);
  for (size_t i = 0; i < list.bonus.size(); ++i) {
    const LevelEntry& e = list.bonus[i];
    SCOPED_TRACE("bonus " + std::to_string(i + 1) + " (" + e.templatePath + ")");
    std::string error;
    const GameObject* root = mb::Resources::LoadTemplate(e.templatePath, error);
    ASSERT_NE(root, nullptr) << error;
    const Census c = Count(*root);
    EXPECT_EQ(c.startingPoints, 1);
    EXPECT_GE(c.parkingLots, 1);
    EXPECT_EQ(c.timers, 0);
    EXPECT_EQ(e.timeLimit, 0) << "a bonus run has no clock";
  }
}

}  // namespace

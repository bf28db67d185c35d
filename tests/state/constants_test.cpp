/*
 * Disturbs the static game state, resets it once and compares each disturbed field with its start
 * value. The two halves of the test must name the same fields: one that is only checked passes
 * without having been changed, and one that is only changed hides a missed reset. A new field in
 * Constants therefore needs a line in both.
 */
#include "state/constants.h"

#include <gtest/gtest.h>

namespace {

// Every field set away from its start value, so a field forgotten by ResetForTests shows.
TEST(Constants, ResetForTestsRestoresEveryProcessStartValue) {
  Constants::CurrentCharacter = 2;
  Constants::CurrentLevel = 5;
  Constants::Coins = 3;
  Constants::Flips = 1;
  Constants::Score = 300;
  Constants::LevelPlayTime = 41.5f;
  Constants::timePerLevel = std::vector<int32_t>{60, 90};
  Constants::starsPerLevel = std::vector<int32_t>{0, 3};
  Constants::scenetoload = 1;
  Constants::isGamePause = true;
  Constants::isGameOver = true;
  Constants::isParkingComplete = true;
  Constants::BonusLevel = true;
  Constants::BonusLevelChoice = 2;
  Constants::gameOverReason = 1;
  Constants::TotalLives = 2;
  Constants::LivesLeft = 1;
  Constants::latestRevivePosition = mb::Vector3{1.0f, 2.0f, 3.0f};

  // The statics outlive the test, so this call also keeps the altered values from reaching later
  // tests in the same process.
  Constants::ResetForTests();

  EXPECT_EQ(Constants::CurrentCharacter, 0);
  EXPECT_EQ(Constants::CurrentLevel, 0);
  EXPECT_EQ(Constants::Coins, 0);
  EXPECT_EQ(Constants::Flips, 0);
  EXPECT_EQ(Constants::Score, 0);
  EXPECT_EQ(Constants::LevelPlayTime, 0.0f);
  EXPECT_FALSE(Constants::timePerLevel.has_value());  // absent, not an empty table
  EXPECT_FALSE(Constants::starsPerLevel.has_value());
  EXPECT_EQ(Constants::scenetoload, 0);
  EXPECT_FALSE(Constants::isGamePause);
  EXPECT_FALSE(Constants::isGameOver);
  EXPECT_FALSE(Constants::isParkingComplete);
  EXPECT_FALSE(Constants::BonusLevel);
  EXPECT_EQ(Constants::BonusLevelChoice, 0);
  EXPECT_EQ(Constants::gameOverReason, 0);
  EXPECT_EQ(Constants::TotalLives, 0);
  EXPECT_EQ(Constants::LivesLeft, 0);
  EXPECT_EQ(Constants::latestRevivePosition, mb::Vector3(0.0f, 0.0f, 0.0f));
}

}  // namespace

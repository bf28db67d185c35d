/*
 * Holds the storage for the shared game state, with a reset that repeats the starting values by
 * hand, so a new field needs a line in both places.
 */
#include "state/constants.h"

int32_t Constants::CurrentCharacter = 0;
int32_t Constants::CurrentLevel = 0;
int32_t Constants::Coins = 0;
int32_t Constants::Flips = 0;
int32_t Constants::Score = 0;
float Constants::LevelPlayTime = 0.0f;
std::optional<std::vector<int32_t>> Constants::timePerLevel;
std::optional<std::vector<int32_t>> Constants::starsPerLevel;
int32_t Constants::scenetoload = 0;
bool Constants::isGamePause = false;
bool Constants::isGameOver = false;
bool Constants::isParkingComplete = false;
bool Constants::BonusLevel = false;
bool Constants::isReplay = false;
int32_t Constants::BonusLevelChoice = 0;
int32_t Constants::gameOverReason = 0;
int32_t Constants::TotalLives = 0;
int32_t Constants::LivesLeft = 0;
mb::Vector3 Constants::latestRevivePosition{0.0f, 0.0f, 0.0f};

void Constants::ResetForTests() {
  CurrentCharacter = 0;
  CurrentLevel = 0;
  Coins = 0;
  Flips = 0;
  Score = 0;
  LevelPlayTime = 0.0f;
  // reset() makes the table absent again, which differs from an empty vector.
  timePerLevel.reset();
  starsPerLevel.reset();
  scenetoload = 0;
  isGamePause = false;
  isGameOver = false;
  isParkingComplete = false;
  BonusLevel = false;
  // PlayerPrefsManager drops its writes while this is true, so a value left over from one test
  // would make the next test's saves vanish.
  isReplay = false;
  BonusLevelChoice = 0;
  gameOverReason = 0;
  TotalLives = 0;
  LivesLeft = 0;
  latestRevivePosition = mb::Vector3{0.0f, 0.0f, 0.0f};
}

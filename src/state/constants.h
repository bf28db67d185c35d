// Live game state shared by every scene: public static fields, read and written directly by
// the components. Process memory only (persisted progress is PlayerPrefsManager). At process
// start every number is 0, every flag false, both level tables absent and the position zero.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/math.h"

class Constants {
 public:
  Constants() {}

  static int32_t CurrentCharacter;  // index into the bike lists
  static int32_t CurrentLevel;      // zero-based level index
  static int32_t Coins;             // coins picked up in this run
  static int32_t Flips;             // never changed by the game; shown as Flips x 500
  static int32_t Score;             // points of this run, 100 per coin
  static float LevelPlayTime;       // seconds left in the current level

  // Level tables, created together by a level-selection screen (one entry per level).
  // std::nullopt until a level-selection screen has opened in this process, so "absent" and
  // "empty" stay different things.
  static std::optional<std::vector<int32_t>> timePerLevel;   // time limit per level, seconds
  static std::optional<std::vector<int32_t>> starsPerLevel;  // stars awarded, 0 = none

  static int32_t scenetoload;  // build index the loading overlay loads next: 0 menu, 1 level
  static bool isGamePause;
  static bool isGameOver;
  static bool isParkingComplete;
  static bool BonusLevel;
  // A replay of the last run is playing (or its menu is being put back): nothing is written
  // to the progress store, no best run is kept and no advert or reward is offered.
  static bool isReplay;
  // Which bonus level a bonus run plays: 0 picks one of the first three at random (the game's
  // way); 1 to 3 plays that one (the program's --bonus-level, for rides and tests).
  static int32_t BonusLevelChoice;
  static int32_t gameOverReason;  // 0 time up, 1 crash; kept across runs
  static int32_t TotalLives;
  static int32_t LivesLeft;
  static mb::Vector3 latestRevivePosition;  // world position, units

  // Puts every field back to its process-start value. For tests; the game never calls it.
  static void ResetForTests();
};

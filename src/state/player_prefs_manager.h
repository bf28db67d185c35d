// The one gateway to the persisted progress: every value is a 32-bit integer in
// mb::PrefStore::Main() under a fixed key. Absent keys read 0; writes are stored at once.
//
// Naming: what the game treats as a property is a pair of overloads with the property's name,
// `CurrentLevel()` to read and `CurrentLevel(value)` to write (`AvailableCredit` is read-only).
// Everything else keeps its method name exactly, spelling included (GetChracterUnlockStatus,
// incrementUnlockLevel).
//
// Flags come in two encodings. Inverted (MusicStatus, SfxStatus, RemoveAds,
// StartupRewardStatus, Tutorial, AdsStatus): stored 0 reads true, so a fresh install reads
// true; true is written as 0 and false as 1. Plain (CharacterUnlockStatus<name>, RateUsStatus):
// any non-zero reads true; true is written as 1 and false as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/scene/component.h"

// A component by declaration only: the game uses its static members.
class PlayerPrefsManager : public mb::Component {
  MB_COMPONENT(PlayerPrefsManager)

 public:
  // "CurrentLevel": zero-based index of the level last picked or advanced to.
  static int32_t CurrentLevel();
  static void CurrentLevel(int32_t value);

  // "UnlockLevels": highest unlocked level; levels 0 to this one are playable. Read and written
  // clamped to the level list (0 to the last level, once SetLevelCount has told how many there
  // are), so a hand-edited -5 or 2^31 reads as a level that exists and is repaired by the next
  // write.
  static int32_t GetUnlockLevels();
  static void SetUnlockLevels(int32_t unlockLevels);
  static void incrementUnlockLevel();  // unconditionally one more (never past the last level)
  // How many levels the game has (the level list sets it when it loads); < 1: not known yet.
  static void SetLevelCount(int32_t levels);

  // "Stars<level>" (decimal, no separator): stars last awarded, 0 = never cleared.
  // Note the argument order of the writer: value first, level second.
  static int32_t GetLevelStars(int32_t LevelNo);
  static void SetLevelStars(int32_t Value, int32_t currentLevel);

  // "TotalStars": the total last computed by the level-clear menu.
  static int32_t TotalStars();
  static void TotalStars(int32_t value);

  // "AvailableCredit": the coin balance. Sums saturate at the 32-bit limits rather than wrap. A
  // negative stored balance (a hand edit) reads as 0, with a warning.
  static int32_t AvailableCredit();
  static void AddCredit(int32_t Amount);  // any sign
  // False (and nothing written) when the balance is below Amount; a balance equal to the
  // amount is enough and leaves 0.
  static bool UseCredit(int32_t Amount);

  // "CurrentCharacter": index of the selected bike.
  static int32_t CurrentCharacter();
  static void CurrentCharacter(int32_t value);

  // "CharacterUnlockStatus" + the bike's name exactly as given (spaces, quotes and all).
  static bool GetChracterUnlockStatus(const std::string& CharacterName);
  static void SetChracterUnlockStatus(const std::string& CharacterName, bool isUnlocked);

  static bool GetMusicStatus();  // "MusicStatus", inverted: true = music on
  static void SetMusicStatus(bool OnStatus);
  static bool GetSfxStatus();  // "SfxStatus", inverted: true = sound effects on
  static void SetSfxStatus(bool OnStatus);
  static bool GetGhostStatus();  // "GhostStatus", inverted: true = the best run's ghost shown
  static void SetGhostStatus(bool OnStatus);
  // "RemoveAds", inverted. Mind the name: this returns the stored flag read inverted, so true
  // (stored 0, a fresh install) means the ads are NOT removed and interstitials are shown;
  // false means the player has had them removed. SetRemoveAdsStatus(true) turns ads back on.
  static bool GetRemoveAdsStatus();
  static void SetRemoveAdsStatus(bool OnStatus);

  // "StartupRewardStatus", inverted: true = the one-time startup reward is still to be claimed.
  static bool StartupRewardStatus();
  static void StartupRewardStatus(bool value);

  // "RateUsStatus", plain: true once the player answered the rate prompt.
  static void SetRateUsStatus(bool OnStatus);
  static bool GetRateUsStatus();

  // "Tutorial", inverted: true = the tutorial may be shown.
  static void SetCanShowTutorial(bool OnStatus);
  static bool GetCanShowTutorialStatus();

  // "AdsStatus", inverted.
  static bool AdsStatus();
  static void AdsStatus(bool value);

  // Values that belong together, each written in one transaction: after a kill at any moment
  // the store holds all of them or none.
  //
  // A purchase: UseCredit(Amount) and, when it succeeds, the bike unlocked. False (and nothing
  // written) when the balance is below the price.
  static bool UseCreditToUnlockCharacter(int32_t Amount, const std::string& CharacterName);
  // What a level clear stores: the new highest unlocked level (when it changes), the run's
  // credit, the level's stars and the new total (when awarded).
  struct LevelClear {
    std::optional<int32_t> unlockLevels;
    std::optional<int32_t> credit;                          // added to the balance
    std::optional<std::pair<int32_t, int32_t>> levelStars;  // (Value, level)
    std::optional<int32_t> totalStars;
  };
  static void RecordLevelClear(const LevelClear& clear);
  // A skip: one more unlocked level and, when `nextLevel` is given, the current level with it.
  static void SkipLevel(std::optional<int32_t> nextLevel);
  // The startup reward: the coins and the flag saying it was claimed.
  static void ClaimStartupReward(int32_t Amount);

  // "CurrentMode", "GameProgress": plain integers.
  static int32_t CurrentMode();
  static void CurrentMode(int32_t value);
  static int32_t GameProgress();
  static void GameProgress(int32_t value);
};

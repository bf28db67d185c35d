/*
 * Turns game progress into integer entries in the preference store and keeps their values in
 * range. Single values go through Write and related values through WriteTogether; both drop the
 * write while Constants::isReplay is set, so setters need no check of their own. Coin balances are
 * read through AvailableCredit and changed with saturating sums, and unlock indexes pass through
 * ClampUnlock on both reading and writing. That clamp depends on SetLevelCount, whose count lives
 * in memory and has to be given again in each process.
 */
#include "state/player_prefs_manager.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/pref_store.h"
#include "state/constants.h"

namespace {

// Keys are part of the save format: changing one loses that progress for every player.
constexpr const char* kCurrentLevel = "CurrentLevel";
constexpr const char* kUnlockLevels = "UnlockLevels";
constexpr const char* kStarsPrefix = "Stars";
constexpr const char* kTotalStars = "TotalStars";
constexpr const char* kAvailableCredit = "AvailableCredit";
constexpr const char* kCurrentCharacter = "CurrentCharacter";
constexpr const char* kCharacterUnlockPrefix = "CharacterUnlockStatus";
constexpr const char* kMusicStatus = "MusicStatus";
constexpr const char* kSfxStatus = "SfxStatus";
constexpr const char* kGhostStatus = "GhostStatus";
constexpr const char* kRemoveAds = "RemoveAds";
constexpr const char* kStartupRewardStatus = "StartupRewardStatus";
constexpr const char* kRateUsStatus = "RateUsStatus";
constexpr const char* kTutorial = "Tutorial";
constexpr const char* kAdsStatus = "AdsStatus";
constexpr const char* kCurrentMode = "CurrentMode";
constexpr const char* kGameProgress = "GameProgress";

// A key with no stored value reads as 0, so 0 has to be the right starting meaning for every
// entry.
int32_t Read(const std::string& key) { return mb::PrefStore::Main().GetInt(key, 0); }
// A replay shows a run again and earns nothing: no write reaches the store while one plays.
void Write(const std::string& key, int32_t value) {
  if (Constants::isReplay) return;
  mb::PrefStore::Main().SetInt(key, value);
}

// Inverted flags store 0 for on and 1 for off, so a key never written reads as on. Swapping a flag
// between the inverted and plain helpers would flip its meaning in existing saves.
bool ReadInverted(const char* key) { return Read(key) == 0; }
void WriteInverted(const char* key, bool on) { Write(key, on ? 0 : 1); }
// Plain flags start off when the key is missing, and any nonzero value counts as on.
bool ReadPlain(const std::string& key) { return Read(key) != 0; }
void WritePlain(const std::string& key, bool on) { Write(key, on ? 1 : 0); }

// A balance can only leave the 32-bit range through absurd sums; stop at the edge instead of
// wrapping a rich player into debt.
int32_t SaturatingAdd(int32_t a, int64_t b) {
  // The sum is made in 64 bits so it cannot overflow before the check: 2147483647 + 100 gives
  // 2147483747, which is returned as 2147483647.
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

// The level number is appended as it is given, so level 3 uses the key "Stars3".
std::string StarsKey(int32_t level) { return kStarsPrefix + std::to_string(level); }

// Shared by SetLevelCount and ClampUnlock; 0 means the list's length is not known yet.
int32_t& LevelCount() {
  static int32_t count = 0;
  return count;
}

// 0 to the last level of the list (or to the 32-bit edge while the list is not known).
int32_t ClampUnlock(int64_t value) {
  // With 20 levels the last index is 19, so 20 becomes 19 and -3 becomes 0.
  const int64_t last = LevelCount() > 0 ? LevelCount() - 1 : std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, last));
}

std::string UnlockKey(const std::string& CharacterName) {
  return kCharacterUnlockPrefix + CharacterName;
}

using Values = std::vector<std::pair<std::string, int32_t>>;
// Passes all pairs to the store in one call, so that a payment and what it buys are not issued as
// separate writes.
void WriteTogether(const Values& values) {
  if (Constants::isReplay) return;  // as Write: a replay earns nothing
  mb::PrefStore::Main().SetInts(values);
}

}  // namespace

// In these overloaded pairs, the form without an argument reads and the form with one writes.
int32_t PlayerPrefsManager::CurrentLevel() { return Read(kCurrentLevel); }
void PlayerPrefsManager::CurrentLevel(int32_t value) { Write(kCurrentLevel, value); }

// Clamping on read also covers a stored index beyond the current list; the stored number itself is
// left as it was.
int32_t PlayerPrefsManager::GetUnlockLevels() { return ClampUnlock(Read(kUnlockLevels)); }
void PlayerPrefsManager::SetUnlockLevels(int32_t unlockLevels) {
  Write(kUnlockLevels, ClampUnlock(unlockLevels));
}
void PlayerPrefsManager::incrementUnlockLevel() {
  // The addition is done in 64 bits because the index can be at the 32-bit limit while the level
  // count is unknown. At the last level the result stays the same.
  SetUnlockLevels(ClampUnlock(int64_t(GetUnlockLevels()) + 1));
}
void PlayerPrefsManager::SetLevelCount(int32_t levels) { LevelCount() = levels; }

int32_t PlayerPrefsManager::GetLevelStars(int32_t LevelNo) { return Read(StarsKey(LevelNo)); }
// The star count comes first and the level second. The value replaces the stored one without
// comparing them, so a lower count overwrites a higher one.
void PlayerPrefsManager::SetLevelStars(int32_t Value, int32_t currentLevel) {
  Write(StarsKey(currentLevel), Value);
}

int32_t PlayerPrefsManager::TotalStars() { return Read(kTotalStars); }
void PlayerPrefsManager::TotalStars(int32_t value) { Write(kTotalStars, value); }

int32_t PlayerPrefsManager::AvailableCredit() {
  const int32_t stored = Read(kAvailableCredit);
  if (stored >= 0) return stored;
  static int32_t warned = 0;  // one line per odd value, not one per read
  // Starting at 0 cannot hide a warning, since a stored 0 has already returned above; only
  // negative values get here.
  if (warned != stored) {
    mb::Log::Warn("prefs: the stored coin balance " + std::to_string(stored) +
                  " is negative; reading it as 0");
    warned = stored;
  }
  return 0;
}
void PlayerPrefsManager::AddCredit(int32_t Amount) {
  // Adds to the balance as read, not as stored: with -50 stored, adding 100 writes 100.
  Write(kAvailableCredit, SaturatingAdd(AvailableCredit(), Amount));
}
bool PlayerPrefsManager::UseCredit(int32_t Amount) {
  int32_t balance = AvailableCredit();
  // A balance equal to the price is enough. A refusal writes nothing.
  if (balance < Amount) return false;
  // Amount is widened before it is negated, because the lowest 32-bit value has no positive 32-bit
  // counterpart.
  Write(kAvailableCredit, SaturatingAdd(balance, -static_cast<int64_t>(Amount)));
  return true;
}

int32_t PlayerPrefsManager::CurrentCharacter() { return Read(kCurrentCharacter); }
void PlayerPrefsManager::CurrentCharacter(int32_t value) { Write(kCurrentCharacter, value); }

bool PlayerPrefsManager::GetChracterUnlockStatus(const std::string& CharacterName) {
  return ReadPlain(UnlockKey(CharacterName));
}
void PlayerPrefsManager::SetChracterUnlockStatus(const std::string& CharacterName,
                                                 bool isUnlocked) {
  WritePlain(UnlockKey(CharacterName), isUnlocked);
}

bool PlayerPrefsManager::GetMusicStatus() { return ReadInverted(kMusicStatus); }
void PlayerPrefsManager::SetMusicStatus(bool OnStatus) { WriteInverted(kMusicStatus, OnStatus); }
bool PlayerPrefsManager::GetSfxStatus() { return ReadInverted(kSfxStatus); }
void PlayerPrefsManager::SetSfxStatus(bool OnStatus) { WriteInverted(kSfxStatus, OnStatus); }
bool PlayerPrefsManager::GetGhostStatus() { return ReadInverted(kGhostStatus); }
void PlayerPrefsManager::SetGhostStatus(bool OnStatus) { WriteInverted(kGhostStatus, OnStatus); }
bool PlayerPrefsManager::GetRemoveAdsStatus() { return ReadInverted(kRemoveAds); }
void PlayerPrefsManager::SetRemoveAdsStatus(bool OnStatus) { WriteInverted(kRemoveAds, OnStatus); }

// Reads true until ClaimStartupReward stores 1 under this key.
bool PlayerPrefsManager::StartupRewardStatus() { return ReadInverted(kStartupRewardStatus); }
void PlayerPrefsManager::StartupRewardStatus(bool value) {
  WriteInverted(kStartupRewardStatus, value);
}

void PlayerPrefsManager::SetRateUsStatus(bool OnStatus) { WritePlain(kRateUsStatus, OnStatus); }
bool PlayerPrefsManager::GetRateUsStatus() { return ReadPlain(kRateUsStatus); }

void PlayerPrefsManager::SetCanShowTutorial(bool OnStatus) { WriteInverted(kTutorial, OnStatus); }
bool PlayerPrefsManager::GetCanShowTutorialStatus() { return ReadInverted(kTutorial); }

bool PlayerPrefsManager::AdsStatus() { return ReadInverted(kAdsStatus); }
void PlayerPrefsManager::AdsStatus(bool value) { WriteInverted(kAdsStatus, value); }

bool PlayerPrefsManager::UseCreditToUnlockCharacter(int32_t Amount,
                                                    const std::string& CharacterName) {
  int32_t balance = AvailableCredit();
  if (balance < Amount) return false;
  // The new balance and the unlock flag go out together; 1 matches the plain flag that
  // GetChracterUnlockStatus reads. For a balance of 500 and a price of 300, the pairs hold 200 and
  // 1.
  WriteTogether({{kAvailableCredit, SaturatingAdd(balance, -static_cast<int64_t>(Amount))},
                 {UnlockKey(CharacterName), 1}});
  return true;
}

// Collects only the fields that are set, so an absent one leaves its stored entry alone. Credit is
// an amount added to the balance, while the unlock index, level stars and total stars are final
// values that replace the old ones.
void PlayerPrefsManager::RecordLevelClear(const LevelClear& clear) {
  Values values;
  if (clear.unlockLevels) values.emplace_back(kUnlockLevels, ClampUnlock(*clear.unlockLevels));
  if (clear.credit) {
    values.emplace_back(kAvailableCredit, SaturatingAdd(AvailableCredit(), *clear.credit));
  }
  if (clear.levelStars) {
    // The pair holds the star count first and the level second, the same order as SetLevelStars.
    values.emplace_back(StarsKey(clear.levelStars->second), clear.levelStars->first);
  }
  if (clear.totalStars) values.emplace_back(kTotalStars, *clear.totalStars);
  WriteTogether(values);
}

void PlayerPrefsManager::SkipLevel(std::optional<int32_t> nextLevel) {
  // Unlocks one more level, stopping at the last: with 10 levels, index 8 becomes 9 and 9 stays 9.
  // The current level changes only when nextLevel is given.
  Values values{{kUnlockLevels, ClampUnlock(int64_t(GetUnlockLevels()) + 1)}};
  if (nextLevel) values.emplace_back(kCurrentLevel, *nextLevel);
  WriteTogether(values);
}

void PlayerPrefsManager::ClaimStartupReward(int32_t Amount) {
  WriteTogether({{kAvailableCredit, SaturatingAdd(AvailableCredit(), Amount)},
                 {kStartupRewardStatus, 1}});  // inverted flag: 1 = claimed
}

int32_t PlayerPrefsManager::CurrentMode() { return Read(kCurrentMode); }
void PlayerPrefsManager::CurrentMode(int32_t value) { Write(kCurrentMode, value); }
int32_t PlayerPrefsManager::GameProgress() { return Read(kGameProgress); }
void PlayerPrefsManager::GameProgress(int32_t value) { Write(kGameProgress, value); }

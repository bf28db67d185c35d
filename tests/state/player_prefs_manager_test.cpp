/*
 * Checks what PlayerPrefsManager reads and writes against the SQLite file beneath it. The fixture
 * opens a PrefStore on a file of the test's own and installs it as the main store, which the
 * static PPM calls work on; Stored then reopens that file to see the raw integers, and RawSet
 * plants values by SQL. The level count given to SetLevelCount lives outside the store and
 * survives a change of store, so the tests that set it put it back to 0, meaning unknown, before
 * they end.
 */
#include "state/player_prefs_manager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/store/pref_store.h"

namespace {

namespace fs = std::filesystem;
using PPM = PlayerPrefsManager;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Each test plays on its own store file, and checks the raw integers through a second
// connection to that file: that is what a later launch of the game will read.
class PlayerPrefsManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = mb::Paths::DataDir() + "/game_prefs/" + name;
    // An aborted run may have left its files behind, and old keys would spoil the tests that
    // expect a fresh install. Nothing here makes the folder again, so Open has to.
    fs::remove_all(dir_);
    path_ = dir_ + "/prefs.sqlite";
    auto store = mb::PrefStore::Open(path_);
    // A failed ASSERT in SetUp makes gtest skip the test body, so no PPM call runs without a
    // store.
    ASSERT_NE(store, nullptr);
    mb::PrefStore::SetMain(std::move(store));
  }
  void TearDown() override {
    // The store is let go before its folder is removed, so the files are not deleted under an open
    // connection.
    mb::PrefStore::SetMain(nullptr);
    fs::remove_all(dir_);
  }

  // A value as a hand edit leaves it, past the 32-bit range if need be.
  void RawSet(const std::string& key, int64_t value) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    // REPLACE lets a loop plant the same key again over the value its previous round left.
    const std::string sql = "INSERT OR REPLACE INTO prefs(key, value) VALUES('" + key + "', " +
                            std::to_string(value) + ")";
    // EXPECT rather than ASSERT, so that a failed statement still reaches the close below.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  // HasKey tells a missing key, given as nullopt, from a stored 0; a file that does not open gives
  // nullopt too. A separate connection sees only committed data, so each value found here also
  // shows that the write was not left pending.
  std::optional<int32_t> Stored(const std::string& key) const {
    auto file = mb::PrefStore::Open(path_);
    if (!file || !file->HasKey(key)) return std::nullopt;
    return file->GetInt(key);
  }

  std::string dir_;
  std::string path_;
};

TEST_F(PlayerPrefsManagerTest, FreshInstallReadsDefaultsAndReadingWritesNothing) {
  struct Default {
    const char* what;
    std::function<int32_t()> read;
    int32_t expected;
  };
  // The flags expected to be 1 are those with the inverted encoding, where a missing key counts as
  // 0 and so reads true; the rate-us and unlock flags are plain and read false. The bools are
  // widened to int32_t so that one table holds both kinds.
  const Default defaults[] = {
      {"CurrentLevel", [] { return PPM::CurrentLevel(); }, 0},
      {"GetUnlockLevels", [] { return PPM::GetUnlockLevels(); }, 0},
      {"GetLevelStars(0)", [] { return PPM::GetLevelStars(0); }, 0},
      {"GetLevelStars(7)", [] { return PPM::GetLevelStars(7); }, 0},
      {"TotalStars", [] { return PPM::TotalStars(); }, 0},
      {"AvailableCredit", [] { return PPM::AvailableCredit(); }, 0},
      {"CurrentCharacter", [] { return PPM::CurrentCharacter(); }, 0},
      {"GetChracterUnlockStatus", [] { return int32_t{PPM::GetChracterUnlockStatus("Police")}; },
       0},
      {"GetMusicStatus", [] { return int32_t{PPM::GetMusicStatus()}; }, 1},
      {"GetSfxStatus", [] { return int32_t{PPM::GetSfxStatus()}; }, 1},
      {"GetRemoveAdsStatus", [] { return int32_t{PPM::GetRemoveAdsStatus()}; }, 1},
      {"StartupRewardStatus", [] { return int32_t{PPM::StartupRewardStatus()}; }, 1},
      {"GetRateUsStatus", [] { return int32_t{PPM::GetRateUsStatus()}; }, 0},
      {"GetCanShowTutorialStatus", [] { return int32_t{PPM::GetCanShowTutorialStatus()}; }, 1},
      {"AdsStatus", [] { return int32_t{PPM::AdsStatus()}; }, 1},
      {"CurrentMode", [] { return PPM::CurrentMode(); }, 0},
      {"GameProgress", [] { return PPM::GameProgress(); }, 0},
  };
  for (const Default& d : defaults) EXPECT_EQ(d.read(), d.expected) << d.what;

  // Runs after the reads above, so a getter that saved its own default would show up as a key
  // here.
  for (const char* key : {"CurrentLevel", "UnlockLevels", "Stars0", "Stars7", "TotalStars",
                          "AvailableCredit", "CurrentCharacter", "CharacterUnlockStatusPolice",
                          "MusicStatus", "SfxStatus", "RemoveAds", "StartupRewardStatus",
                          "RateUsStatus", "Tutorial", "AdsStatus", "CurrentMode", "GameProgress"}) {
    EXPECT_EQ(Stored(key), std::nullopt) << key;
  }
}

TEST_F(PlayerPrefsManagerTest, IntegersAreStoredAsIsUnderTheirKeys) {
  struct Property {
    const char* key;
    std::function<void(int32_t)> write;
    std::function<int32_t()> read;
  };
  // The lambdas choose between getter and setter, which share one overloaded name that
  // std::function could not resolve. UnlockLevels and AvailableCredit do not fit this table,
  // because both read a negative value as 0.
  const Property properties[] = {
      {"CurrentLevel", [](int32_t v) { PPM::CurrentLevel(v); }, [] { return PPM::CurrentLevel(); }},
      {"TotalStars", [](int32_t v) { PPM::TotalStars(v); }, [] { return PPM::TotalStars(); }},
      {"CurrentCharacter", [](int32_t v) { PPM::CurrentCharacter(v); },
       [] { return PPM::CurrentCharacter(); }},
      {"CurrentMode", [](int32_t v) { PPM::CurrentMode(v); }, [] { return PPM::CurrentMode(); }},
      {"GameProgress", [](int32_t v) { PPM::GameProgress(v); }, [] { return PPM::GameProgress(); }},
  };
  for (const Property& p : properties) {
    // Writing 0 after 7 must leave a stored 0, not a missing key, and the two limits must come
    // back without clamping.
    for (int32_t value : {7, 0, -3, kMax, kMin}) {
      SCOPED_TRACE(std::string(p.key) + " = " + std::to_string(value));
      p.write(value);
      EXPECT_EQ(p.read(), value);
      EXPECT_EQ(Stored(p.key), value);
    }
  }
}

TEST_F(PlayerPrefsManagerTest, FlagsUseTheirEncoding) {
  struct Flag {
    const char* key;
    bool inverted;  // stored 0 reads true
    std::function<void(bool)> write;
    std::function<bool()> read;
  };
  const Flag flags[] = {
      {"MusicStatus", true, PPM::SetMusicStatus, PPM::GetMusicStatus},
      {"SfxStatus", true, PPM::SetSfxStatus, PPM::GetSfxStatus},
      {"RemoveAds", true, PPM::SetRemoveAdsStatus, PPM::GetRemoveAdsStatus},
      {"StartupRewardStatus", true, [](bool v) { PPM::StartupRewardStatus(v); },
       [] { return PPM::StartupRewardStatus(); }},
      {"Tutorial", true, PPM::SetCanShowTutorial, PPM::GetCanShowTutorialStatus},
      {"AdsStatus", true, [](bool v) { PPM::AdsStatus(v); }, [] { return PPM::AdsStatus(); }},
      {"RateUsStatus", false, PPM::SetRateUsStatus, PPM::GetRateUsStatus},
      {"CharacterUnlockStatusPolice Bike", false,
       [](bool v) { PPM::SetChracterUnlockStatus("Police Bike", v); },
       [] { return PPM::GetChracterUnlockStatus("Police Bike"); }},
  };
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.key);
    // Ending on false after true checks that a flag can be switched off again, not only on.
    for (bool on : {false, true, false}) {
      f.write(on);
      EXPECT_EQ(f.read(), on);
      // The stored value is 1 when `on` differs from `inverted`: music on is stored as 0, music
      // off as 1, while the plain rate-us flag stores 1 for on.
      EXPECT_EQ(Stored(f.key), on == !f.inverted ? 1 : 0) << "written " << on;
    }
    // A value this game never writes: inverted flags test "== 0", plain ones "!= 0".
    for (int32_t odd : {5, -1}) {
      // Goes to the store directly, since the bool setters cannot produce such values. With 5
      // stored, music reads false because 5 is not 0, and rate-us reads true for the same reason.
      mb::PrefStore::Main().SetInt(f.key, odd);
      EXPECT_EQ(f.read(), !f.inverted) << "stored " << odd;
    }
  }
}

TEST_F(PlayerPrefsManagerTest, StarsAreKeyedByPlainDecimalLevel) {
  const struct {
    int32_t level;
    const char* key;
  } cases[] = {{0, "Stars0"}, {4, "Stars4"}, {10, "Stars10"}, {12, "Stars12"}};
  for (const auto& c : cases) {
    PPM::SetLevelStars(3, c.level);
    EXPECT_EQ(Stored(c.key), 3) << c.key;
    EXPECT_EQ(PPM::GetLevelStars(c.level), 3) << c.key;
  }
  // Value first, level second; a lower count overwrites a higher one.
  PPM::SetLevelStars(1, 4);
  EXPECT_EQ(Stored("Stars4"), 1);
  // With the arguments swapped, the call above would have put 4 under Stars1.
  EXPECT_EQ(Stored("Stars1"), std::nullopt);
  EXPECT_EQ(PPM::GetLevelStars(4), 1);
  EXPECT_EQ(Stored("Stars04"), std::nullopt);
}

TEST_F(PlayerPrefsManagerTest, IncrementUnlockLevelAddsOneUnconditionally) {
  // The key does not exist yet, so the sum starts from the default 0.
  PPM::incrementUnlockLevel();
  EXPECT_EQ(Stored("UnlockLevels"), 1);
  // No level count is known in this test, so nothing caps the value and 7 + 1 + 1 gives 9. Once a
  // count is set, increments stop at the last level, as UnlockLevelsStaysWithinTheLevelList shows.
  PPM::SetUnlockLevels(7);
  PPM::incrementUnlockLevel();
  PPM::incrementUnlockLevel();
  EXPECT_EQ(PPM::GetUnlockLevels(), 9);
  EXPECT_EQ(Stored("UnlockLevels"), 9);
}

TEST_F(PlayerPrefsManagerTest, AddCreditHasNoSignCheckAndSaturatesAtTheLimits) {
  PPM::AddCredit(500);
  EXPECT_EQ(Stored("AvailableCredit"), 500);
  PPM::AddCredit(-200);
  EXPECT_EQ(PPM::AvailableCredit(), 300);
  // 300 - 1000 is stored as -700 although a read would report 0, which is why the raw value is
  // checked here.
  PPM::AddCredit(-1000);
  EXPECT_EQ(Stored("AvailableCredit"), -700);

  PPM::AddCredit(kMax);
  // The balance is already at the limit, so plain 32-bit addition would overflow here; the sum is
  // held at kMax instead.
  PPM::AddCredit(kMax);
  EXPECT_EQ(Stored("AvailableCredit"), kMax);  // not wrapped into a debt
}

TEST_F(PlayerPrefsManagerTest, UseCreditSpendsOnlyWhatIsThere) {
  struct Case {
    int32_t balance, amount;
    bool spent;
    int32_t after;
  };
  // A negative amount passes the check and adds, so 100 - (-50) gives 150, held at kMax when the
  // sum would pass it. In the last case the balance reads as 0, which covers an amount of 0, and
  // the spend writes that 0 over kMin. A refused spend leaves the stored value as it was.
  const Case cases[] = {
      {500, 500, true, 0}, {499, 500, false, 499}, {1000, 1, true, 999},   {0, 0, true, 0},
      {0, 1, false, 0},    {100, -50, true, 150},  {kMax, -1, true, kMax}, {kMin, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.balance) + " - " + std::to_string(c.amount));
    mb::PrefStore::Main().SetInt("AvailableCredit", c.balance);
    EXPECT_EQ(PPM::UseCredit(c.amount), c.spent);
    EXPECT_EQ(PPM::AvailableCredit(), c.after);
    EXPECT_EQ(Stored("AvailableCredit"), c.after);
  }
}

// A hand-edited UnlockLevels reads as a level of the list, a +1 never wraps, and the next write
// repairs the stored value.
TEST_F(PlayerPrefsManagerTest, UnlockLevelsStaysWithinTheLevelList) {
  struct Case {
    int64_t stored;
    int32_t levels;  // level count told by the list; 0: not known
    int32_t reads, afterIncrement;
  };
  // With a known count the value is held to 0 up to count - 1: 99 of 12 reads as 11, and adding
  // one stays at 11. With count 0 only the 32-bit limit and the floor of 0 apply, so 2^31 reads as
  // kMax and kMin reads as 0.
  const Case cases[] = {
      {-5, 12, 0, 1},
      {3, 12, 3, 4},
      {11, 12, 11, 11},
      {99, 12, 11, 11},
      {int64_t(1) << 31, 12, 11, 11},
      {int64_t(1) << 31, 0, kMax, kMax},  // the 32-bit edge, and no wrap past it
      {kMin, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " of " + std::to_string(c.levels));
    PPM::SetLevelCount(c.levels);
    // The main store is closed while the value is planted and opened anew afterwards, so PPM meets
    // the value as a fresh launch would, not through a store that was already open.
    mb::PrefStore::SetMain(nullptr);
    RawSet("UnlockLevels", c.stored);
    mb::PrefStore::SetMain(mb::PrefStore::Open(path_));
    EXPECT_EQ(PPM::GetUnlockLevels(), c.reads);
    PPM::incrementUnlockLevel();
    EXPECT_EQ(PPM::GetUnlockLevels(), c.afterIncrement);
    EXPECT_EQ(Stored("UnlockLevels"), c.afterIncrement) << "repaired by the write";
    // A skip without a new current level must not lower the unlocked level. The check is "at
    // least" because a value already at its cap cannot rise.
    PPM::SkipLevel(std::nullopt);
    EXPECT_GE(PPM::GetUnlockLevels(), c.afterIncrement);
  }
  PPM::SetLevelCount(12);
  PPM::SetUnlockLevels(-5);
  EXPECT_EQ(Stored("UnlockLevels"), 0);
  // The setter clamps before it writes, so the file itself holds 11, not 40.
  PPM::SetUnlockLevels(40);
  EXPECT_EQ(Stored("UnlockLevels"), 11);
  PPM::SetLevelCount(0);
}

TEST_F(PlayerPrefsManagerTest, ANegativeBalanceReadsAsZeroWithAWarning) {
  mb::PrefStore::Main().SetInt("AvailableCredit", -250);
  mb::LogCapture log;
  // Read twice on purpose: the count below shows that the second read does not warn again.
  EXPECT_EQ(PPM::AvailableCredit(), 0);
  EXPECT_EQ(PPM::AvailableCredit(), 0);
  EXPECT_EQ(log.Count(mb::LogLevel::Warn), 1);
  EXPECT_TRUE(log.Contains(mb::LogLevel::Warn, "-250 is negative; reading it as 0"));
  EXPECT_FALSE(PPM::UseCredit(1));
  PPM::AddCredit(100);
  EXPECT_EQ(Stored("AvailableCredit"), 100) << "a new sum starts from 0, not from the debt";
}

// What belongs together is stored together; each operation writes exactly its values.
TEST_F(PlayerPrefsManagerTest, PurchasesClearsSkipsAndTheRewardWriteTheirValues) {
  mb::PrefStore::Main().SetInt("AvailableCredit", 800);
  // 800 does not cover 900, so neither half of the purchase may be written: the character key
  // stays absent and the balance whole.
  EXPECT_FALSE(PPM::UseCreditToUnlockCharacter(900, "Racer"));
  EXPECT_EQ(Stored("CharacterUnlockStatusRacer"), std::nullopt);
  EXPECT_EQ(Stored("AvailableCredit"), 800);
  EXPECT_TRUE(PPM::UseCreditToUnlockCharacter(800, "Racer"));
  EXPECT_EQ(Stored("CharacterUnlockStatusRacer"), 1);
  EXPECT_EQ(Stored("AvailableCredit"), 0);

  PPM::SetLevelCount(12);
  // The values are the new unlocked level, the credit to add, the pair of stars and level, and the
  // new star total. Credit is a sum on top of the balance, 0 + 400 here, while the others replace
  // what is stored.
  PPM::RecordLevelClear({3, 400, std::make_pair(2, 2), 7});
  EXPECT_EQ(Stored("UnlockLevels"), 3);
  EXPECT_EQ(Stored("AvailableCredit"), 400);
  EXPECT_EQ(Stored("Stars2"), 2);
  EXPECT_EQ(Stored("TotalStars"), 7);
  // An empty optional leaves its key alone: this run only lifts the credit from 400 to 500, and
  // the next one changes only the stars. Its pair (3, 5) ends up as Stars5 = 3, which fixes the
  // order as stars first, level second.
  PPM::RecordLevelClear({std::nullopt, 100, std::nullopt, std::nullopt});         // a bonus run
  PPM::RecordLevelClear({std::nullopt, std::nullopt, std::make_pair(3, 5), 10});  // stars alone
  EXPECT_EQ(Stored("Stars5"), 3);
  EXPECT_EQ(Stored("TotalStars"), 10);
  PPM::TotalStars(7);
  EXPECT_EQ(Stored("UnlockLevels"), 3);
  EXPECT_EQ(Stored("AvailableCredit"), 500);
  EXPECT_EQ(Stored("TotalStars"), 7);

  PPM::CurrentLevel(3);
  // A skip unlocks one more level, 3 to 4, and moves the current level to the one given, also 4
  // here.
  PPM::SkipLevel(4);
  EXPECT_EQ(Stored("UnlockLevels"), 4);
  EXPECT_EQ(Stored("CurrentLevel"), 4);

  // Adds 2000 to the 500 left from the clears and, in the same operation, marks the reward as
  // taken, so its status reads false.
  PPM::ClaimStartupReward(2000);
  EXPECT_EQ(Stored("AvailableCredit"), 2500);
  EXPECT_FALSE(PPM::StartupRewardStatus());
  PPM::SetLevelCount(0);
}

TEST_F(PlayerPrefsManagerTest, RefusedPurchaseOnAFreshInstallWritesNothing) {
  // The missing balance counts as 0 and cannot cover 1; the refusal must not leave a stored 0
  // behind.
  EXPECT_FALSE(PPM::UseCredit(1));
  EXPECT_EQ(Stored("AvailableCredit"), std::nullopt);
}

TEST_F(PlayerPrefsManagerTest, BikeNamesAreUsedExactlyInTheirKeys) {
  // Trailing spaces, both kinds of quote, SQL text and non-ASCII letters must all reach the key
  // unchanged, so trimming a name or pasting it unescaped into a statement would fail here.
  const std::vector<std::string> names = {
      "Bike", "Bike  ", "O'Neil's \"Rocket\"", "'); DROP TABLE prefs; --", "Мотоцикл 🏍",
  };
  for (const std::string& name : names) {
    PPM::SetChracterUnlockStatus(name, true);
    EXPECT_EQ(Stored("CharacterUnlockStatus" + name), 1) << name;
  }
  // A second pass once every name is written, so a name that overwrote another's key or damaged
  // the table would show.
  for (const std::string& name : names) EXPECT_TRUE(PPM::GetChracterUnlockStatus(name)) << name;

  PPM::SetChracterUnlockStatus("Bike  ", false);
  EXPECT_EQ(Stored("CharacterUnlockStatusBike  "), 0);
  EXPECT_FALSE(PPM::GetChracterUnlockStatus("Bike  "));
  EXPECT_TRUE(PPM::GetChracterUnlockStatus("Bike"));
  // One trailing space matches neither "Bike" nor the two-space name, so this key was never
  // written and reads as locked.
  EXPECT_FALSE(PPM::GetChracterUnlockStatus("Bike "));
  EXPECT_EQ(Stored("CharacterUnlockStatus Bike"), std::nullopt);
}

}  // namespace

#include "state/player_prefs_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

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
    fs::remove_all(dir_);
    path_ = dir_ + "/prefs.sqlite";
    auto store = mb::PrefStore::Open(path_);
    ASSERT_NE(store, nullptr);
    mb::PrefStore::SetMain(std::move(store));
  }
  void TearDown() override {
    mb::PrefStore::SetMain(nullptr);
    fs::remove_all(dir_);
  }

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
  const Property properties[] = {
      {"CurrentLevel", [](int32_t v) { PPM::CurrentLevel(v); }, [] { return PPM::CurrentLevel(); }},
      {"UnlockLevels", [](int32_t v) { PPM::SetUnlockLevels(v); },
       [] { return PPM::GetUnlockLevels(); }},
      {"TotalStars", [](int32_t v) { PPM::TotalStars(v); }, [] { return PPM::TotalStars(); }},
      {"CurrentCharacter", [](int32_t v) { PPM::CurrentCharacter(v); },
       [] { return PPM::CurrentCharacter(); }},
      {"CurrentMode", [](int32_t v) { PPM::CurrentMode(v); }, [] { return PPM::CurrentMode(); }},
      {"GameProgress", [](int32_t v) { PPM::GameProgress(v); }, [] { return PPM::GameProgress(); }},
  };
  for (const Property& p : properties) {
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
    for (bool on : {false, true, false}) {
      f.write(on);
      EXPECT_EQ(f.read(), on);
      EXPECT_EQ(Stored(f.key), on == !f.inverted ? 1 : 0) << "written " << on;
    }
    // A value this game never writes: inverted flags test "== 0", plain ones "!= 0".
    for (int32_t odd : {5, -1}) {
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
  EXPECT_EQ(Stored("Stars1"), std::nullopt);
  EXPECT_EQ(PPM::GetLevelStars(4), 1);
  EXPECT_EQ(Stored("Stars04"), std::nullopt);
}

TEST_F(PlayerPrefsManagerTest, IncrementUnlockLevelAddsOneUnconditionally) {
  PPM::incrementUnlockLevel();
  EXPECT_EQ(Stored("UnlockLevels"), 1);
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
  PPM::AddCredit(-1000);
  EXPECT_EQ(Stored("AvailableCredit"), -700);

  PPM::AddCredit(kMax);
  PPM::AddCredit(kMax);
  EXPECT_EQ(Stored("AvailableCredit"), kMax);  // not wrapped into a debt
}

TEST_F(PlayerPrefsManagerTest, UseCreditSpendsOnlyWhatIsThere) {
  struct Case {
    int32_t balance, amount;
    bool spent;
    int32_t after;
  };
  const Case cases[] = {
      {500, 500, true, 0}, {499, 500, false, 499}, {1000, 1, true, 999},   {0, 0, true, 0},
      {0, 1, false, 0},    {100, -50, true, 150},  {kMax, -1, true, kMax}, {kMin, 0, false, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.balance) + " - " + std::to_string(c.amount));
    mb::PrefStore::Main().SetInt("AvailableCredit", c.balance);
    EXPECT_EQ(PPM::UseCredit(c.amount), c.spent);
    EXPECT_EQ(PPM::AvailableCredit(), c.after);
    EXPECT_EQ(Stored("AvailableCredit"), c.after);
  }
}

TEST_F(PlayerPrefsManagerTest, RefusedPurchaseOnAFreshInstallWritesNothing) {
  EXPECT_FALSE(PPM::UseCredit(1));
  EXPECT_EQ(Stored("AvailableCredit"), std::nullopt);
}

TEST_F(PlayerPrefsManagerTest, BikeNamesAreUsedExactlyInTheirKeys) {
  const std::vector<std::string> names = {
      "Bike", "Bike  ", "O'Neil's \"Rocket\"", "'); DROP TABLE prefs; --", "Мотоцикл 🏍",
  };
  for (const std::string& name : names) {
    PPM::SetChracterUnlockStatus(name, true);
    EXPECT_EQ(Stored("CharacterUnlockStatus" + name), 1) << name;
  }
  for (const std::string& name : names) EXPECT_TRUE(PPM::GetChracterUnlockStatus(name)) << name;

  PPM::SetChracterUnlockStatus("Bike  ", false);
  EXPECT_EQ(Stored("CharacterUnlockStatusBike  "), 0);
  EXPECT_FALSE(PPM::GetChracterUnlockStatus("Bike  "));
  EXPECT_TRUE(PPM::GetChracterUnlockStatus("Bike"));
  EXPECT_FALSE(PPM::GetChracterUnlockStatus("Bike "));
  EXPECT_EQ(Stored("CharacterUnlockStatus Bike"), std::nullopt);
}

}  // namespace

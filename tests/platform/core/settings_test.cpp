#include "platform/core/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/paths.h"

namespace mb {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::Clear();
    dir_ = ::testing::TempDir() + "mb_settings_test_" + std::to_string(::getpid());
    ASSERT_TRUE(Paths::MakeDirs(dir_));
  }
  void TearDown() override {
    Settings::Clear();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    EXPECT_TRUE(Paths::WriteText(path, text));
    return path;
  }

  std::string dir_;
};

TEST_F(SettingsTest, ValuesAreKeptAsText) {
  std::string path = Write("values.json", R"({
    "Name": "rider",
    "Count": 42,
    "Negative": -3,
    "Ratio": 0.5,
    "On": true,
    "Off": false,
    "Empty": ""
  })");
  ASSERT_EQ(Settings::LoadFile(path), "");
  EXPECT_EQ(Settings::Get("Name"), "rider");
  EXPECT_EQ(Settings::Get("Count"), "42");
  EXPECT_EQ(Settings::Get("Negative"), "-3");
  EXPECT_EQ(Settings::Get("Ratio"), "0.5");
  EXPECT_EQ(Settings::Get("On"), "true");
  EXPECT_EQ(Settings::Get("Off"), "false");
  EXPECT_TRUE(Settings::Has("Empty"));
  EXPECT_EQ(Settings::Get("Empty", "fallback"), "");
  EXPECT_EQ(Settings::GetInt("Count"), 42);
  EXPECT_FLOAT_EQ(Settings::GetFloat("Ratio"), 0.5f);
  EXPECT_TRUE(Settings::GetBool("On"));
  EXPECT_FALSE(Settings::GetBool("Off", true));
  EXPECT_EQ(Settings::All().size(), 7u);
}

TEST_F(SettingsTest, Layering) {
  std::string base = Write("base.json", R"({"Server": "base.example", "Port": 80, "Keep": "yes"})");
  std::string user = Write("user.json", R"({"Port": 8080, "UserOnly": "u"})");
  ASSERT_EQ(Settings::LoadFile(base), "");
  ASSERT_EQ(Settings::MergeFile(user, false), "");
  EXPECT_EQ(Settings::Get("Server"), "base.example");  // kept from the base
  EXPECT_EQ(Settings::GetInt("Port"), 8080);           // user file wins
  EXPECT_EQ(Settings::Get("UserOnly"), "u");
  Settings::Set("Server", "flag.example");  // --set wins over both
  EXPECT_EQ(Settings::Get("Server"), "flag.example");
  EXPECT_TRUE(Settings::GetBool("Keep"));

  // A missing optional file changes nothing; a missing required one is an error.
  EXPECT_EQ(Settings::MergeFile(dir_ + "/absent.json", true), "");
  EXPECT_EQ(Settings::Get("Server"), "flag.example");
  std::string error = Settings::MergeFile(dir_ + "/absent.json", false);
  EXPECT_EQ(error.rfind("settings: " + dir_ + "/absent.json: ", 0), 0u) << error;

  // LoadFile replaces every value.
  ASSERT_EQ(Settings::LoadFile(user), "");
  EXPECT_FALSE(Settings::Has("Server"));
  EXPECT_FALSE(Settings::Has("Keep"));
  EXPECT_EQ(Settings::Get("Port"), "8080");
  EXPECT_EQ(Settings::All().size(), 2u);
}

TEST_F(SettingsTest, MalformedFileGivesOneLineErrorAndKeepsValues) {
  Settings::Set("Existing", "value");
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"truncated.json", "{\"A\": 1,\n\"B\": "},
      {"garbage.json", "not json at all"},
      {"array.json", "[1, 2, 3]"},
      {"nested.json", "{\"A\": {\"B\": 1}}"},
      {"null.json", "{\"A\": null}"},
      {"empty.json", ""},
  };
  for (const Case& c : cases) {
    std::string path = Write(c.name, c.text);
    for (bool merge : {false, true}) {
      std::string error = merge ? Settings::MergeFile(path, true) : Settings::LoadFile(path);
      EXPECT_FALSE(error.empty()) << c.name;
      EXPECT_EQ(error.rfind("settings: " + path + ": ", 0), 0u) << error;
      EXPECT_GT(error.size(), ("settings: " + path + ": ").size()) << c.name;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
      EXPECT_EQ(Settings::Get("Existing"), "value") << c.name;
      EXPECT_FALSE(Settings::Has("A")) << c.name;
    }
  }
  EXPECT_EQ(Settings::All().size(), 1u);
}

TEST_F(SettingsTest, GetBoolTable) {
  struct Row {
    const char* text;
    bool fallback;
    bool expected;
  };
  const Row rows[] = {
      {"true", false, true}, {"false", true, false},  {"1", false, true},
      {"0", true, false},    {"yes", false, true},    {"no", true, false},
      {"TRUE", false, true}, {" Yes ", false, true},  {"No", true, false},
      {"maybe", true, true}, {"maybe", false, false}, {"", true, true},
      {"2", false, false},
  };
  for (const Row& r : rows) {
    Settings::Set("B", r.text);
    EXPECT_EQ(Settings::GetBool("B", r.fallback), r.expected)
        << "'" << r.text << "' fallback " << r.fallback;
  }
  EXPECT_TRUE(Settings::GetBool("Missing", true));
  EXPECT_FALSE(Settings::GetBool("Missing"));
}

TEST_F(SettingsTest, GetIntAndFloatFallBackOnMalformedValues) {
  struct IntRow {
    const char* text;
    int expected;
  };
  const IntRow ints[] = {
      {"42", 42}, {"-7", -7},  {" 12 ", 12}, {"+5", 5},           {"12abc", -1},
      {"", -1},   {"1.5", -1}, {"abc", -1},  {"99999999999", -1}, {"2147483647", 2147483647}};
  for (const IntRow& r : ints) {
    Settings::Set("I", r.text);
    EXPECT_EQ(Settings::GetInt("I", -1), r.expected) << "'" << r.text << "'";
  }
  EXPECT_EQ(Settings::GetInt("Missing", 9), 9);

  struct FloatRow {
    const char* text;
    float expected;
  };
  const FloatRow floats[] = {{"0.25", 0.25f}, {"-3", -3.0f},   {"1e2", 100.0f}, {" 2.5 ", 2.5f},
                             {"abc", -1.0f},  {"1.5x", -1.0f}, {"", -1.0f},     {"1e999", -1.0f}};
  for (const FloatRow& r : floats) {
    Settings::Set("F", r.text);
    EXPECT_FLOAT_EQ(Settings::GetFloat("F", -1.0f), r.expected) << "'" << r.text << "'";
  }
  EXPECT_FLOAT_EQ(Settings::GetFloat("Missing", 1.5f), 1.5f);
}

TEST_F(SettingsTest, FindHasGet) {
  EXPECT_FALSE(Settings::Find("X").has_value());
  EXPECT_FALSE(Settings::Has("X"));
  EXPECT_EQ(Settings::Get("X", "fb"), "fb");
  EXPECT_EQ(Settings::Get("X"), "");
  Settings::Set("X", "1");
  EXPECT_EQ(Settings::Find("X"), std::optional<std::string>("1"));
  Settings::Set("X", "2");
  EXPECT_EQ(Settings::Get("X"), "2");
  Settings::Clear();
  EXPECT_TRUE(Settings::All().empty());
}

TEST_F(SettingsTest, CurrentPlatform) {
  EXPECT_EQ(CurrentPlatform(), RuntimePlatform::Desktop);
  Settings::Set("Platform", "phone");
  EXPECT_EQ(CurrentPlatform(), RuntimePlatform::Phone);
  Settings::Set("Platform", "desktop");
  EXPECT_EQ(CurrentPlatform(), RuntimePlatform::Desktop);
  Settings::Set("Platform", "console");
  EXPECT_EQ(CurrentPlatform(), RuntimePlatform::Desktop);
}

}  // namespace
}  // namespace mb

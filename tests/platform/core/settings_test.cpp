/*
 * Exercises the process-wide settings store: text values loaded from JSON files or set by code,
 * then read back through typed getters with fallbacks or through declarations with defaults. The
 * fixture declares a small set of settings, empties the store around each test and supplies a
 * scratch folder for the JSON files. Two ways in are contrasted throughout: Set stores whatever it
 * is given, while SetChecked and MergeFile refuse unknown names and unusable values. LoadFile
 * replaces the whole store and makes its names acceptable to later merges, so a base file has to
 * be loaded before a user file that sets undeclared names.
 */
#include "platform/core/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/paths.h"

namespace mb {
namespace {

// The core knows no setting by name: the tests declare some of each kind, as subsystems do.
const SettingDecl kTestMsaa{"MSAA", SettingKind::Int, "4", 0, 16};
// A Bool needs no bounds, so the minimum and maximum are left out.
const SettingDecl kTestMeshLod{"MeshLod", SettingKind::Bool, "true"};
const SettingDecl kTestLatency{"VideoAdsLatencySeconds", SettingKind::Float, "1.5", 0, 60};
// The two zeros only fill the bounds' places so that the list of accepted words can follow.
const SettingDecl kTestAntiAliasing{"AntiAliasing",         SettingKind::Choice, "auto", 0, 0,
                                    "auto, msaa, fxaa, off"};
// Built from the constants above, which must stay defined first: objects at namespace scope in one
// file are initialized from top to bottom. The upper bound 16 << 20 is 16777216, the number the
// range error is expected to print.
const std::vector<SettingDecl> kTestDeclarations = {
    kTestMsaa,
    kTestMeshLod,
    kTestLatency,
    kTestAntiAliasing,
    {"PackageName", SettingKind::Text},
    {"Platform", SettingKind::Choice, "desktop", 0, 0, "desktop, phone"},
    {"PromotionFeedMaxBytes", SettingKind::Int, "262144", 1, 16 << 20},
    {"VideoAdsFill", SettingKind::Rate, "always"},
};

// The store is static and outlives a test, so it is cleared both before and after; otherwise a
// value set in one test would show up in the next one's counts and defaults.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Declarations survive Clear, so declaring first and clearing second leaves the declared names
    // known and no values set.
    Settings::Declare(kTestDeclarations);
    Settings::Clear();
    // The process id keeps test programs running at the same time out of each other's files. Tests
    // within one process reuse the name, which works because TearDown removes the folder.
    dir_ = ::testing::TempDir() + "mb_settings_test_" + std::to_string(::getpid());
    ASSERT_TRUE(Paths::MakeDirs(dir_));
  }
  void TearDown() override {
    Settings::Clear();
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing out of
    // TearDown.
    std::filesystem::remove_all(dir_, ec);
  }

  // Returns the full path, which the callers also need to build the expected error prefix. The
  // check is EXPECT because the ASSERT macros return without a value and so cannot be used in a
  // function that returns a string.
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
  // A present but empty value counts as set, so the fallback is not used.
  EXPECT_EQ(Settings::Get("Empty", "fallback"), "");
  EXPECT_EQ(Settings::GetInt("Count"), 42);
  EXPECT_FLOAT_EQ(Settings::GetFloat("Ratio"), 0.5f);
  EXPECT_TRUE(Settings::GetBool("On"));
  // The fallback is the opposite of the stored value, so getting it back by mistake would fail
  // here.
  EXPECT_FALSE(Settings::GetBool("Off", true));
  // Seven entries in the file, seven in the store: the declared settings do not appear until they
  // are given a value.
  EXPECT_EQ(Settings::All().size(), 7u);
}

TEST_F(SettingsTest, Layering) {
  // The base file declares the names the others may set.
  std::string base = Write("base.json", R"({"Server": "base.example", "Port": 80, "Keep": "yes",
                                           "UserOnly": ""})");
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
  // Searching backwards from position 0 can only match at the start, so this is a prefix test; the
  // reason after the prefix is left open.
  EXPECT_EQ(error.rfind("settings: " + dir_ + "/absent.json: ", 0), 0u) << error;

  // LoadFile replaces every value.
  ASSERT_EQ(Settings::LoadFile(user), "");
  EXPECT_FALSE(Settings::Has("Server"));
  EXPECT_FALSE(Settings::Has("Keep"));
  EXPECT_EQ(Settings::Get("Port"), "8080");
  // Port and UserOnly remain. The value given by Set is dropped along with those of the base file.
  EXPECT_EQ(Settings::All().size(), 2u);
}

TEST_F(SettingsTest, MalformedFileGivesOneLineErrorAndKeepsValues) {
  Settings::Set("Existing", "value");
  struct Case {
    const char* name;
    const char* text;
  };
  // In the truncated text A is complete before the error, so a loader that stored entries while
  // parsing would leave A behind. The line break in it also tests that the message stays on one
  // line.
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
      // The true marks the file as optional, which excuses only its absence: a file that exists
      // but is empty or malformed is still an error.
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

// Names the program does not know and values it would not use are errors that say what is
// accepted, both for --set (SetChecked) and in a user settings file; nothing changes on one.
TEST_F(SettingsTest, UnknownNamesAndBadValuesAreErrorsNamingTheValidRange) {
  // Custom is not among the declarations; loading it from the base file is what makes it an
  // accepted name below.
  ASSERT_EQ(Settings::LoadFile(Write("base.json", R"({"PackageName": "p", "Custom": "c"})")), "");
  struct Case {
    const char* name;
    const char* value;
    const char* error;  // empty: accepted
  };
  // Errors are matched as substrings, so a row may give only the telling part. 1e39 is a valid
  // double but exceeds the largest float, about 3.4e38, and 99999999999 does not fit a 32-bit int.
  const Case cases[] = {
      {"MSAA", "4", ""},
      {"MSAA", "abc", "MSAA must be an integer 0 ... 16 (got 'abc')"},
      {"MSAA", "17", "MSAA must be an integer 0 ... 16"},
      {"VideoAdsLatencySeconds", "-1", "VideoAdsLatencySeconds must be a number 0 ... 60"},
      {"VideoAdsLatencySeconds", "1e39", "must be a number 0 ... 60"},
      {"VideoAdsLatencySeconds", "nan", "must be a number 0 ... 60"},
      {"VideoAdsLatencySeconds", "2.5", ""},
      {"PromotionFeedMaxBytes", "99999999999", "must be an integer 1 ... 16777216"},
      {"MeshLod", "maybe", "MeshLod must be true or false"},
      {"MeshLod", "no", ""},
      {"AntiAliasing", "smaa", "AntiAliasing must be one of auto, msaa, fxaa, off"},
      {"AntiAliasing", "fxaa", ""},
      {"VideoAdsFill", "0.5", ""},
      {"VideoAdsFill", "2", "must be always, never or a fill rate 0 ... 1"},
      {"Custom", "anything", ""},  // declared by the base file
      {"Msaa", "4", "'Msaa' is not a setting of this game; did you mean 'MSAA'?"},
      {"NoSuchThing", "1", "'NoSuchThing' is not a setting of this game"},
      {"Bad\nName", "1", "'Bad\\nName' is not a setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    // Set does no checking, so even an unknown name gets a value here. That does not make the name
    // known: SetChecked must still refuse it and leave "before" in place.
    Settings::Set(c.name, "before");
    const std::string error = Settings::SetChecked(c.name, c.value);
    if (*c.error == '\0') {
      EXPECT_EQ(error, "");
      EXPECT_EQ(Settings::Get(c.name), c.value);
      continue;
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(Settings::Get(c.name), "before");

    // The same value in a user settings file rejects the file whole.
    Settings::Set("PackageName", "p");
    // The JSON object writes its keys in sorted order, so PackageName comes before the VideoAds
    // names and PromotionFeedMaxBytes. A merge that applied entries one by one would already have
    // stored "user" when it met the bad one.
    nlohmann::json file = {{"PackageName", "user"}, {c.name, c.value}};
    const std::string path = Write("user.json", file.dump());
    const std::string fileError = Settings::MergeFile(path, false);
    EXPECT_EQ(fileError.rfind("settings: " + path + ": ", 0), 0u) << fileError;
    EXPECT_NE(fileError.find(c.error), std::string::npos) << fileError;
    EXPECT_EQ(Settings::Get("PackageName"), "p");
  }
  // A number in the file past the float range is refused, not read as infinity.
  const std::string path = Write("huge.json", R"({"VideoAdsLatencySeconds": 1e39})");
  EXPECT_NE(Settings::MergeFile(path, false).find("must be a number 0 ... 60"), std::string::npos);
  const std::string past = Write("past.json", R"({"VideoAdsLatencySeconds": 1e400})");
  // 1e400 is too large even for a double, so the refusal may come from parsing; only the prefix is
  // checked, not the range message.
  EXPECT_EQ(Settings::MergeFile(past, false).rfind("settings: " + past + ": ", 0), 0u);
}

// A declared setting reads its value, or the declaration's default when it is unset or
// malformed: the default is written once, where the subsystem declares it.
TEST_F(SettingsTest, DeclaredSettingsReadTheirDefaultWhenUnsetOrMalformed) {
  EXPECT_EQ(Settings::Int(kTestMsaa), 4);
  EXPECT_TRUE(Settings::Bool(kTestMeshLod));
  EXPECT_FLOAT_EQ(Settings::Float(kTestLatency), 1.5f);
  EXPECT_EQ(Settings::Text(kTestAntiAliasing), "auto");
  Settings::Set("MSAA", "8");
  Settings::Set("MeshLod", "no");
  Settings::Set("VideoAdsLatencySeconds", "0.25");
  Settings::Set("AntiAliasing", "fxaa");
  EXPECT_EQ(Settings::Int(kTestMsaa), 8);
  EXPECT_FALSE(Settings::Bool(kTestMeshLod));
  EXPECT_FLOAT_EQ(Settings::Float(kTestLatency), 0.25f);
  EXPECT_EQ(Settings::Text(kTestAntiAliasing), "fxaa");
  Settings::Set("MSAA", "many");
  Settings::Set("MeshLod", "perhaps");
  // The result is the declared default 4, not the 8 that was stored before: a malformed value does
  // not bring back the last good one.
  EXPECT_EQ(Settings::Int(kTestMsaa), 4);
  EXPECT_TRUE(Settings::Bool(kTestMeshLod));
  // Clear drops values, not what the program declared.
  Settings::Clear();
  ASSERT_NE(Settings::Declaration("MSAA"), nullptr);
  EXPECT_EQ(Settings::Check("MSAA", "17"), "MSAA must be an integer 0 ... 16 (got '17')");
}

TEST_F(SettingsTest, GetBoolTable) {
  struct Row {
    const char* text;
    bool fallback;
    bool expected;
  };
  // Case and surrounding spaces are ignored. Recognized words are paired with the opposite
  // fallback, so the word itself must decide the result; "maybe" runs with both fallbacks to show
  // that it follows them. "2" is not taken as true for being nonzero.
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
  // The whole text must be one integer apart from surrounding spaces: "12abc" gives the fallback
  // -1, not 12. 2147483647 is the largest int and is read, while 99999999999 falls back instead of
  // being clamped or wrapped.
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
  // "1e999" overflows and yields the fallback, not infinity.
  const FloatRow floats[] = {{"0.25", 0.25f}, {"-3", -3.0f},   {"1e2", 100.0f}, {" 2.5 ", 2.5f},
                             {"abc", -1.0f},  {"1.5x", -1.0f}, {"", -1.0f},     {"1e999", -1.0f}};
  for (const FloatRow& r : floats) {
    Settings::Set("F", r.text);
    EXPECT_FLOAT_EQ(Settings::GetFloat("F", -1.0f), r.expected) << "'" << r.text << "'";
  }
  EXPECT_FLOAT_EQ(Settings::GetFloat("Missing", 1.5f), 1.5f);
}

TEST_F(SettingsTest, FindHasGet) {
  // Find tells an unset name from an empty value, which Get without a fallback cannot: it returns
  // "" for both.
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
  // "console" is not among the declared choices but gets in through the unchecked Set; it reads as
  // Desktop, the same as when nothing is set.
  Settings::Set("Platform", "console");
  EXPECT_EQ(CurrentPlatform(), RuntimePlatform::Desktop);
}

}  // namespace
}  // namespace mb

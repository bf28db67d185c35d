// The one list of levels: the shipped file, the tables made from it when no level-selection
// screen has made them, and refusal of malformed lists.
#include "game/level_list.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/loop/resources.h"
#include "state/constants.h"

namespace {

// Checks the list as it ships, so a bad edit to the data fails here rather than when a level is
// opened. The reset comes before Get so that the list examined does not depend on an earlier test.
TEST(LevelListTest, ShippedListNamesLoadableTemplatesAndWholeSecondLimits) {
  LevelList::ResetForTests();
  const LevelList& list = LevelList::Get();
  ASSERT_GE(list.levels.size(), 2u);
  ASSERT_GE(list.bonus.size(), 3u) << "a bonus run picks among the first three";
  for (const auto* entries : {&list.levels, &list.bonus}) {
    for (const LevelEntry& e : *entries) {
      // A templatePath carries neither the folder nor the extension: "l/a" is looked up as
      // "templates/l/a.json".
      EXPECT_TRUE(mb::Paths::Exists(mb::Paths::Asset("templates/" + e.templatePath + ".json")))
          << e.templatePath;
      EXPECT_FALSE(e.title.empty()) << e.templatePath;
    }
  }
  // Only levels are checked, since a bonus entry with a timeLimit is refused by the parser. The
  // bound is stricter than the parser's, which turns down 0: a level of 1 s would end in the first
  // frame in which game time passes.
  for (const LevelEntry& e : list.levels) EXPECT_GT(e.timeLimit, 1) << e.templatePath;
}

TEST(LevelListTest, TablesAreMadeFromTheListOnlyWhenAbsent) {
  LevelList::ResetForTests();
  Constants::ResetForTests();
  LevelList::EnsureLevelTables();
  const LevelList& list = LevelList::Get();
  // Both tables must hold a value before they are dereferenced below, so a failure here has to
  // stop the test.
  ASSERT_TRUE(Constants::timePerLevel && Constants::starsPerLevel);
  ASSERT_EQ(Constants::timePerLevel->size(), list.levels.size());
  for (size_t i = 0; i < list.levels.size(); ++i) {
    EXPECT_EQ((*Constants::timePerLevel)[i], list.levels[i].timeLimit);
    EXPECT_EQ((*Constants::starsPerLevel)[i], 0);
  }
  // A level-selection screen's tables (and the stars they hold) stay.
  Constants::timePerLevel = std::vector<int32_t>{7};
  // One entry each is enough to show a rebuild: the shipped list has at least two levels, so
  // tables made from it would differ in length as well as in value.
  Constants::starsPerLevel = std::vector<int32_t>{3};
  LevelList::EnsureLevelTables();
  EXPECT_EQ(*Constants::timePerLevel, std::vector<int32_t>{7});
  EXPECT_EQ(*Constants::starsPerLevel, std::vector<int32_t>{3});
  Constants::ResetForTests();
}

// An error reads as file name, path to the entry with a zero-based index, then the reason. Each
// text has one fault, so the expected message does not depend on which check runs first.
TEST(LevelListTest, MalformedListsAreRefusedWithTheEntryNamed) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"[1, 2]", "f.json: not a JSON object"},
      {R"({"bonus": []})", "f.json: /levels: expected an array"},
      {R"({"levels": [], "bonus": {}})", "f.json: /bonus: expected an array"},
      {R"({"levels": [{"title": "A", "timeLimit": 5}], "bonus": []})",
       "f.json: /levels/0/template: expected a template path"},
      {R"({"levels": [{"template": "l/a", "title": "A", "timeLimit": 2.5}], "bonus": []})",
       "f.json: /levels/0/timeLimit: expected whole seconds"},
      {R"({"levels": [{"template": "l/a", "title": "A", "timeLimit": 0}], "bonus": []})",
       "f.json: /levels/0/timeLimit: expected whole seconds"},
      {R"({"levels": [{"template": "l/a", "timeLimit": 9}], "bonus": []})",
       "f.json: /levels/0/title: expected a text"},
      {R"({"levels": [], "bonus": [{"template": "b", "title": "B", "timeLimit": 9}]})",
       "f.json: /bonus/0/timeLimit: unknown field"},
      {R"({"levels": [{"template": "l/a", "title": "A", "timeLimit": 9, "about": 3}], "bonus": []})",
       "f.json: /levels/0/about: expected a text"},
  };
  // Counting from 0 to 100 inclusive gives 101 entries, one above the limit. The first gets no
  // comma before it.
  std::string many;
  for (int i = 0; i <= 100; ++i) {
    many += std::string(i ? ", " : "") + R"({"template": "l/a", "title": "A", "timeLimit": 9})";
  }
  const std::string tooMany = R"({"levels": [)" + many + R"(], "bonus": []})";
  const std::string tooManyBonus = R"({"levels": [], "bonus": [)" + many + "]}";
  // Case keeps bare pointers, so the two strings must be named variables that outlive the loop
  // below.
  const Case more[] = {{tooMany.c_str(), "f.json: /levels: 101 entries, at most 100"},
                       {tooManyBonus.c_str(), "f.json: /bonus: 101 entries, at most 100"}};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(more), std::end(more));
  for (const Case& c : all) {
    LevelList out;
    // An entry put in beforehand shows that a refused parse neither clears the output nor appends
    // to it.
    out.levels.push_back({"kept", 1, "kept", ""});
    std::string error;
    EXPECT_FALSE(LevelList::Parse(c.text, "f.json", out, error)) << c.text;
    // Finding the text at position 0 means the error starts with it; more detail may follow.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(out.levels.size(), 1u) << "a refused list changes nothing";
  }
  LevelList ok;
  std::string error;
  EXPECT_TRUE(LevelList::Parse(
      R"({"levels": [{"template": "l/a", "title": "A", "timeLimit": 90}],
          "bonus": [{"template": "b", "title": "B", "about": "coins"}]})",
      "f.json", ok, error))
      << error;
  ASSERT_EQ(ok.levels.size(), 1u);
  EXPECT_EQ(ok.levels[0].timeLimit, 90);
  EXPECT_EQ(ok.bonus[0].templatePath, "b");
  EXPECT_EQ(ok.bonus[0].about, "coins");
  EXPECT_EQ(ok.levels[0].about, "") << "the line about a level may be left out";
}

}  // namespace

/*
 * Parses small JSON texts into Games, whose Reflect functions bind JSON names to members, and
 * checks both outcomes of FromJson. Success fills the bound fields; failure returns false, keeps
 * the existing item count and leaves a one-line message in error.
 */
#include "platform/net/json_utility.h"

#include <gtest/gtest.h>

#include <vector>

namespace mb {
namespace {

struct Game {
  std::string PackageName;
  std::string Link;
  int Rank = -1;
  static void Reflect(Reflector& r) {
    r.Field("PackageName", &Game::PackageName);
    r.Field("Link", &Game::Link);
    r.Field("Rank", &Game::Rank);
  }
};

struct Games {
  std::vector<Game> Items;
  static void Reflect(Reflector& r) { r.Field("Items", &Games::Items); }
};

TEST(JsonUtilityTest, FillsFieldsByNameAndSkipsUnknownMembers) {
  Games g;
  std::string error;
  ASSERT_TRUE(JsonUtility::FromJson(
      R"({"Items": [{"PackageName": "a.b", "Link": "http://x/a.png", "Stars": 5},
                    {"Link": "http://x/c.png", "extra": {"deep": [1, 2]}}], "version": 3})",
      g, error))
      << error;
  ASSERT_EQ(g.Items.size(), 2u);
  EXPECT_EQ(g.Items[0].PackageName, "a.b");
  EXPECT_EQ(g.Items[0].Link, "http://x/a.png");
  EXPECT_EQ(g.Items[1].PackageName, "");  // missing members keep their defaults
  EXPECT_EQ(g.Items[1].Rank, -1);
}

TEST(JsonUtilityTest, RejectsWholeTextWithOneLine) {
  struct Case {
    const char* text;
    const char* fragment;
  };
  // The first and last texts break JSON syntax. The middle three are well-formed but hold the
  // wrong type, and their paths count array elements from 0.
  const Case cases[] = {
      {"not json", "not valid JSON"},
      {R"({"Items": [{"PackageName": 5}]})", "/Items/0/PackageName: expected a string"},
      {R"({"Items": {"PackageName": "a"}})", "/Items: expected an array"},
      {R"([{"PackageName": "a"}])", "expected an object"},
      {R"({"Items": [{"PackageName": "a"})", "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Games g;
    // One existing item makes a cleared or extended list visible in the size check below.
    g.Items.push_back({"kept", "", 1});
    std::string error;
    EXPECT_FALSE(JsonUtility::FromJson(c.text, g, error, "feed"));
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    // rfind from position 0 can match only at the start, so the label must lead the message.
    EXPECT_EQ(error.rfind("feed", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    ASSERT_EQ(g.Items.size(), 1u);  // nothing half-filled
  }
}

}  // namespace
}  // namespace mb

// The browser store's text encoding (its local-storage items), checked on the desktop too.
#include "platform/store/stored_text.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string>

namespace mb {
namespace {

using stored_text::DecodeValue;

// Value and warning are checked apart, because a warning does not mean there is no value:
// 2147483648 is held at the maximum and warns, while 12a warns and gives nothing.
TEST(StoredText, ValuesReadBackAsWrittenOrAsTheDesktopStoreReadsHandEdits) {
  struct Case {
    std::string text;
    std::optional<int32_t> value;
    bool warns;
  } cases[] = {
      {"0", 0, false},
      {"42", 42, false},
      {"-7", -7, false},
      {"+3", 3, false},
      {"2147483647", std::numeric_limits<int32_t>::max(), false},
      {"-2147483648", std::numeric_limits<int32_t>::min(), false},
      {"2147483648", std::numeric_limits<int32_t>::max(), true},
      {"-99999999999999999999999", std::numeric_limits<int32_t>::min(), true},
      {"", std::nullopt, true},
      {"-", std::nullopt, true},
      {"12a", std::nullopt, true},
      {" 5", std::nullopt, true},
      {"5 ", std::nullopt, true},
      {"1.5", std::nullopt, true},
      {"true", std::nullopt, true},
  };
  for (const Case& c : cases) {
    auto d = DecodeValue(c.text);
    EXPECT_EQ(d.value, c.value) << "'" << c.text << "'";
    EXPECT_EQ(!d.warning.empty(), c.warns) << "'" << c.text << "': " << d.warning;
  }
  // The minimum belongs here because its magnitude, 2147483648, does not fit int32_t, so code that
  // drops the sign and negates later breaks on it.
  for (int32_t v : {0, 1, -1, 123456, std::numeric_limits<int32_t>::max(),
                    std::numeric_limits<int32_t>::min()}) {
    EXPECT_EQ(DecodeValue(stored_text::EncodeValue(v)).value, v);
  }
}

TEST(StoredText, ItemNamesKeepEveryKeyApartAndPrintable) {
  // The explicit length 2 keeps the NUL byte; without it the string would end at once and
  // duplicate the empty key at the end of the list.
  const std::string keys[] = {"Coins", "coins",    "a:b", "a%3Ab", "a b", std::string("\0x", 2),
                              "x",     "\xc3\xa9", "%",   "%25",   ""};
  std::set<std::string> names;
  for (const std::string& k : keys) {
    std::string name = stored_text::ItemName("/data/prefs.sqlite", k);
    // Unsigned, because the bytes of \xc3\xa9 can be negative as plain char. The lower bound shuts
    // out the space itself.
    for (unsigned char c : name) EXPECT_TRUE(c > 0x20 && c < 0x7f) << name;
    names.insert(name);
  }
  // The set drops duplicates, so any two keys with the same name make it smaller than the array.
  EXPECT_EQ(names.size(), std::size(keys)) << "two keys share an item";
  EXPECT_NE(stored_text::ItemName("/a", "k"), stored_text::ItemName("/b", "k"));
  // Joined without escaping the colon, both would end in a:b:c.
  EXPECT_NE(stored_text::ItemName("a:b", "c"), stored_text::ItemName("a", "b:c"));
  EXPECT_EQ(stored_text::ItemName("s", "Coins"), "motorbike.prefs:s:Coins");
}

}  // namespace
}  // namespace mb

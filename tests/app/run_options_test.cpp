/*
 * Feeds made-up command lines to the option parser and checks what it stores and what it says. The
 * command lines go through one helper that puts a program name in front, then the tests compare
 * the result (run, bad flags or exit after help) and either the fields of RunOptions or the
 * message text. Accepted lines pin defaults and the edges of ranges; refused ones pin that the
 * error is a single line. A fresh RunOptions goes into each parse, so no value carries over from
 * one command line to the next.
 */
#include "app/run_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace mb {
namespace {

// Takes the arguments by value, so the program name can be inserted without changing the caller's
// table. The parser expects argc and argv as main gets them: {"--level", "3"} goes in as three
// entries, with the name at index 0.
ParseResult Parse(std::vector<const char*> args, RunOptions& out, std::string& msg) {
  args.insert(args.begin(), "motorbike");
  return ParseRunOptions(int(args.size()), args.data(), out, msg);
}

TEST(RunOptions, HeadlessRunFlags) {
  RunOptions o;
  std::string msg;
  ASSERT_EQ(Parse({"--headless", "--seed", "7", "--max-seconds", "2.5", "--data-dir", "/tmp/x",
                   "--set", "PromotionFeedUrl=http://a/b?c=d", "--level", "3"},
                  o, msg),
            ParseResult::Run)
      << msg;
  EXPECT_EQ(o.mode, RunOptions::Mode::Headless);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_FLOAT_EQ(o.maxSeconds, 2.5f);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  // An ASSERT, since sets[0] is read next and an empty list would be indexed out of range.
  ASSERT_EQ(o.sets.size(), 1u);
  EXPECT_EQ(o.sets[0].first, "PromotionFeedUrl");
  EXPECT_EQ(o.sets[0].second, "http://a/b?c=d");  // only the first '=' splits
  EXPECT_EQ(o.level, 3);
}

TEST(RunOptions, HeadlessDefaultsToThirtySeconds) {
  RunOptions o;
  std::string msg;
  ASSERT_EQ(Parse({"--headless"}, o, msg), ParseResult::Run);
  EXPECT_FLOAT_EQ(o.maxSeconds, 30.0f);
}

// Frames per second of the fixed-frame runs: 60 unless asked, 10 to 240, and only where the
// frames are fixed (a window runs on the clock).
TEST(RunOptions, FrameRateOfHeadlessAndOffscreenRuns) {
  RunOptions o;
  std::string msg;
  ASSERT_EQ(Parse({"--headless"}, o, msg), ParseResult::Run);
  EXPECT_EQ(o.frameRate, 60);
  // Both ends, 10 and 240, are in the list, so a bound that became exclusive would fail here.
  for (const char* rate : {"10", "15", "144", "240"}) {
    RunOptions r;
    ASSERT_EQ(Parse({"--offscreen", "--frame-rate", rate}, r, msg), ParseResult::Run) << msg;
    EXPECT_EQ(r.frameRate, std::stoi(rate));
  }
  // 9 and 241 miss the range by one and 30.5 is not whole, while the last row has a good rate but
  // no fixed-frame mode. Only the first row spells out its type: the loop deduces the element type
  // from it, and bare nested braces give nothing to deduce from.
  for (std::vector<const char*> bad : {std::vector<const char*>{"--headless", "--frame-rate", "9"},
                                       {"--headless", "--frame-rate", "241"},
                                       {"--headless", "--frame-rate", "30.5"},
                                       {"--frame-rate", "30"}}) {
    RunOptions r;
    EXPECT_EQ(Parse(bad, r, msg), ParseResult::BadFlags) << bad.back();
    EXPECT_NE(msg.find("--frame-rate"), std::string::npos) << msg;
    EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
  }
}

TEST(RunOptions, BadFlagsGiveOneLineErrors) {
  // Unknown flags and malformed values sit beside rows whose flags are well formed but clash or
  // lack a partner, such as --level with --bonus. The bonus levels 0 and 4 lie just outside 1 to
  // 3. This table pins only that the line is refused in one non-empty line, not its wording.
  const std::vector<std::vector<const char*>> bad = {
      {"--no-such-flag"},
      {"--seed", "abc"},
      {"--max-seconds", "-1"},
      {"--set", "NOEQUALS"},
      {"--set", "=value"},
      {"--headless", "--offscreen"},
      {"--level", "1", "--bonus"},
      {"--level", "1", "--bonus-level", "2"},
      {"--bonus-level", "0"},
      {"--bonus-level", "4"},
      {"--screenshot", "a.png"},
      {"--headless", "--screenshot", "a.png", "--at", "1"},
      {"--scene-file", "/no/such/file.json"},
      {"--headless", "--level", "0", "--overhead"},
      {"--offscreen", "--overhead"},
  };
  for (const auto& args : bad) {
    RunOptions o;
    std::string msg;
    EXPECT_EQ(Parse(args, o, msg), ParseResult::BadFlags) << args[0];
    EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
    EXPECT_FALSE(msg.empty());
  }
}

TEST(RunOptions, BonusLevelNamesOneOfTheThreeAndIsABonusRun) {
  struct Case {
    std::vector<const char*> args;
    bool bonus;
    int bonusLevel;
  };
  // --bonus-level turns the bonus run on by itself. Since 0 is refused as its value, 0 in
  // bonusLevel can stand for no level named. The last row is the control: an ordinary level leaves
  // both fields alone.
  const Case cases[] = {
      {{"--bonus"}, true, 0},  // plain --bonus stays random
      {{"--bonus-level", "1"}, true, 1},
      {{"--bonus-level", "3"}, true, 3},
      {{"--bonus", "--bonus-level", "2"}, true, 2},
      {{"--level", "0"}, false, 0},
  };
  for (const Case& c : cases) {
    RunOptions o;
    std::string msg;
    ASSERT_EQ(Parse(c.args, o, msg), ParseResult::Run) << msg;
    EXPECT_EQ(o.bonus, c.bonus) << c.args.back();
    EXPECT_EQ(o.bonusLevel, c.bonusLevel) << c.args.back();
  }
}

// Hostile and careless values: each names the flag and what it accepts, on one readable line.
TEST(RunOptions, OutOfRangeValuesSayWhatIsAccepted) {
  struct Case {
    std::vector<const char*> args;
    // A fragment to be found anywhere in the message, so a row can pin the accepted range, the
    // echoed value or both.
    const char* says;
  };
  // nan has its own rows because it compares false with any bound, so a plain below-or-above check
  // would let it through. Seed 18446744073709551616 is 2^64, one more than 64 bits hold, and -1
  // must be refused, not wrapped to the largest value. With --at 5 and --max-seconds 2 each value
  // is in range alone; only comparing the two flags catches it.
  const std::vector<Case> cases = {
      {{"--headless", "--max-seconds", "1e10"},
       "--max-seconds expects seconds above 0 up to 86400"},
      {{"--headless", "--max-seconds", "nan"}, "--max-seconds expects seconds above 0"},
      {{"--headless", "--max-seconds", "inf"}, "got 'inf'"},
      {{"--headless", "--max-seconds", "0"}, "--max-seconds expects seconds above 0"},
      {{"--offscreen", "--screenshot", "a.png", "--at", "nan"}, "--at expects seconds from 0"},
      {{"--offscreen", "--screenshot", "a.png", "--at", "-1"}, "--at expects seconds from 0"},
      {{"--offscreen", "--screenshot", "a.png", "--at", "5", "--max-seconds", "2"},
       "--at is past --max-seconds"},
      {{"--seed", "-1"}, "--seed expects a whole number 0 ... 18446744073709551615, got '-1'"},
      {{"--seed", "18446744073709551616"}, "--seed expects a whole number"},
      {{"--seed", "1.5"}, "--seed expects a whole number"},
      {{"--data-dir", ""}, "--data-dir needs a folder"},
      {{"--offscreen", "--screenshot", "", "--at", "1"}, "--screenshot needs a file name"},
      {{"--headless", "--record-ride", ""}, "--record-ride needs a file name"},
      {{"--headless", "--pilot", "casual"}, "--pilot rides the paths of --autopilot"},
      {{"--offscreen", "--until-decided"}, "--until-decided ends a --headless run"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const char* a : c.args) joined += std::string(a) + " ";
    SCOPED_TRACE(joined);
    RunOptions o;
    std::string msg;
    EXPECT_EQ(Parse(c.args, o, msg), ParseResult::BadFlags);
    EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
    EXPECT_LT(msg.size(), 200u) << msg;
    EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
  }
  // The edges themselves are fine.
  RunOptions o;
  std::string msg;
  // --at equal to --max-seconds is accepted: only a time past the end is refused.
  ASSERT_EQ(Parse({"--offscreen", "--seed", "18446744073709551615", "--max-seconds", "86400",
                   "--screenshot", "a.png", "--at", "86400"},
                  o, msg),
            ParseResult::Run)
      << msg;
  // 2^64 - 1 keeps its last digit only if it is parsed as an integer; a double would round it to
  // 2^64.
  EXPECT_EQ(o.seed, 18446744073709551615u);
  EXPECT_FLOAT_EQ(o.maxSeconds, 86400.0f);
  EXPECT_FLOAT_EQ(o.at, 86400.0f);
}

// Integer flags are plain decimal: no hex, no octal reading of a leading zero, no sign or space.
TEST(RunOptions, IntegerFlagsArePlainDecimal) {
  struct Case {
    std::vector<const char*> args;
    const char* says;  // null: accepted
  };
  // With base detection "0x0b" would read as 11 and "010" as 8, so both are refused, yet a lone
  // "0" is a valid level. 99999999999 does not fit in 32 bits and must not wrap into the range.
  // Giving --level twice is an error too, so neither value silently wins.
  const std::vector<Case> cases = {
      {{"--level", "0x0b"}, "--level expects a whole number 0 ... 999 in plain decimal"},
      {{"--level", "010"}, "got '010'"},
      {{"--level", "+1"}, "got '+1'"},
      {{"--level", " 1"}, "got ' 1'"},
      {{"--level", "1 "}, "got '1 '"},
      {{"--level", "0b1"}, "got '0b1'"},
      {{"--level", "1e1"}, "got '1e1'"},
      {{"--level", "-1"}, "--level expects"},
      {{"--level", "1000"}, "--level expects"},
      {{"--level", "99999999999"}, "--level expects"},
      {{"--bonus-level", "0x2"}, "--bonus-level expects a whole number 1 ... 3"},
      {{"--bonus-level", "02"}, "--bonus-level expects"},
      {{"--width", "0x400"}, "--width expects a whole number 64 ... 16384"},
      {{"--height", "0640"}, "--height expects"},
      {{"--level", "1", "--level", "2"}, "--level"},
      {{"--level", "0"}, nullptr},
      {{"--level", "11"}, nullptr},
      {{"--bonus-level", "3"}, nullptr},
      {{"--width", "1080", "--height", "1920"}, nullptr},
  };
  for (const Case& c : cases) {
    std::string joined;
    // The brackets make the blanks in " 1" and "1 " visible in a failure's trace.
    for (const char* a : c.args) joined += std::string("[") + a + "] ";
    SCOPED_TRACE(joined);
    RunOptions o;
    std::string msg;
    const ParseResult r = Parse(c.args, o, msg);
    if (!c.says) {
      EXPECT_EQ(r, ParseResult::Run) << msg;
      continue;
    }
    EXPECT_EQ(r, ParseResult::BadFlags);
    EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
    EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
  }
  RunOptions o;
  std::string msg;
  // The table checks only that good values are accepted; this parse checks that they reach their
  // fields unchanged.
  ASSERT_EQ(Parse({"--level", "11", "--width", "1080", "--height", "1920"}, o, msg),
            ParseResult::Run);
  EXPECT_EQ(o.level, 11);
  EXPECT_EQ(o.width, 1080);
  EXPECT_EQ(o.height, 1920);
}

TEST(RunOptions, HelpListsTheFlags) {
  RunOptions o;
  std::string msg;
  // Help comes back in the same msg that carries errors, so only the result tells the two apart.
  ASSERT_EQ(Parse({"--help"}, o, msg), ParseResult::ExitOk);
  for (const char* flag : {"--headless", "--scene-file", "--ride", "--seed", "--data-dir", "--set",
                           "--screenshot", "--max-seconds", "--bonus-level"}) {
    EXPECT_NE(msg.find(flag), std::string::npos) << flag;
  }
}

}  // namespace
}  // namespace mb

/*
 * Turns the command line into a RunOptions, or into a message and a result that says whether to
 * exit normally or with an error. CLI11 splits the arguments and checks that input files exist;
 * most numbers are taken as text and go through the stricter parsers here. Then come the checks on
 * combinations of flags, the choice of mode and the checks that depend on it. The order matters,
 * because later checks rely on what earlier ones have ruled out, and the defaults in RunOptions
 * double as marks for "not given".
 */
#include "app/run_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace mb {

namespace {

// Run times are checked here rather than by CLI11's ranges, whose messages print the double
// limit as a 309-digit number, and which let "nan" through.
constexpr double kMaxRunSeconds = 24 * 60 * 60;  // a day

// Seconds in 0 ... a day (above 0 when `positive`): the option's value, or an error message.
bool ParseSeconds(const std::string& flag, const std::string& text, bool positive, float& out,
                  std::string& message) {
  std::istringstream in(text);
  // The classic locale keeps the decimal point a dot, whatever locale the program runs under.
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  // After trailing space is skipped the text must be at its end, so "5 " passes and "5s" fails.
  // The range is tested on the double, before it is narrowed to float.
  bool ok = !in.fail() && (in >> std::ws).eof() && std::isfinite(v) && v <= kMaxRunSeconds &&
            (positive ? v > 0 : v >= 0);
  if (!ok) {
    message = "motorbike: " + flag + " expects seconds " + (positive ? "above 0" : "from 0") +
              " up to 86400 (a day), got '" + text + "' (see --help)";
    return false;
  }
  out = float(v);
  return true;
}

// A whole number 0 ... 2^64-1: no sign, no wrap, no clamping.
bool ParseSeed(const std::string& text, uint64_t& out, std::string& message) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, out);
  // Reading must reach the end of the text, which refuses "12x" and "0x10", while 2^64 fails
  // through `ec` as out of range. from_chars takes no plus sign or leading space either.
  if (text.empty() || text[0] == '-' || ec != std::errc() || ptr != end) {
    message = "motorbike: --seed expects a whole number 0 ... " +
              std::to_string(std::numeric_limits<uint64_t>::max()) + ", got '" + text +
              "' (see --help)";
    return false;
  }
  return true;
}

// A whole number lo ... hi written in plain decimal: digits only, no sign, no space, no leading
// zero. CLI11 alone would read "0x0b" as 11 and "010" as 8 (octal) and accept "+1" and " 1".
bool ParseWhole(const std::string& flag, const std::string& text, int lo, int hi, int& out,
                std::string& message) {
  // Nine digits always fit an int, so the conversion below cannot overflow and its result needs no
  // check. "0" passes and "010" does not.
  bool ok = !text.empty() && text.size() <= 9 && (text == "0" || text[0] != '0');
  for (char c : text) ok = ok && c >= '0' && c <= '9';
  int v = 0;
  if (ok) std::from_chars(text.data(), text.data() + text.size(), v);
  // `out` is written only on success, so a refused value leaves the default in place.
  if (!ok || v < lo || v > hi) {
    message = "motorbike: " + flag + " expects a whole number " + std::to_string(lo) + " ... " +
              std::to_string(hi) + " in plain decimal, got '" + text + "' (see --help)";
    return false;
  }
  out = v;
  return true;
}

}  // namespace

// Needs a fresh RunOptions, since untouched defaults such as `at` = -1 are read as "not given".
// Many options write straight into `out`, so after BadFlags it may be partly filled and should not
// be used.
ParseResult ParseRunOptions(int argc, const char* const* argv, RunOptions& out,
                            std::string& message) {
  CLI::App app{"Motorbike: ride a police bike through toy-city courses to the parking bay.",
               "motorbike"};
  // Kept apart from `out.mode` until it is certain that not both were given.
  bool headless = false, offscreen = false;
  std::vector<std::string> sets;
  // -1 means no --level; 0 is a real level, so the tests below compare with 0 and do not use
  // truth.
  int level = -1;
  // Held as text so that ParseSeed, ParseWhole and ParseSeconds see just what was typed.
  std::string seed, at, maxSeconds, levelText, bonusText, widthText, heightText;
  app.add_flag("--headless", headless, "Run with no window and no GL; print one JSON outcome line");
  app.add_flag("--offscreen", offscreen, "Render with GL to an offscreen surface (screenshots)");
  app.add_option("--scene-file", out.sceneFile, "Play this scene file instead of the menu")
      ->check(CLI::ExistingFile);
  app.add_option("--level", levelText,
                 "Start the level scene at this zero-based level (0 ... 999)");
  app.add_flag("--bonus", out.bonus, "Start a bonus level (one of the three at random)");
  app.add_option("--bonus-level", bonusText, "Start this bonus level (1 to 3)");
  app.add_option("--ride", out.ride, "Replay timed input events from a JSON file")
      ->check(CLI::ExistingFile);
  // One value per flag: two paths take two --autopilot flags. Without that limit a list option
  // would also take the plain arguments that follow its first value.
  app.add_option("--autopilot", out.autopilot,
                 "Ride the level along this path (JSON), pressing the on-screen buttons; once "
                 "per level path (their \"level\" says which)")
      ->check(CLI::ExistingFile)
      ->allow_extra_args(false);
  app.add_option("--record-ride", out.recordRide,
                 "Write the ride played as a ride file: with --autopilot --ride's events and the "
                 "buttons it pressed, else the driving buttons pressed in the last level run");
  app.add_option("--pilot", out.pilot,
                 "With --autopilot: ride the path as a person would (novice, casual or expert: "
                 "reaction time, presses of at least 0.15 s, a misjudged line and speed drawn "
                 "from --seed)");
  app.add_flag("--until-decided", out.untilDecided,
               "Headless: end the run once the level is won, or shortly after it is lost");
  app.add_option("--replay-of", out.replayOf,
                 "Play the level as a replay of this recorded run (a --record-ride file): "
                 "nothing is written")
      ->check(CLI::ExistingFile);
  app.add_option("--seed", seed, "Seed of the random generator (reproducible runs)");
  app.add_option("--data-dir", out.dataDir, "Folder of the progress store and data files");
  app.add_option("--ghost", out.ghost, "Race this best-run file (a level's ghosts/levelNN.ghost)");
  app.add_option("--settings", out.settingsFile, "User settings file over assets/settings.json");
  // The raw NAME=VALUE texts are collected here and split at the end of the function.
  app.add_option("--set", sets, "Override one setting for this run: NAME=VALUE")
      ->allow_extra_args(false);
  app.add_option("--screenshot", out.screenshot, "Write a PNG screenshot (with --at)");
  app.add_option("--at", at, "Seconds into the run for --screenshot (at most a day)");
  app.add_option("--max-seconds", maxSeconds,
                 "Stop after this many seconds of run time (at most a day)");
  app.add_option("--frame-rate", out.frameRate,
                 "Frames per second of --headless and --offscreen runs (10 to 240; the physics "
                 "step stays 0.02 s)")
      ->check(CLI::Range(10, 240));
  app.add_option("--export-sounds", out.exportSounds,
                 "Write every sound as a WAV file and the sound report, then exit");
  app.add_flag("--sound-report", out.soundReport,
               "Print the levels of every sound and the mix as played, then exit");
  app.add_flag(
      "--overhead", out.overhead,
      "View the whole level from high above instead of chasing the bike (with a renderer)");
  app.add_flag("--debug-draw", out.debugDraw, "Start with the debug view on (F3 toggles it)");
  app.add_option("--width", widthText, "Window width in pixels (64 ... 16384)");
  app.add_option("--height", heightText, "Window height in pixels (64 ... 16384)");
  app.add_flag("--fullscreen", out.fullscreen, "Start in full screen (F11 toggles it)");

  try {
    // --help also arrives as an exception, and its type derives from ParseError. It has to be
    // caught first, or asking for help would be reported as a bad flag.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    message = app.help();
    return ParseResult::ExitOk;
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    message = "motorbike: " + what + " (see --help)";
    return ParseResult::BadFlags;
  }

  // An option left out leaves its text empty, which the parsers refuse, so count() is asked first.
  if (app.count("--seed") && !ParseSeed(seed, out.seed, message)) return ParseResult::BadFlags;
  // The first bad number ends the chain, so the message is about a single flag. The level goes to
  // a local because `out.level` must stay empty when none is given.
  if ((app.count("--level") && !ParseWhole("--level", levelText, 0, 999, level, message)) ||
      (app.count("--bonus-level") &&
       !ParseWhole("--bonus-level", bonusText, 1, 3, out.bonusLevel, message)) ||
      (app.count("--width") && !ParseWhole("--width", widthText, 64, 16384, out.width, message)) ||
      (app.count("--height") &&
       !ParseWhole("--height", heightText, 64, 16384, out.height, message))) {
    return ParseResult::BadFlags;
  }
  // 0 is allowed here, for a screenshot at the very start, while --max-seconds has to be above 0.
  if (app.count("--at") && !ParseSeconds("--at", at, /*positive=*/false, out.at, message)) {
    return ParseResult::BadFlags;
  }
  if (app.count("--max-seconds") &&
      !ParseSeconds("--max-seconds", maxSeconds, /*positive=*/true, out.maxSeconds, message)) {
    return ParseResult::BadFlags;
  }
  // count() tells an empty name that was typed from an option left out; in `out` both look the
  // same.
  if (app.count("--data-dir") && out.dataDir.empty()) {
    message = "motorbike: --data-dir needs a folder, got an empty name (see --help)";
    return ParseResult::BadFlags;
  }
  // Comes before the check that pairs --screenshot with --at, which takes an empty name as "not
  // given" and would blame the wrong thing.
  if (app.count("--screenshot") && out.screenshot.empty()) {
    message = "motorbike: --screenshot needs a file name, got an empty one (see --help)";
    return ParseResult::BadFlags;
  }
  // The frame-exact autopilot is only for recording rides; the pilot also measures levels.
  if (!out.pilot.empty() && out.autopilot.empty()) {
    message =
        "motorbike: --pilot rides the paths of --autopilot: add --autopilot PATH (see --help)";
    return ParseResult::BadFlags;
  }
  if (!out.autopilot.empty() && out.pilot.empty() && out.recordRide.empty()) {
    message = "motorbike: --autopilot needs --record-ride (see --help)";
    return ParseResult::BadFlags;
  }
  if (app.count("--record-ride") && out.recordRide.empty()) {
    message = "motorbike: --record-ride needs a file name, got an empty one (see --help)";
    return ParseResult::BadFlags;
  }
  // A pilot needs no mention: it has been refused without --autopilot above, so excluding
  // --autopilot excludes it too. Bonus levels are out as well, since --level is required and
  // cannot be combined with --bonus.
  if (!out.replayOf.empty() && (!out.ride.empty() || !out.autopilot.empty() || level < 0)) {
    message =
        "motorbike: --replay-of needs --level and excludes --ride and --autopilot (see --help)";
    return ParseResult::BadFlags;
  }
  if (out.untilDecided && !headless) {
    message = "motorbike: --until-decided ends a --headless run (see --help)";
    return ParseResult::BadFlags;
  }
  // The default of 60 cannot show whether the flag was typed, so this asks count().
  if (app.count("--frame-rate") && !headless && !offscreen) {
    message =
        "motorbike: --frame-rate sets the frames of --headless and --offscreen runs (see "
        "--help)";
    return ParseResult::BadFlags;
  }
  // Has to precede the choice of mode, which would otherwise take headless and silently drop
  // --offscreen.
  if (headless && offscreen) {
    message = "motorbike: --headless and --offscreen exclude each other (see --help)";
    return ParseResult::BadFlags;
  }
  out.mode = headless    ? RunOptions::Mode::Headless
             : offscreen ? RunOptions::Mode::Offscreen
                         : RunOptions::Mode::Window;
  if (level >= 0) out.level = level;
  // --bonus-level 2 implies --bonus. Set before the checks below so that `--level 3 --bonus-level
  // 2` is refused as well.
  if (out.bonusLevel > 0) out.bonus = true;
  // Tests whether the optional holds a value, so level 0 counts as given.
  if (out.level && out.bonus) {
    message = "motorbike: --level and --bonus exclude each other (see --help)";
    return ParseResult::BadFlags;
  }
  if (!out.sceneFile.empty() && (out.level || out.bonus)) {
    message = "motorbike: --scene-file excludes --level and --bonus (see --help)";
    return ParseResult::BadFlags;
  }
  // True when just one of the two was given: a negative `at` means no --at, so --at 0 counts as
  // given.
  if (out.screenshot.empty() != (out.at < 0)) {
    message = "motorbike: --screenshot and --at go together (see --help)";
    return ParseResult::BadFlags;
  }
  // Equal times pass, as in --at 10 --max-seconds 10. The headless default of 30 is not set yet
  // and makes no difference, because --at needs --screenshot and that is refused for headless
  // runs.
  if (out.at >= 0 && out.maxSeconds > 0 && out.at > out.maxSeconds) {
    message =
        "motorbike: --at is past --max-seconds: the run would end before the screenshot "
        "(see --help)";
    return ParseResult::BadFlags;
  }
  if (!out.screenshot.empty() && out.mode == RunOptions::Mode::Headless) {
    message = "motorbike: --screenshot needs a renderer: use --offscreen (see --help)";
    return ParseResult::BadFlags;
  }
  if (out.overhead && out.mode == RunOptions::Mode::Headless) {
    message = "motorbike: --overhead needs a renderer: use --offscreen or a window (see --help)";
    return ParseResult::BadFlags;
  }
  // Comes after --bonus-level has set `bonus`, so either way of asking for a bonus level satisfies
  // it.
  if (out.overhead && !out.level && !out.bonus) {
    message =
        "motorbike: --overhead looks at a level: add --level N or --bonus-level N (see --help)";
    return ParseResult::BadFlags;
  }
  for (const std::string& s : sets) {
    size_t eq = s.find('=');
    // The first '=' splits, so "A=b=c" gives "A" and "b=c". An empty name is refused, but "NAME="
    // passes with an empty value.
    if (eq == std::string::npos || eq == 0) {
      message = "motorbike: --set expects NAME=VALUE, got '" + s + "' (see --help)";
      return ParseResult::BadFlags;
    }
    // Repeated names are all kept, in the order typed.
    out.sets.emplace_back(s.substr(0, eq), s.substr(eq + 1));
  }
  // A headless run has no window to close, so it gets a limit when none was given, and
  // --until-decided runs get it too. In the other modes -1 stays and means no limit was asked for.
  if (out.mode == RunOptions::Mode::Headless && out.maxSeconds < 0) out.maxSeconds = 30;
  return ParseResult::Run;
}

}  // namespace mb

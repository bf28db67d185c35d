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
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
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
  if (text.empty() || text[0] == '-' || ec != std::errc() || ptr != end) {
    message = "motorbike: --seed expects a whole number 0 ... " +
              std::to_string(std::numeric_limits<uint64_t>::max()) + ", got '" + text +
              "' (see --help)";
    return false;
  }
  return true;
}

}  // namespace

ParseResult ParseRunOptions(int argc, const char* const* argv, RunOptions& out,
                            std::string& message) {
  CLI::App app{"Motorbike: ride a police bike through toy-city courses to the parking bay.",
               "motorbike"};
  bool headless = false, offscreen = false;
  std::vector<std::string> sets;
  int level = -1;
  std::string seed, at, maxSeconds;
  app.add_flag("--headless", headless, "Run with no window and no GL; print one JSON outcome line");
  app.add_flag("--offscreen", offscreen, "Render with GL to an offscreen surface (screenshots)");
  app.add_option("--scene-file", out.sceneFile, "Play this scene file instead of the menu")
      ->check(CLI::ExistingFile);
  app.add_option("--level", level, "Start the level scene at this zero-based level")
      ->check(CLI::Range(0, 999));
  app.add_flag("--bonus", out.bonus, "Start a bonus level (one of the three at random)");
  app.add_option("--bonus-level", out.bonusLevel, "Start this bonus level (1 to 3)")
      ->check(CLI::Range(1, 3));
  app.add_option("--ride", out.ride, "Replay timed input events from a JSON file")
      ->check(CLI::ExistingFile);
  app.add_option("--autopilot", out.autopilot,
                 "Ride the level along this path (JSON), pressing the on-screen buttons; once "
                 "per level path (their \"level\" says which)")
      ->check(CLI::ExistingFile)
      ->allow_extra_args(false);
  app.add_option("--record-ride", out.recordRide,
                 "Write the ride played as a ride file: with --autopilot --ride's events and the "
                 "buttons it pressed, else the driving buttons pressed in the last level run");
  app.add_option("--replay-of", out.replayOf,
                 "Play the level as a replay of this recorded run (a --record-ride file): "
                 "nothing is written")
      ->check(CLI::ExistingFile);
  app.add_option("--seed", seed, "Seed of the random generator (reproducible runs)");
  app.add_option("--data-dir", out.dataDir, "Folder of the progress store and data files");
  app.add_option("--ghost", out.ghost, "Race this best-run file (a level's ghosts/levelNN.ghost)");
  app.add_option("--settings", out.settingsFile, "User settings file over assets/settings.json");
  app.add_option("--set", sets, "Override one setting for this run: NAME=VALUE")
      ->allow_extra_args(false);
  app.add_option("--screenshot", out.screenshot, "Write a PNG screenshot (with --at)");
  app.add_option("--at", at, "Seconds into the run for --screenshot (at most a day)");
  app.add_option("--max-seconds", maxSeconds,
                 "Stop after this many seconds of run time (at most a day)");
  app.add_option("--export-sounds", out.exportSounds, "Write every sound as a WAV file, then exit");
  app.add_flag(
      "--overhead", out.overhead,
      "View the whole level from high above instead of chasing the bike (with a renderer)");
  app.add_flag("--debug-draw", out.debugDraw, "Start with the debug view on (F3 toggles it)");
  app.add_option("--width", out.width, "Window width in pixels")->check(CLI::Range(64, 16384));
  app.add_option("--height", out.height, "Window height in pixels")->check(CLI::Range(64, 16384));
  app.add_flag("--fullscreen", out.fullscreen, "Start in full screen (F11 toggles it)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    message = app.help();
    return ParseResult::ExitOk;
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    message = "motorbike: " + what + " (see --help)";
    return ParseResult::BadFlags;
  }

  if (app.count("--seed") && !ParseSeed(seed, out.seed, message)) return ParseResult::BadFlags;
  if (app.count("--at") && !ParseSeconds("--at", at, /*positive=*/false, out.at, message)) {
    return ParseResult::BadFlags;
  }
  if (app.count("--max-seconds") &&
      !ParseSeconds("--max-seconds", maxSeconds, /*positive=*/true, out.maxSeconds, message)) {
    return ParseResult::BadFlags;
  }
  if (app.count("--data-dir") && out.dataDir.empty()) {
    message = "motorbike: --data-dir needs a folder, got an empty name (see --help)";
    return ParseResult::BadFlags;
  }
  if (app.count("--screenshot") && out.screenshot.empty()) {
    message = "motorbike: --screenshot needs a file name, got an empty one (see --help)";
    return ParseResult::BadFlags;
  }
  if (!out.autopilot.empty() && out.recordRide.empty()) {
    message = "motorbike: --autopilot needs --record-ride (see --help)";
    return ParseResult::BadFlags;
  }
  if (app.count("--record-ride") && out.recordRide.empty()) {
    message = "motorbike: --record-ride needs a file name, got an empty one (see --help)";
    return ParseResult::BadFlags;
  }
  if (!out.replayOf.empty() && (!out.ride.empty() || !out.autopilot.empty() || level < 0)) {
    message =
        "motorbike: --replay-of needs --level and excludes --ride and --autopilot (see --help)";
    return ParseResult::BadFlags;
  }
  if (headless && offscreen) {
    message = "motorbike: --headless and --offscreen exclude each other (see --help)";
    return ParseResult::BadFlags;
  }
  out.mode = headless    ? RunOptions::Mode::Headless
             : offscreen ? RunOptions::Mode::Offscreen
                         : RunOptions::Mode::Window;
  if (level >= 0) out.level = level;
  if (out.bonusLevel > 0) out.bonus = true;
  if (out.level && out.bonus) {
    message = "motorbike: --level and --bonus exclude each other (see --help)";
    return ParseResult::BadFlags;
  }
  if (!out.sceneFile.empty() && (out.level || out.bonus)) {
    message = "motorbike: --scene-file excludes --level and --bonus (see --help)";
    return ParseResult::BadFlags;
  }
  if (out.screenshot.empty() != (out.at < 0)) {
    message = "motorbike: --screenshot and --at go together (see --help)";
    return ParseResult::BadFlags;
  }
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
  if (out.overhead && !out.level && !out.bonus) {
    message =
        "motorbike: --overhead looks at a level: add --level N or --bonus-level N (see --help)";
    return ParseResult::BadFlags;
  }
  for (const std::string& s : sets) {
    size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) {
      message = "motorbike: --set expects NAME=VALUE, got '" + s + "' (see --help)";
      return ParseResult::BadFlags;
    }
    out.sets.emplace_back(s.substr(0, eq), s.substr(eq + 1));
  }
  if (out.mode == RunOptions::Mode::Headless && out.maxSeconds < 0) out.maxSeconds = 30;
  return ParseResult::Run;
}

}  // namespace mb

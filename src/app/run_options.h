// The program's flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mb {

struct RunOptions {
  enum class Mode { Window, Offscreen, Headless };
  Mode mode = Mode::Window;
  std::string sceneFile;               // a scene file instead of the menu scene
  std::optional<int> level;            // start in the level scene at this zero-based level
  bool bonus = false;                  // start a bonus level
  int bonusLevel = 0;                  // 1 to 3: that bonus level; 0: one of them at random
  std::string ride;                    // timed input events (JSON)
  std::vector<std::string> autopilot;  // paths to ride by (JSON); the button presses are recorded
  std::string recordRide;              // where the recorded ride is written at the end of the run
  std::string replayOf;                // a recorded run (a --record-ride file) to replay
  std::string ghost;                   // a best-run file to race instead of the stored one
  std::string pilot;                   // ride the paths as a person of this skill would
  bool untilDecided = false;           // end a headless run once the level is won or lost
  uint64_t seed = 0;
  std::string dataDir;                                    // where the progress store lives
  std::string settingsFile;                               // user settings over assets/settings.json
  std::vector<std::pair<std::string, std::string>> sets;  // --set NAME=VALUE
  std::string screenshot;                                 // PNG written at `at` seconds
  float at = -1;                                          // seconds of run time
  float maxSeconds = -1;     // seconds of run time; headless runs default to 30
  int frameRate = 60;        // frames per second of --headless and --offscreen runs
  std::string exportSounds;  // write every sound as WAV into this folder, then exit
  bool soundReport = false;  // print the sound report (levels of every clip, the mix), then exit
  bool debugDraw = false;
  bool overhead = false;  // look straight down at the whole level instead of chasing the bike
  int width = 1280, height = 720;  // pixels
  bool fullscreen = false;
};

enum class ParseResult { Run, ExitOk, BadFlags };

// Parses argv. BadFlags: `message` is a one-line error for stderr (exit status 2); ExitOk:
// `message` is the help or version text for stdout.
ParseResult ParseRunOptions(int argc, const char* const* argv, RunOptions& out,
                            std::string& message);

}  // namespace mb

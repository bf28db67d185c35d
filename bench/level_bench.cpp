// Every level of the one list of levels, ridden by its three-star ride (tests/rides/
// level<NN>-3stars.json, through the on-screen buttons as the suite rides it):
//   - headless (no GL, fixed 1/60 s frames): simulated seconds per wall-clock second;
//   - offscreen at 1280x720 on the GL renderer: the median frame time along the same ride, each
//     frame a whole engine tick followed by glFinish (llvmpipe renders on the CPU).
// Prints one line per level on stderr and, on stdout, one JSON line with the worst of each:
//   {"levels": 6, "realtime_factor_min": ..., "frame_ms_median_max": ..., "worst_frame_level":
//    ..., "slowest_level": ..., "all_won": true}
// Each ride stops at the bay (the run is won) or at the level's time limit. --set NAME=VALUE
// overrides a setting; --only N rides level N (from 1) alone.
//
// Not a Google Benchmark fixture: one ride is a fixed, long piece of work whose figures are
// the ones wanted, so it is timed directly (the other benchmarks' JSON-line convention holds).
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/register_types.h"
#include "game/level_list.h"
#include "platform/app/window.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/random.h"
#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/loop/engine.h"
#include "platform/loop/resources.h"
#include "platform/loop/scene_manager.h"
#include "platform/loop/time.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/ui/ride_player.h"
#include "platform/ui/ui_system.h"
#include "state/constants.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kLevelScene = 1;

struct LevelFigures {
  int number = 0;            // from 1
  double simSeconds = 0;     // ridden, game time
  double headlessWall = 0;   // seconds
  double frameMsMedian = 0;  // offscreen
  bool won = false;
  int stars = 0;
};

std::string RidePath(int number) {
  char name[64];
  std::snprintf(name, sizeof name, "tests/rides/level%02d-3stars.json", number);
  return std::string(MB_SOURCE_DIR) + "/" + name;
}

// The level scene at `level` (zero-based), as the program starts it with --level, with the ride
// loaded; false with the reason printed.
bool StartLevel(int level, const std::string& ride) {
  mb::Engine::Get().Reset();
  mb::Resources::Clear();
  // Fingers the last ride still held (the bay froze the game under them) must not carry over.
  mb::Input::Reset();
  mb::Random::InitState(1);
  mb::Time::setTimeScale(1);  // the bay of the level before froze the game
  Constants::CurrentLevel = level;
  Constants::BonusLevel = false;
  Constants::isParkingComplete = false;
  Constants::isGameOver = false;
  Constants::scenetoload = kLevelScene;
  for (const char* name : {"AdsManager", "AudioManager"}) {
    if (mb::GameObject* original = mb::Resources::Load(name)) mb::Instantiate(original);
  }
  std::string error;
  if (!mb::RidePlayer::Load(ride, error)) {
    std::fprintf(stderr, "level_bench: %s\n", error.c_str());
    return false;
  }
  const auto& build = mb::SceneManager::buildScenes();
  error = mb::SceneManager::LoadSceneNow(mb::Paths::Asset(build[kLevelScene]), kLevelScene);
  if (!error.empty()) {
    std::fprintf(stderr, "level_bench: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Ticks until the bay is reached or `limitSeconds` of run time pass; `frameMs` gets each frame's
// wall time when given (with glFinish: the GL work is inside it). Returns the frames ridden.
int Ride(float limitSeconds, std::vector<double>* frameMs) {
  const int frames = int(limitSeconds / kFrameSeconds + 0.5f);
  int done = 0;
  while (done < frames && !Constants::isParkingComplete && !Constants::isGameOver) {
    const auto t0 = Clock::now();
    mb::Engine::Get().Tick(kFrameSeconds);
    if (frameMs) {
      glFinish();
      frameMs->push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      mb::Window::Swap();
    }
    ++done;
  }
  return done;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int only = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--set" && v.find('=') != std::string::npos) {
      mb::Settings::Set(v.substr(0, v.find('=')), v.substr(v.find('=') + 1));
    } else if (a == "--only") {
      only = std::atoi(v.c_str());
    }
  }
  setenv("ALSOFT_DRIVERS", "null", /*overwrite=*/0);
  mb::Paths::SetAssetDir(MB_ASSET_DIR);
  mb::Log::SetConsoleLevel(mb::LogLevel::Error);
  std::string err = mb::Settings::LoadFile(mb::Paths::Asset("settings.json"));
  if (err.empty() && mb::Paths::Exists(mb::Paths::Asset("layers.json"))) {
    err = mb::Layers::LoadFile(mb::Paths::Asset("layers.json"));
  }
  if (err.empty()) err = mb::SceneManager::LoadBuildSettings();
  if (!err.empty()) {
    std::fprintf(stderr, "level_bench: %s\n", err.c_str());
    return 1;
  }
  mb::RegisterAllTypes();
  mb::InitSystems();

  const LevelList& list = LevelList::Get();
  std::vector<LevelFigures> figures;
  for (size_t i = 0; i < list.levels.size(); ++i) {
    if (only > 0 && int(i) + 1 != only) continue;
    LevelFigures f;
    f.number = int(i) + 1;
    figures.push_back(f);
  }
  if (figures.empty()) {
    std::fprintf(stderr, "level_bench: no level to ride\n");
    return 1;
  }

  // Headless first: no GL context exists yet, as in a --headless run.
  for (LevelFigures& f : figures) {
    const int level = f.number - 1;
    if (!StartLevel(level, RidePath(f.number))) return 1;
    const auto t0 = Clock::now();
    const int frames = Ride(float(list.levels[size_t(level)].timeLimit), nullptr);
    f.headlessWall = std::chrono::duration<double>(Clock::now() - t0).count();
    f.simSeconds = frames * double(kFrameSeconds);
    f.won = Constants::isParkingComplete;
    f.stars = f.won && Constants::starsPerLevel ? (*Constants::starsPerLevel)[size_t(level)] : 0;
  }

  mb::WindowOptions o;
  o.offscreen = true;
  o.vsync = false;
  o.width = mb::Settings::GetInt("BenchWidth", 1280);
  o.height = mb::Settings::GetInt("BenchHeight", 720);
  std::string error;
  if (!mb::Window::Open(o, error) || !mb::InitRenderers(error)) {
    std::fprintf(stderr, "level_bench: no offscreen GL: %s\n", error.c_str());
    return 1;
  }
  for (LevelFigures& f : figures) {
    const int level = f.number - 1;
    if (!StartLevel(level, RidePath(f.number))) return 1;
    std::vector<double> frameMs;
    Ride(float(list.levels[size_t(level)].timeLimit), &frameMs);
    f.frameMsMedian = Median(frameMs);
  }
  mb::Engine::Get().Reset();
  mb::AudioSystem::Get().Close();
  mb::ShutdownUIGraphics();
  mb::ShutdownRenderer();
  mb::Window::Close();

  double worstFactor = 1e30, worstFrame = 0;
  int slowest = 0, worstFrameLevel = 0;
  bool allWon = true;
  for (const LevelFigures& f : figures) {
    const double factor = f.headlessWall > 0 ? f.simSeconds / f.headlessWall : 0;
    std::fprintf(stderr,
                 "level %2d: %5.1f s ridden, %s with %d stars, headless %.1fx realtime, "
                 "frame median %.2f ms\n",
                 f.number, f.simSeconds, f.won ? "won" : "NOT won", f.stars, factor,
                 f.frameMsMedian);
    allWon = allWon && f.won && f.stars == 3;
    if (factor < worstFactor) {
      worstFactor = factor;
      slowest = f.number;
    }
    if (f.frameMsMedian > worstFrame) {
      worstFrame = f.frameMsMedian;
      worstFrameLevel = f.number;
    }
  }
  std::printf(
      "{\"levels\": %d, \"realtime_factor_min\": %.1f, \"frame_ms_median_max\": %.3f, "
      "\"slowest_level\": %d, \"worst_frame_level\": %d, \"all_won\": %s}\n",
      int(figures.size()), worstFactor, worstFrame, slowest, worstFrameLevel,
      allWon ? "true" : "false");
  return 0;
}

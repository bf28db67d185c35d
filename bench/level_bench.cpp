// Every level of the one list of levels, ridden by its three-star ride (tests/rides/
// level<NN>-3stars.json, through the on-screen buttons as the suite rides it):
//   - headless (no GL, fixed 1/60 s frames): simulated seconds per wall-clock second;
//   - offscreen at 1280x720 on the GL renderer: the median frame time along the same ride, each
//     frame a whole engine tick followed by glFinish (llvmpipe renders on the CPU).
//   - the machine's floor in the same run (bench/gl_floor.h: bare GL, 1 and 3 lit full-screen
//     passes at the same size), so the frames read as multiples of it whatever the load.
// Prints one line per level on stderr and, on stdout, one JSON line:
//   {"levels": 12, "width": 1280, "height": 720, "floor_1pass_ms": ..., "floor_3pass_ms": ...,
//    "realtime_factor_min": ..., "frame_ms_median_max": ..., "frame_ms_median_all": ...,
//    "level12_frame_ms": ..., "level12_vs_floor3": ..., "all_vs_floor3": ...,
//    "worst_over_median_max": ..., "level12_draw_calls": ..., "level12_load_ms": ..., ...}
// "worst" is the slowest frame after the first second (the level's first frames link the
// shaders they need) and before the frame that ends the run, which opens the result's screen and
// stores the result ("level12_end_frame_ms" gives that one). Each ride stops at the bay (the run
// is won) or at the level's time limit. The progress store, best runs and ghosts are read from and
// written to a fresh temporary folder (--data-dir DIR to use another): a ride never races a ghost
// an earlier run of the benchmark left, and leaves nothing in the user's own folder.
// Options: --set NAME=VALUE overrides a setting (after the settings file is read);
// --only N rides level N (from 1) alone; --width W --height H (default 1280x720);
// --seconds T rides at most T seconds of each; --data-dir DIR; --no-headless skips the headless
// rides; --stress adds a generated level (never shipped): level 12 with every piece but the start,
// the checkpoints and the bay copied three more times beside the course (four times its objects),
// ridden by level 12's ride, for "stress_vs_level12_frame" and "stress_vs_level12_load".
//
// Not a Google Benchmark fixture: one ride is a fixed, long piece of work whose figures are
// the ones wanted, so it is timed directly (the other benchmarks' JSON-line convention holds).
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/register_types.h"
#include "game/level_list.h"
#include "gl_floor.h"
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
// With RenderProfile on: the renderer's phase times summed over the frames, and the frames.
float g_profile[7] = {};
constexpr int kLevelScene = 1;

struct LevelFigures {
  int number = 0;             // from 1
  bool stress = false;        // the generated level
  double simSeconds = 0;      // ridden, game time
  double headlessWall = 0;    // seconds
  double frameMsMedian = 0;   // offscreen
  double frameMsWorst = 0;    // offscreen, after the first second
  double cpuMsMedian = 0;     // offscreen, CPU time of the whole process a frame
  double mainMsMedian = 0;    // offscreen, CPU time of the main thread's tick (before glFinish)
  double worstAtSeconds = 0;  // when it came
  double endFrameMs = 0;      // the frame that ended the run (0: it ran to the limit)
  int drawCalls = 0;          // median of the offscreen frames
  double loadMs = 0;          // the level scene loaded and its first frame ticked, offscreen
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
int Ride(float limitSeconds, std::vector<double>* frameMs, std::vector<double>* drawCalls,
         std::vector<double>* cpuMs = nullptr, std::vector<double>* mainMs = nullptr) {
  const int frames = int(limitSeconds / kFrameSeconds + 0.5f);
  int done = 0;
  while (done < frames && !Constants::isParkingComplete && !Constants::isGameOver) {
    const auto t0 = Clock::now();
    const double c0 = mb::bench::ProcessCpuMs();
    const double m0 = mb::bench::ThreadCpuMs();
    mb::Engine::Get().Tick(kFrameSeconds);
    if (frameMs) {
      // The game's update and the GL submission: what the rasteriser's threads cannot share.
      if (mainMs) mainMs->push_back(mb::bench::ThreadCpuMs() - m0);
      glFinish();
      if (cpuMs) cpuMs->push_back(mb::bench::ProcessCpuMs() - c0);
      frameMs->push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (drawCalls) drawCalls->push_back(mb::Renderer::stats().drawCalls);
      if (mb::Settings::GetBool("RenderProfile", false)) {
        const mb::RenderStats& s = mb::Renderer::stats();
        float* sums[] = {&g_profile[0], &g_profile[1], &g_profile[2],
                         &g_profile[3], &g_profile[4], &g_profile[5]};
        const float v[] = {s.shadowMs,      s.opaqueMs,   s.skyMs,
                           s.transparentMs, s.particleMs, s.resolveMs};
        for (int i = 0; i < 6; ++i) *sums[i] += v[i];
        g_profile[6] += 1;
      }
      mb::Window::Swap();
    }
    ++done;
  }
  return done;
}

// A folder of the benchmark's own, removed however main returns ("" removes nothing).
struct RemovedAtExit {
  std::string dir;
  ~RemovedAtExit() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The stress level: an asset folder beside the real one (links to every file) whose level 12
// holds the real one's pieces four times over, the copies side by side with the course 250
// world units apart. The start, checkpoints and bay stay single: the ride and its game stay
// level 12's. Returns the folder, or "" with the reason printed.
std::string MakeStressAssets() {
  namespace fs = std::filesystem;
  const fs::path real = MB_ASSET_DIR;
  const fs::path dir = fs::temp_directory_path() / ("motorbike-stress-" + std::to_string(getpid()));
  std::error_code ec;
  fs::remove_all(dir, ec);
  auto linkAllBut = [&](const fs::path& from, const fs::path& to, const std::string& except) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) {
      if (e.path().filename() == except) continue;
      fs::create_symlink(e.path(), to / e.path().filename());
    }
  };
  try {
    linkAllBut(real, dir, "templates");
    linkAllBut(real / "templates", dir / "templates", "levels");
    linkAllBut(real / "templates" / "levels", dir / "templates" / "levels", "level12.json");
    std::ifstream in(real / "templates" / "levels" / "level12.json");
    nlohmann::json level = nlohmann::json::parse(in);
    nlohmann::json copies = nlohmann::json::array();
    for (int k = 1; k <= 3; ++k) {
      for (const nlohmann::json& child : level["children"]) {
        const std::string t = child.value("template", "");
        if (t.empty() || t == "pieces/start" || t == "pieces/checkpoint" ||
            t == "pieces/parking_bay") {
          continue;
        }
        nlohmann::json c = child;
        c["name"] = child.value("name", "") + "_copy" + std::to_string(k);
        if (c.contains("position")) c["position"][0] = c["position"][0].get<double>() + 250.0 * k;
        copies.push_back(c);
      }
    }
    for (const nlohmann::json& c : copies) level["children"].push_back(c);
    std::ofstream(dir / "templates" / "levels" / "level12.json") << level.dump();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "level_bench: the stress level cannot be made: %s\n", e.what());
    return "";
  }
  return dir.string();
}

}  // namespace

int main(int argc, char** argv) {
  int only = 0, width = 0, height = 0;
  float seconds = 0;  // a shorter ride than the level's limit (quick comparisons)
  bool headless = true, stress = false;
  std::string dataDir, tempDataDir;
  std::vector<std::pair<std::string, std::string>> overrides;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i], v = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--set" && v.find('=') != std::string::npos) {
      overrides.emplace_back(v.substr(0, v.find('=')), v.substr(v.find('=') + 1));
      ++i;
    } else if (a == "--only") {
      only = std::atoi(v.c_str()), ++i;
    } else if (a == "--width") {
      width = std::atoi(v.c_str()), ++i;
    } else if (a == "--height") {
      height = std::atoi(v.c_str()), ++i;
    } else if (a == "--seconds") {
      seconds = float(std::atof(v.c_str())), ++i;
    } else if (a == "--no-headless") {
      headless = false;
    } else if (a == "--stress") {
      stress = true;
    } else if (a == "--data-dir") {
      dataDir = v, ++i;
    } else {
      std::fprintf(stderr, "level_bench: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  setenv("ALSOFT_DRIVERS", "null", /*overwrite=*/0);
  if (dataDir.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "level-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "level_bench: no temporary data folder in %s\n", pattern.c_str());
      return 1;
    }
    dataDir = tempDataDir = pattern;
  }
  const RemovedAtExit removeData{tempDataDir};
  mb::Paths::SetDataDir(dataDir);
  mb::Paths::SetAssetDir(MB_ASSET_DIR);
  mb::Log::SetConsoleLevel(mb::LogLevel::Error);
  std::string err = mb::Settings::LoadFile(mb::Paths::Asset("settings.json"));
  // After the file: it replaces every value it names.
  for (const auto& [name, value] : overrides) mb::Settings::Set(name, value);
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
  const int kStressNumber = 12;
  std::string stressDir;
  if (stress) {
    if (int(list.levels.size()) < kStressNumber) {
      std::fprintf(stderr, "level_bench: no level 12 to build the stress level on\n");
      return 1;
    }
    stressDir = MakeStressAssets();
    if (stressDir.empty()) return 1;
    LevelFigures f;
    f.number = kStressNumber;
    f.stress = true;
    figures.push_back(f);
  }
  auto limitOf = [&](int level) {
    const float limit = float(list.levels[size_t(level)].timeLimit);
    return seconds > 0 ? std::min(seconds, limit) : limit;
  };
  auto useAssets = [&](const LevelFigures& f) {
    mb::Paths::SetAssetDir(f.stress ? stressDir : std::string(MB_ASSET_DIR));
  };

  // Headless first: no GL context exists yet, as in a --headless run.
  for (LevelFigures& f : figures) {
    if (!headless) break;
    const int level = f.number - 1;
    useAssets(f);
    if (!StartLevel(level, RidePath(f.number))) return 1;
    const auto t0 = Clock::now();
    const int frames = Ride(limitOf(level), nullptr, nullptr);
    f.headlessWall = std::chrono::duration<double>(Clock::now() - t0).count();
    f.simSeconds = frames * double(kFrameSeconds);
    f.won = Constants::isParkingComplete;
    f.stars = f.won && Constants::starsPerLevel ? (*Constants::starsPerLevel)[size_t(level)] : 0;
  }

  mb::WindowOptions o;
  o.offscreen = true;
  o.vsync = false;
  o.width = width > 0 ? width : mb::Settings::GetInt("BenchWidth", 1280);
  o.height = height > 0 ? height : mb::Settings::GetInt("BenchHeight", 720);
  std::string error;
  if (!mb::Window::Open(o, error)) {
    std::fprintf(stderr, "level_bench: no offscreen GL: %s\n", error.c_str());
    return 1;
  }
  // The floor before the game's renderer exists: nothing of the game is in its figures.
  const mb::bench::FloorFigures floor = mb::bench::MeasureGlFloor(o.width, o.height);
  if (!mb::InitRenderers(error)) {
    std::fprintf(stderr, "level_bench: no offscreen GL: %s\n", error.c_str());
    return 1;
  }
  if (stress) {
    // What only a first level pays (fonts, shaders linked, sounds built) is paid here, untimed,
    // so that level 12's load and the stress level's compare like for like.
    useAssets(figures.front());
    if (!StartLevel(kStressNumber - 1, RidePath(kStressNumber))) return 1;
    Ride(0.5f, nullptr, nullptr);
  }
  for (LevelFigures& f : figures) {
    const int level = f.number - 1;
    useAssets(f);
    const auto t0 = Clock::now();
    if (!StartLevel(level, RidePath(f.number))) return 1;
    std::vector<double> frameMs, drawCalls, cpuMs, mainMs;
    // The first frame is part of loading: it builds and uploads what the level shows.
    Ride(kFrameSeconds, &frameMs, nullptr);
    f.loadMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    frameMs.clear();
    Ride(limitOf(level), &frameMs, &drawCalls, &cpuMs, &mainMs);
    f.cpuMsMedian = Median(cpuMs);
    f.mainMsMedian = Median(mainMs);
    f.frameMsMedian = Median(frameMs);
    const size_t warm = std::min(frameMs.size(), size_t(1.0f / kFrameSeconds));
    const bool ended = Constants::isParkingComplete || Constants::isGameOver;
    if (ended && !frameMs.empty()) f.endFrameMs = frameMs.back();
    const size_t riding = frameMs.size() - (ended && !frameMs.empty() ? 1 : 0);
    if (riding > warm) {
      auto worst =
          std::max_element(frameMs.begin() + ptrdiff_t(warm), frameMs.begin() + ptrdiff_t(riding));
      f.frameMsWorst = *worst;
      f.worstAtSeconds = double(worst - frameMs.begin() + 1) * kFrameSeconds;
    }
    f.drawCalls = int(Median(drawCalls));
    if (g_profile[6] > 0) {
      const float n = g_profile[6];
      std::fprintf(stderr,
                   "level %d%s phases (ms a frame): shadow %.2f, opaque %.2f, sky %.2f, "
                   "transparent %.2f, particles %.2f, resolve %.2f\n",
                   f.number, f.stress ? " (stress)" : "", g_profile[0] / n, g_profile[1] / n,
                   g_profile[2] / n, g_profile[3] / n, g_profile[4] / n, g_profile[5] / n);
      for (float& p : g_profile) p = 0;
    }
    if (!headless) {
      f.won = Constants::isParkingComplete;
      f.stars = f.won && Constants::starsPerLevel ? (*Constants::starsPerLevel)[size_t(level)] : 0;
    }
  }
  mb::Engine::Get().Reset();
  mb::AudioSystem::Get().Close();
  mb::ShutdownUIGraphics();
  mb::ShutdownRenderer();
  mb::Window::Close();
  if (!stressDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(stressDir, ec);
  }

  double worstFactor = 1e30, worstFrame = 0, worstOverMedian = 0;
  int slowest = 0, worstFrameLevel = 0;
  bool allWon = true;
  std::vector<double> medians;
  const LevelFigures* twelve = nullptr;
  const LevelFigures* stressed = nullptr;
  for (const LevelFigures& f : figures) {
    const double factor = f.headlessWall > 0 ? f.simSeconds / f.headlessWall : 0;
    std::fprintf(
        stderr,
        "level %2d%s: %5.1f s ridden, %s with %d stars, headless %.1fx realtime, "
        "frame median %.2f ms (CPU %.2f ms, main thread %.2f ms), worst %.2f ms (at %.1f s), "
        "%d draw calls, loaded in %.0f ms\n",
        f.number, f.stress ? " (stress)" : "", f.simSeconds, f.won ? "won" : "NOT won", f.stars,
        factor, f.frameMsMedian, f.cpuMsMedian, f.mainMsMedian, f.frameMsWorst, f.worstAtSeconds,
        f.drawCalls, f.loadMs);
    if (f.stress) {
      stressed = &f;
      continue;
    }
    if (f.number == kStressNumber) twelve = &f;
    medians.push_back(f.frameMsMedian);
    allWon = allWon && f.won && f.stars == 3;
    if (headless && factor < worstFactor) {
      worstFactor = factor;
      slowest = f.number;
    }
    if (f.frameMsMedian > worstFrame) {
      worstFrame = f.frameMsMedian;
      worstFrameLevel = f.number;
    }
    if (f.frameMsMedian > 0)
      worstOverMedian = std::max(worstOverMedian, f.frameMsWorst / f.frameMsMedian);
  }
  if (!headless) worstFactor = 0;
  const double allMedian = Median(medians);
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf(
      "{\"levels\": %d, \"width\": %d, \"height\": %d, \"floor_1pass_ms\": %.3f, "
      "\"floor_3pass_ms\": %.3f, \"floor_3pass_cpu_ms\": %.3f, \"realtime_factor_min\": %.1f, "
      "\"frame_ms_median_max\": %.3f, "
      "\"frame_ms_median_all\": %.3f, \"all_vs_floor3\": %.2f, \"worst_over_median_max\": %.2f",
      int(medians.size()), o.width, o.height, floor.onePassMs, floor.threePassMs,
      floor.threePassCpuMs, worstFactor, worstFrame, allMedian, ratio(allMedian, floor.threePassMs),
      worstOverMedian);
  if (twelve) {
    std::printf(
        ", \"level12_frame_ms\": %.3f, \"level12_vs_floor3\": %.2f, "
        "\"level12_cpu_ms\": %.3f, \"level12_cpu_vs_floor3_cpu\": %.2f, "
        "\"level12_main_thread_ms\": %.3f, "
        "\"level12_worst_over_median\": %.2f, \"level12_end_frame_ms\": %.1f, "
        "\"level12_draw_calls\": %d, "
        "\"level12_load_ms\": %.1f",
        twelve->frameMsMedian, ratio(twelve->frameMsMedian, floor.threePassMs), twelve->cpuMsMedian,
        ratio(twelve->cpuMsMedian, floor.threePassCpuMs), twelve->mainMsMedian,
        ratio(twelve->frameMsWorst, twelve->frameMsMedian), twelve->endFrameMs, twelve->drawCalls,
        twelve->loadMs);
  }
  if (stressed && twelve) {
    std::printf(
        ", \"stress_frame_ms\": %.3f, \"stress_vs_level12_frame\": %.2f, "
        "\"stress_load_ms\": %.1f, \"stress_vs_level12_load\": %.2f",
        stressed->frameMsMedian, ratio(stressed->frameMsMedian, twelve->frameMsMedian),
        stressed->loadMs, ratio(stressed->loadMs, twelve->loadMs));
  }
  std::printf(", \"slowest_level\": %d, \"worst_frame_level\": %d, \"all_won\": %s}\n", slowest,
              worstFrameLevel, allWon ? "true" : "false");
  return 0;
}

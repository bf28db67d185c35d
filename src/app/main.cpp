// motorbike: the program. Reads flags and settings, opens the progress store, loads the first
// scene and runs frames: headless (fixed 1/60 s frames, no GL), offscreen (GL, for screenshots)
// or in a window. Headless and offscreen runs end with one JSON line describing the outcome.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "app/register_types.h"
#include "app/run_options.h"
#include "game/constants.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/random.h"
#include "platform/core/settings.h"
#include "platform/loop/engine.h"
#include "platform/loop/outcome.h"
#include "platform/loop/scene_manager.h"
#include "platform/loop/time.h"
#include "platform/scene/layers.h"
#include "platform/store/pref_store.h"

#if HAVE_MB_GAME_AUDIO
#include "audio/export_sounds.h"
#endif
#if HAVE_MB_UI
#include "platform/ui/ride_player.h"
#include "platform/ui/ui_system.h"
#endif
#if HAVE_MB_AUDIO
#include "platform/audio/audio_system.h"
#endif
#if HAVE_MB_RENDER
#include "platform/render/renderer.h"
#endif
#if HAVE_MB_APP
#include <chrono>

#include "platform/app/application.h"
#include "platform/app/window.h"
#include "platform/core/debug_draw.h"
#endif
#if HAVE_MB_APP && defined(__EMSCRIPTEN__)
#include "platform/app/browser.h"
#endif

namespace {

using namespace mb;

constexpr float kHeadlessFrameSeconds = 1.0f / 60.0f;
constexpr int kMenuScene = 0;
constexpr int kLevelScene = 1;

// Settings: shipped file, then the user's file, then --set flags.
bool LoadSettings(const RunOptions& opt) {
  std::string err = Settings::LoadFile(Paths::Asset("settings.json"));
  if (!err.empty()) {
    std::fprintf(stderr, "motorbike: %s\n", err.c_str());
    return false;
  }
  if (!opt.settingsFile.empty()) {
    err = Settings::MergeFile(opt.settingsFile, /*optional=*/false);
  } else {
    err = Settings::MergeFile(Paths::Data("settings.json"), /*optional=*/true);
  }
  if (!err.empty()) {
    std::fprintf(stderr, "motorbike: %s\n", err.c_str());
    return false;
  }
  for (const auto& [name, value] : opt.sets) Settings::Set(name, value);
  return true;
}

nlohmann::json GameStateFields() {
  nlohmann::json j;
  j["CurrentLevel"] = Constants::CurrentLevel;
  j["CurrentCharacter"] = Constants::CurrentCharacter;
  j["Coins"] = Constants::Coins;
  j["Score"] = Constants::Score;
  j["Flips"] = Constants::Flips;
  j["LevelPlayTime"] = Constants::LevelPlayTime;
  j["isGamePause"] = Constants::isGamePause;
  j["isGameOver"] = Constants::isGameOver;
  j["isParkingComplete"] = Constants::isParkingComplete;
  j["BonusLevel"] = Constants::BonusLevel;
  j["gameOverReason"] = Constants::gameOverReason;
  j["TotalLives"] = Constants::TotalLives;
  j["LivesLeft"] = Constants::LivesLeft;
  j["scenetoload"] = Constants::scenetoload;
  const Vector3& p = Constants::latestRevivePosition;
  j["latestRevivePosition"] = {p.x, p.y, p.z};
  return j;
}

// The first scene: a scene file, a level, a bonus level or the menu.
bool LoadFirstScene(const RunOptions& opt) {
  std::string err;
  if (!opt.sceneFile.empty()) {
    err = SceneManager::LoadSceneNow(opt.sceneFile, -1);
  } else {
    int index = kMenuScene;
    if (opt.level || opt.bonus) {
      index = kLevelScene;
      if (opt.level) Constants::CurrentLevel = *opt.level;
      Constants::BonusLevel = opt.bonus;
      Constants::scenetoload = kLevelScene;
    }
    const auto& build = SceneManager::buildScenes();
    if (index >= int(build.size())) {
      err = "assets/build.json lists no scene with build index " + std::to_string(index);
    } else {
      err = SceneManager::LoadSceneNow(Paths::Asset(build[size_t(index)]), index);
    }
  }
  if (!err.empty()) {
    std::fprintf(stderr, "motorbike: %s\n", err.c_str());
    return false;
  }
  return true;
}

void PrintOutcome(const RunOptions& opt, int frames) {
  nlohmann::json out = Outcome::Collect();
  out["frames"] = frames;
  out["time"] = Time::time();
  out["unscaled_time"] = Time::unscaledTime();
  out["seed"] = opt.seed;
  out["scene"] = SceneManager::GetActiveSceneBuildIndex();
  out["errors"] = Log::ErrorCount();
  out.update(GameStateFields());
  std::printf("%s\n", out.dump().c_str());
  std::fflush(stdout);
}

bool QuitRequested() {
#if HAVE_MB_APP
  return Application::quitRequested();
#else
  return false;
#endif
}

int RunHeadless(const RunOptions& opt) {
  const int frames = int(opt.maxSeconds / kHeadlessFrameSeconds + 0.5f);
  int done = 0;
  while (done < frames && !QuitRequested()) {
    Engine::Get().Tick(kHeadlessFrameSeconds);
    ++done;
  }
  PrintOutcome(opt, done);
  return 0;
}

#if HAVE_MB_APP
// The window (or offscreen surface) and the renderers, before the first scene is built.
bool OpenDisplay(const RunOptions& opt) {
  WindowOptions w;
  w.width = opt.width;
  w.height = opt.height;
  w.offscreen = opt.mode == RunOptions::Mode::Offscreen;
  w.fullscreen = opt.fullscreen;
  std::string err;
  if (!Window::Open(w, err)) {
    std::fprintf(stderr, "motorbike: %s\n", err.c_str());
    return false;
  }
  if (!InitRenderers(err)) {
    std::fprintf(stderr, "motorbike: %s\n", err.c_str());
    Window::Close();
    return false;
  }
  if (opt.debugDraw) {
    DebugDraw::SetEnabled(true);
#if HAVE_MB_RENDER
    Renderer::SetDebugView(true);
#endif
  }
  return true;
}

void CloseDisplay() {
#if HAVE_MB_UI
  ShutdownUIGraphics();
#endif
#if HAVE_MB_RENDER
  ShutdownRenderer();
#endif
  Window::Close();
}

// Offscreen runs use fixed frames (reproducible screenshots); a window follows the clock.
int RunWithWindow(const RunOptions& opt) {
  const bool offscreen = opt.mode == RunOptions::Mode::Offscreen;
  std::string err;
  float limit = opt.maxSeconds;
  if (offscreen && limit < 0) limit = opt.at >= 0 ? opt.at + kHeadlessFrameSeconds : 30.0f;
  bool shotTaken = opt.screenshot.empty();
  int frames = 0;
  int status = 0;
  auto last = std::chrono::steady_clock::now();
  while (Window::PumpEvents()) {
    float dt = kHeadlessFrameSeconds;
    if (!offscreen) {
      auto now = std::chrono::steady_clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    Engine::Get().Tick(dt);
    ++frames;
    if (!shotTaken && Time::unscaledTime() + 1e-4f >= opt.at) {
      shotTaken = true;
      if (!Window::SaveScreenshot(opt.screenshot, err)) {
        std::fprintf(stderr, "motorbike: %s\n", err.c_str());
        status = 1;
      }
    }
    Window::Swap();
    if (limit > 0 && Time::unscaledTime() + 1e-4f >= limit) break;
  }
  if (offscreen) PrintOutcome(opt, frames);
  return status;
}
#endif

#if HAVE_MB_APP && defined(__EMSCRIPTEN__)
// The page's loop: one tick per animation frame, on the browser's clock, or fixed 1/60 s frames
// when the run has a time limit (as the headless program steps), which end with the outcome
// line on the console. The quit dialog's quit ends the loop and the page offers a new start.
void RunInBrowser(const RunOptions& opt) {
  static RunOptions options;
  static int frames = 0;
  static double last = 0;
  options = opt;
  last = Browser::NowSeconds();
  Browser::RunFrames([] {
    if (!Window::PumpEvents()) {
      Browser::ShowEnded("Thanks for playing");
      return false;
    }
    float dt = kHeadlessFrameSeconds;
    const double now = Browser::NowSeconds();
    if (options.maxSeconds <= 0) dt = float(now - last);
    last = now;
    Engine::Get().Tick(dt);
    ++frames;
    Browser::FrameDrawn();
    if (options.maxSeconds > 0 && Time::unscaledTime() + 1e-4f >= options.maxSeconds) {
      PrintOutcome(options, frames);
      Browser::ShowEnded("Run complete");
      return false;
    }
    return true;
  });
}
#endif

}  // namespace

int main(int argc, char** argv) {
  RunOptions opt;
  std::string message;
  switch (ParseRunOptions(argc, argv, opt, message)) {
    case ParseResult::ExitOk:
      std::printf("%s", message.c_str());
      return 0;
    case ParseResult::BadFlags:
      std::fprintf(stderr, "%s\n", message.c_str());
      return 2;
    case ParseResult::Run:
      break;
  }

  if (opt.mode != RunOptions::Mode::Window) {
    // Runs without a player listening: OpenAL's null output, never the sound card.
    setenv("ALSOFT_DRIVERS", "null", /*overwrite=*/0);
  }
  if (const char* assets = std::getenv("MOTORBIKE_ASSET_DIR")) {
    Paths::SetAssetDir(assets);
  } else {
    Paths::SetAssetDir(MB_ASSET_DIR);
  }
  if (!opt.dataDir.empty()) Paths::SetDataDir(opt.dataDir);
  if (!Paths::MakeDirs(Paths::DataDir())) {
    std::fprintf(stderr, "motorbike: cannot create the data folder %s\n", Paths::DataDir().c_str());
    return 1;
  }
  Random::InitState(opt.seed);
  if (!LoadSettings(opt)) return 2;
  if (!PrefStore::OpenMainInDataDir()) {
    Log::Error("the progress store could not be opened; progress will not be kept this run");
  }
  if (Paths::Exists(Paths::Asset("layers.json"))) {
    std::string err = Layers::LoadFile(Paths::Asset("layers.json"));
    if (!err.empty()) {
      std::fprintf(stderr, "motorbike: %s\n", err.c_str());
      return 1;
    }
  }
  RegisterAllTypes();
  if (!opt.exportSounds.empty()) {
#if HAVE_MB_GAME_AUDIO
    std::string failure = ExportSounds(opt.exportSounds);
    if (!failure.empty()) {
      std::fprintf(stderr, "motorbike: %s\n", failure.c_str());
      return 1;
    }
    return 0;
#else
    std::fprintf(stderr, "motorbike: this build has no sound\n");
    return 1;
#endif
  }
#if HAVE_MB_APP
  Application::RegisterOutcome();
#endif

  std::string err = SceneManager::LoadBuildSettings();
  if (!err.empty()) {
    std::fprintf(stderr, "motorbike: %s\n", err.c_str());
    return 1;
  }
  InitSystems();
  if (!opt.ride.empty()) {
#if HAVE_MB_UI
    std::string rideError;
    if (!RidePlayer::Load(opt.ride, rideError)) {
      std::fprintf(stderr, "motorbike: %s\n", rideError.c_str());
      return 2;
    }
#else
    std::fprintf(stderr, "motorbike: this build cannot play rides\n");
    return 2;
#endif
  }
#if HAVE_MB_APP
  const bool display = opt.mode != RunOptions::Mode::Headless;
  if (display && !OpenDisplay(opt)) return 1;
#endif
  if (!LoadFirstScene(opt)) return 1;

  int status = 0;
#if HAVE_MB_APP && defined(__EMSCRIPTEN__)
  // The page runs the frames from here on; nothing is torn down when main returns.
  if (opt.mode != RunOptions::Mode::Headless) {
    RunInBrowser(opt);
    return 0;
  }
#endif
  if (opt.mode == RunOptions::Mode::Headless) {
    status = RunHeadless(opt);
  } else {
#if HAVE_MB_APP
    status = RunWithWindow(opt);
#else
    std::fprintf(stderr, "motorbike: this build has no window support; use --headless\n");
    status = 1;
#endif
  }
  Engine::Get().Reset();
#if HAVE_MB_AUDIO
  AudioSystem::Get().Close();
#endif
#if HAVE_MB_APP
  if (display) CloseDisplay();
#endif
  return status;
}

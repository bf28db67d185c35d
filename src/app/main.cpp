// motorbike: the program. Reads flags and settings, opens the progress store, loads the first
// scene and runs frames: headless (fixed 1/60 s frames, no GL), offscreen (GL, for screenshots)
// or in a window. Headless and offscreen runs end with one JSON line describing the outcome.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/autopilot.h"
#include "app/overhead_view.h"
#include "app/pilot.h"
#include "app/register_types.h"
#include "app/run_options.h"
#include "audio/export_sounds.h"
#include "audio/sound_bank.h"
#include "audio/sound_report.h"
#include "game/level_list.h"
#include "platform/app/application.h"
#include "platform/app/window.h"
#include "platform/audio/audio_system.h"
#include "platform/core/debug_draw.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/random.h"
#include "platform/core/settings.h"
#include "platform/loop/engine.h"
#include "platform/loop/outcome.h"
#include "platform/loop/resources.h"
#include "platform/loop/scene_manager.h"
#include "platform/loop/time.h"
#include "platform/render/renderer.h"
#include "platform/scene/layers.h"
#include "platform/store/pref_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ride_player.h"
#include "platform/ui/ui_system.h"
#include "state/constants.h"
#include "state/last_run.h"
#include "state/player_prefs_manager.h"
#ifdef __EMSCRIPTEN__
#include "platform/app/browser.h"
#endif

namespace {

using namespace mb;

#ifdef __EMSCRIPTEN__
constexpr float kBrowserFrameSeconds = 1.0f / 60.0f;  // a timed page's fixed frames
#endif
// When the program started, for the start-up figure logged with the first drawn frame.
const auto kProcessStart = std::chrono::steady_clock::now();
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
    if (!err.empty()) {
      std::fprintf(stderr, "motorbike: %s\n", err.c_str());
      return false;
    }
  } else {
    // A broken file in the data folder must not stop a windowed start nobody reads stderr of:
    // it is ignored whole (MergeFile changes nothing on an error) with one warning.
    err = Settings::MergeFile(Paths::Data("settings.json"), /*optional=*/true);
    if (!err.empty()) Log::Warn(err + "; starting on the shipped settings");
  }
  for (const auto& [name, value] : opt.sets) {
    err = Settings::SetChecked(name, value);
    if (!err.empty()) {
      std::fprintf(stderr, "motorbike: --set %s: %s (see --help)\n", name.c_str(), err.c_str());
      return false;
    }
  }
  // The best run raced instead of the stored one (read by the level's BestRun).
  if (!opt.ghost.empty()) Settings::Set("GhostFile", opt.ghost);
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

int TableEntry(const std::optional<std::vector<int32_t>>& table, int index) {
  if (!table || index < 0 || index >= int(table->size())) return 0;
  return (*table)[size_t(index)];
}

// How the level run stands at the end: won, lost or still running, the stars of this run, the
// level's time limit, the UI screens open, and what the store holds.
nlohmann::json RunFields() {
  nlohmann::json j;
  j["outcome"] = Constants::isParkingComplete ? "won" : Constants::isGameOver ? "lost" : "running";
  const int level = Constants::CurrentLevel;
  j["stars"] = Constants::isParkingComplete && !Constants::BonusLevel
                   ? TableEntry(Constants::starsPerLevel, level)
                   : 0;
  j["timeLimit"] = TableEntry(Constants::timePerLevel, level);
  nlohmann::json screens = nlohmann::json::array();
  for (Canvas* canvas : GameObject::FindObjectsOfType<Canvas>()) {
    GameObject& o = canvas->gameObject();
    if (!o.transform().parent()) screens.push_back(o.name());
  }
  j["screens"] = screens;
  j["UnlockLevels"] = PlayerPrefsManager::GetUnlockLevels();
  j["AvailableCredit"] = PlayerPrefsManager::AvailableCredit();
  j["stored"] = {{"CurrentLevel", PlayerPrefsManager::CurrentLevel()},
                 {"UnlockLevels", PlayerPrefsManager::GetUnlockLevels()},
                 {"AvailableCredit", PlayerPrefsManager::AvailableCredit()},
                 {"Stars", PlayerPrefsManager::GetLevelStars(level)},
                 {"TotalStars", PlayerPrefsManager::TotalStars()},
                 {"CurrentCharacter", PlayerPrefsManager::CurrentCharacter()}};
  return j;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(a, ea);
  const auto cb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

// A run started straight into the level scene skips the boot of the menu scene: the two
// long-lived managers it would have made (kept across scene loads) are made here instead.
void MakeBootManagers() {
  for (const char* name : {"AdsManager", "AudioManager"}) {
    if (GameObject::FindWithTag(name)) continue;
    if (GameObject* original = Resources::Load(name)) {
      Instantiate(original);
    } else {
      Log::Error(std::string("no template ") + name + " for a run that starts in a level");
    }
  }
}

// The first scene: a scene file, a level, a bonus level or the menu.
bool LoadFirstScene(const RunOptions& opt) {
  std::string err;
  const auto& build = SceneManager::buildScenes();
  if (!opt.sceneFile.empty()) {
    const bool levelScene = int(build.size()) > kLevelScene &&
                            SameFile(opt.sceneFile, Paths::Asset(build[kLevelScene]));
    if (levelScene) MakeBootManagers();
    err = SceneManager::LoadSceneNow(opt.sceneFile, levelScene ? kLevelScene : -1);
  } else {
    int index = kMenuScene;
    if (opt.level || opt.bonus) {
      index = kLevelScene;
      if (opt.level) Constants::CurrentLevel = *opt.level;
      Constants::BonusLevel = opt.bonus;
      Constants::BonusLevelChoice = opt.bonusLevel;
      Constants::scenetoload = kLevelScene;
      MakeBootManagers();
      LastRun::LevelLoading();
    }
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
  out.update(RunFields());
  std::printf("%s\n", out.dump().c_str());
  std::fflush(stdout);
}

bool QuitRequested() { return Application::quitRequested(); }

// A lost run is kept going this long (unscaled seconds) before --until-decided ends it, so that
// the outcome line shows where the bike came to (in the water, say).
constexpr float kAfterLossSeconds = 0.6f;

// Seconds of one fixed frame of a headless or offscreen run (--frame-rate).
float FixedFrameSeconds(const RunOptions& opt) { return 1.0f / float(opt.frameRate); }

int RunHeadless(const RunOptions& opt) {
  const float dt = FixedFrameSeconds(opt);
  const int frames = int(opt.maxSeconds / dt + 0.5f);
  int done = 0;
  float lostAt = -1;  // unscaled seconds
  const auto rideStart = std::chrono::steady_clock::now();
  while (done < frames && !QuitRequested()) {
    Engine::Get().Tick(dt);
    ++done;
    if (!opt.untilDecided) continue;
    if (Constants::isParkingComplete) break;
    if (Constants::isGameOver && lostAt < 0) lostAt = Time::unscaledTime();
    if (lostAt >= 0 && Time::unscaledTime() - lostAt >= kAfterLossSeconds) break;
  }
  // bench/memory_bench reads the frames alone, without start-up and shut-down.
  if (std::getenv("MOTORBIKE_RIDE_TIMING")) {
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - rideStart).count();
    std::fprintf(stderr, "ride frames %d wall seconds %.6f\n", done, wall);
  }
  PrintOutcome(opt, done);
  return 0;
}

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
    Renderer::SetDebugView(true);
  }
  return true;
}

void CloseDisplay() {
  ShutdownUIGraphics();
  ShutdownRenderer();
  Window::Close();
}

// Offscreen runs use fixed frames (reproducible screenshots); a window follows the clock.
int RunWithWindow(const RunOptions& opt) {
  const bool offscreen = opt.mode == RunOptions::Mode::Offscreen;
  std::string err;
  float limit = opt.maxSeconds;
  const float fixedFrame = FixedFrameSeconds(opt);
  if (offscreen && limit < 0) limit = opt.at >= 0 ? opt.at + fixedFrame : 30.0f;
  bool shotTaken = opt.screenshot.empty();
  int frames = 0;
  int status = 0;
  auto last = std::chrono::steady_clock::now();
  while (Window::PumpEvents()) {
    float dt = fixedFrame;
    if (!offscreen) {
      auto now = std::chrono::steady_clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    Engine::Get().Tick(LastRun::FrameSeconds(dt));  // a replay steps with its run's frames
    ++frames;
    if (!shotTaken && Time::unscaledTime() + 1e-4f >= opt.at) {
      shotTaken = true;
      if (!Window::SaveScreenshot(opt.screenshot, err)) {
        std::fprintf(stderr, "motorbike: %s\n", err.c_str());
        status = 1;
      }
    }
    Window::Swap();
    if (frames == 1) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - kProcessStart);
      Log::Info("first frame drawn " + std::to_string(ms.count()) + " ms after start");
      // bench/start_bench times the launch up to this line: the menu is drawn and its buttons
      // answer from the next tick on.
      if (std::getenv("MOTORBIKE_FIRST_FRAME_MARK")) {
        std::fprintf(stderr, "first frame\n");
        std::fflush(stderr);
      }
    }
    if (limit > 0 && Time::unscaledTime() + 1e-4f >= limit) break;
  }
  if (!shotTaken) {
    // Asked for and not written (the window was closed first): the caller must know.
    std::fprintf(stderr,
                 "motorbike: the run ended before --at %g: no screenshot was written to %s\n",
                 double(opt.at), opt.screenshot.c_str());
    status = 1;
  }
  if (offscreen) PrintOutcome(opt, frames);
  return status;
}

#ifdef __EMSCRIPTEN__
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
    float dt = kBrowserFrameSeconds;
    const double now = Browser::NowSeconds();
    if (options.maxSeconds <= 0) dt = float(now - last);
    last = now;
    Engine::Get().Tick(LastRun::FrameSeconds(dt));  // a replay steps with its run's frames
    ++frames;
    Browser::FrameDrawn();
    // The screen stays awake while a level runs (not while it is paused or in the menus).
    static bool riding = false;
    const bool ridingNow = SceneManager::GetActiveSceneBuildIndex() == 1 && Time::timeScale() > 0;
    if (ridingNow != riding) Browser::SetRiding(riding = ridingNow);
    if (options.maxSeconds > 0 && Time::unscaledTime() + 1e-4f >= options.maxSeconds) {
      PrintOutcome(options, frames);
      Browser::ShowEnded("Run complete");
      return false;
    }
    return true;
  });
}
#endif

int RunProgram(int argc, char** argv) {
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
  {
    std::vector<std::string> tried;
    const std::string assets = Paths::LocateAssetDir(&tried);
    if (assets.empty()) {
      std::string where;
      for (const std::string& t : tried) where += (where.empty() ? "" : ", ") + t;
      std::fprintf(
          stderr,
          "motorbike: cannot find the game's assets (looked in %s); set MOTORBIKE_ASSET_DIR\n",
          where.c_str());
      return 1;
    }
    Paths::SetAssetDir(assets);
  }
  if (!opt.dataDir.empty()) Paths::SetDataDir(opt.dataDir);
  if (!Paths::MakeDirs(Paths::DataDir())) {
    std::fprintf(stderr, "motorbike: cannot create the data folder %s\n", Paths::DataDir().c_str());
    return 1;
  }
  // Two copies on one data folder would each save from their own cache and lose updates.
  std::string lockError;
  if (!Paths::LockDataDir(lockError)) {
    std::fprintf(stderr, "motorbike: %s\n", lockError.c_str());
    return 1;
  }
  // Files the run writes for the player never land on the store, its lock or a device.
  for (const auto& [flag, path] :
       {std::pair<const char*, const std::string&>{"--screenshot", opt.screenshot},
        {"--record-ride", opt.recordRide}}) {
    const std::string why = path.empty() ? "" : Paths::RefuseOutputFile(path);
    if (!why.empty()) {
      std::fprintf(stderr, "motorbike: %s %s: %s\n", flag, path.c_str(), why.c_str());
      return 2;
    }
  }
  if (!opt.exportSounds.empty()) {
    const std::string why = Paths::RefuseOutputFolder(opt.exportSounds);
    if (!why.empty()) {
      std::fprintf(stderr, "motorbike: --export-sounds %s: %s\n", opt.exportSounds.c_str(),
                   why.c_str());
      return 2;
    }
  }
  Random::InitState(opt.seed);
  DeclareAllSettings();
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
    std::string failure = ExportSounds(opt.exportSounds);
    if (!failure.empty()) {
      std::fprintf(stderr, "motorbike: %s\n", failure.c_str());
      return 1;
    }
    return 0;
  }
  if (opt.soundReport) {
    std::fputs(SoundReport().c_str(), stdout);
    return 0;
  }
  if (opt.mode == RunOptions::Mode::Window) {
    // The music is the one sound that takes long to make: a worker makes it (or reads it from
    // the cache) while the window opens; another makes the effects, so that no frame pays for
    // a sound's first play. Sound pauses while the window is hidden.
    SoundBank::PrefetchMusic();
    SoundBank::PrefetchEffects();
    Window::SetVisibilityHandler([](bool visible) { AudioSystem::Get().SetHidden(!visible); });
  } else {
    // Nobody listens: no device, so no clip is ever synthesized.
    AudioSystem::Get().RunSilent();
  }
  Application::RegisterOutcome();

  std::string err = SceneManager::LoadBuildSettings();
  if (!err.empty()) {
    std::fprintf(stderr, "motorbike: %s\n", err.c_str());
    return 1;
  }
  if (!LevelList::LoadError().empty()) {
    std::fprintf(stderr, "motorbike: %s\n", LevelList::LoadError().c_str());
    return 1;
  }
  if (opt.level) {
    const int levels = int(LevelList::Get().levels.size());
    if (*opt.level >= levels) {
      std::fprintf(stderr,
                   "motorbike: --level %d: the game has levels 0 to %d (assets/levels.json)\n",
                   *opt.level, levels - 1);
      return 2;
    }
  }
  if (opt.bonus) {
    // A bonus run with no bonus level to play is a broken list, not a lost run.
    const int bonusLevels = int(LevelList::Get().bonus.size());
    const int wanted = opt.bonusLevel > 0 ? opt.bonusLevel : 3;  // a random one of the first 3
    if (bonusLevels < wanted) {
      std::fprintf(stderr, "motorbike: --bonus%s: assets/levels.json lists %d bonus level(s)\n",
                   opt.bonusLevel > 0 ? ("-level " + std::to_string(opt.bonusLevel)).c_str() : "",
                   bonusLevels);
      return 1;
    }
  }
  InitSystems();
  if (!opt.ride.empty()) {
    std::string rideError;
    if (!RidePlayer::Load(opt.ride, rideError)) {
      std::fprintf(stderr, "motorbike: %s\n", rideError.c_str());
      return 2;
    }
  }
  if (!opt.autopilot.empty()) {
    // The autopilot's decisions go into the ride being played (an empty one without --ride).
    std::string apError;
    bool ok = !opt.ride.empty() ||
              RidePlayer::LoadFromText("{\"events\": []}",
                                       opt.recordRide.empty() ? "the pilot's ride" : opt.recordRide,
                                       apError);
    PilotSkill skill;
    if (!opt.pilot.empty() && !PilotSkillByName(opt.pilot, skill)) {
      std::string names;
      for (const std::string& n : PilotSkillNames()) names += (names.empty() ? "" : ", ") + n;
      std::fprintf(stderr, "motorbike: --pilot expects one of %s, got '%s' (see --help)\n",
                   names.c_str(), opt.pilot.c_str());
      return 2;
    }
    for (size_t i = 0; ok && i < opt.autopilot.size(); ++i) {
      ok = opt.pilot.empty() ? Autopilot::Start(opt.autopilot[i], apError)
                             : Pilot::Start(opt.autopilot[i], skill, opt.seed, apError);
    }
    if (!ok) {
      std::fprintf(stderr, "motorbike: %s\n", apError.c_str());
      return 2;
    }
  }
  if (!opt.replayOf.empty()) {
    // The level plays as the replay button plays it: the run's inputs, nothing written.
    std::string why, rideError;
    auto text = Paths::ReadText(opt.replayOf, &why);
    if (!text || !RidePlayer::LoadFromText(*text, opt.replayOf, rideError)) {
      std::fprintf(stderr, "motorbike: --replay-of: %s\n",
                   text ? rideError.c_str() : (opt.replayOf + ": " + why).c_str());
      return 2;
    }
    RidePlayer::Stop();
    LastRun::UseRide(*text, *opt.level);
    Constants::isReplay = true;
  }
  const bool display = opt.mode != RunOptions::Mode::Headless;
  if (display && !OpenDisplay(opt)) return 1;
  if (!LoadFirstScene(opt)) return 1;
  if (opt.overhead) {
    std::string viewError;
    if (!UseOverheadView(viewError)) {
      std::fprintf(stderr, "motorbike: %s\n", viewError.c_str());
      return 1;
    }
  }

  int status = 0;
#ifdef __EMSCRIPTEN__
  // The page runs the frames from here on; nothing is torn down when main returns.
  if (opt.mode != RunOptions::Mode::Headless) {
    RunInBrowser(opt);
    return 0;
  }
#endif
  if (opt.mode == RunOptions::Mode::Headless) {
    status = RunHeadless(opt);
  } else {
    status = RunWithWindow(opt);
  }
  if (!opt.recordRide.empty()) {
    // The autopilot's or the pilot's ride, else the inputs of the last level run (the replay's
    // recording).
    std::string ride;
    if (opt.autopilot.empty()) {
      ride = LastRun::RideJson();
    } else {
      const std::string along = std::filesystem::path(opt.autopilot.front()).filename().string();
      const std::string by =
          opt.pilot.empty() ? std::string("the autopilot")
                            : "the " + opt.pilot + " pilot (seed " + std::to_string(opt.seed) + ")";
      ride = RidePlayer::ToJson("recorded by " + by + " along " + along);
    }
    if (!Paths::WriteText(opt.recordRide, ride)) {
      std::fprintf(stderr, "motorbike: --record-ride: cannot write %s\n", opt.recordRide.c_str());
      status = 1;
    }
  }
  if (!opt.autopilot.empty()) {
    Autopilot::Stop();
    Pilot::Stop();
  }
  Engine::Get().Reset();
  AudioSystem::Get().Close();
  if (display) CloseDisplay();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const int status = RunProgram(argc, argv);
#ifdef __EMSCRIPTEN__
  // The page has no exit status to read: it shows what went wrong instead of its loading bar.
  if (status != 0) Browser::ShowStartFailed(status);
#endif
  return status;
}

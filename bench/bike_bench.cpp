// A 60 s scripted ride of the police bike on the test track, headless (physics, bike, camera,
// HUD layout, skid marks, audio with no device): simulated seconds per wall-clock second.
// Prints {"realtime_factor": ...}.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/sound_bank.h"
#include "bench_report.h"
#include "bike/bike_types.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/loop/engine.h"
#include "platform/loop/resources.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/ui_system.h"

namespace {

using mb::KeyCode;

constexpr float kRideSeconds = 60;
constexpr float kFrameSeconds = 1.0f / 60.0f;

// What the rider holds at time t (seconds): full throttle, a swerve every few seconds, a boost
// and a hand-brake slide now and then, so every part of the bike's step is exercised.
void Script(float t) {
  const float cycle = std::fmod(t, 12.0f);
  mb::Input::InjectKey(KeyCode::W, cycle < 9.5f);
  mb::Input::InjectKey(KeyCode::D, cycle > 3.0f && cycle < 3.8f);
  mb::Input::InjectKey(KeyCode::A, cycle > 6.0f && cycle < 6.8f);
  mb::Input::InjectKey(KeyCode::LeftShift, cycle > 4.5f && cycle < 5.5f);
  mb::Input::InjectKey(KeyCode::Space, cycle > 8.5f && cycle < 9.3f);
  mb::Input::InjectKey(KeyCode::S, cycle > 10.0f);
}

void BM_BikeRide(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    mb::Engine::Get().Reset();
    mb::Resources::Clear();
    mb::Input::Reset();
    mb::Random::InitState(1);
    std::string error;
    if (!mb::SceneFile::LoadIntoScene(mb::Paths::Asset("scenes/test_track.json"), error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.ResumeTiming();
    const int frames = int(kRideSeconds / kFrameSeconds + 0.5f);
    for (int i = 0; i < frames; ++i) {
      Script(float(i) * kFrameSeconds);
      mb::Engine::Get().Tick(kFrameSeconds);
    }
  }
  state.counters["sim_seconds"] = kRideSeconds;
}
BENCHMARK(BM_BikeRide)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("ALSOFT_DRIVERS", "null", /*overwrite=*/0);
  benchmark::Initialize(&argc, argv);
  mb::Paths::SetAssetDir(MB_ASSET_DIR);
  mb::Log::SetConsoleLevel(mb::LogLevel::Error);
  mb::RegisterPhysicsTypes();
  mb::RegisterRenderTypes();
  mb::RegisterAudioTypes();
  mb::RegisterUITypes();
  RegisterBikeTypes();
  mb::SoundBank::RegisterClips();
  // The systems the ride uses, in their rows of the table (the app installs them all).
  mb::InitInput();
  mb::InitPhysics();
  mb::InitAnimation();
  mb::InitAudio();
  mb::InitUI();
  mb::bench::TimingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double secondsPerRide = reporter.NanosPerIteration("BikeRide") * 1e-9;
  benchmark::Shutdown();
  mb::Engine::Get().Reset();
  std::printf("{\"realtime_factor\": %.1f}\n",
              secondsPerRide > 0 ? kRideSeconds / secondsPerRide : 0.0);
  return 0;
}

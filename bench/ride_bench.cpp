// The ride player under a flood: 500,000 ride events all due at the same moment (taps on the
// screen, key presses, presses and releases of a button on a canvas), read from one file's
// text and played in one frame. Prints {"ride_events": ..., "load_seconds": ...,
// "play_seconds": ...}: wall-clock seconds to read the ride and to play the frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_report.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/loop/engine.h"
#include "platform/loop/resources.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/ride_player.h"
#include "platform/ui/ui_core.h"
#include "platform/ui/ui_system.h"

namespace {

constexpr int kEvents = 500000;
constexpr float kFrameSeconds = 1.0f / 60.0f;

// One button in the middle of a 1920 x 1080 screen.
constexpr const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Throttle", "components": [{"type": "RectTransform", "sizeDelta": [300, 200]},
      {"type": "Image"}, {"type": "Button"}]}]}]})";

// Every event at t 0, in turns: a tap beside the button, a key, a press and a release of it.
std::string RideText() {
  std::string text = R"({"description": "flood", "events": [)";
  text.reserve(size_t(kEvents) * 40);
  for (int i = 0; i < kEvents; ++i) {
    if (i) text += ',';
    switch (i % 4) {
      case 0:
        text += R"({"t": 0, "tap": [)" + std::to_string(100 + i % 500) + ", 100]}";
        break;
      case 1:
        text += R"({"t": 0, "key": "Space"})";
        break;
      case 2:
        text += R"({"t": 0, "press": "Throttle"})";
        break;
      default:
        text += R"({"t": 0, "release": "Throttle"})";
        break;
    }
  }
  return text + "]}";
}

bool Prepare(benchmark::State& state) {
  mb::Engine::Get().Reset();
  mb::Resources::Clear();
  mb::Random::InitState(1);
  mb::Input::Reset();
  mb::detail::UICore::Get().ForgetPointers();
  mb::Screen::Set(1920, 1080);
  std::string error;
  if (!mb::SceneFile::LoadIntoSceneFromText(kScene, "ride bench scene", error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  mb::Engine::Get().Tick(kFrameSeconds);  // the canvas lays out
  return true;
}

void BM_RideLoad(benchmark::State& state) {
  const std::string text = RideText();
  for (auto _ : state) {
    std::string error;
    if (!mb::RidePlayer::LoadFromText(text, "flood", error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  mb::RidePlayer::Stop();
}
BENCHMARK(BM_RideLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RidePlay(benchmark::State& state) {
  const std::string text = RideText();
  for (auto _ : state) {
    state.PauseTiming();
    if (!Prepare(state)) return;
    std::string error;
    if (!mb::RidePlayer::LoadFromText(text, "flood", error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.ResumeTiming();
    mb::Engine::Get().Tick(kFrameSeconds);  // every event is due in this frame
    state.PauseTiming();
    if (mb::RidePlayer::eventsPlayed() != kEvents || !mb::RidePlayer::errors().empty()) {
      state.SkipWithError("not every ride event played cleanly");
      return;
    }
    mb::RidePlayer::Stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RidePlay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("ALSOFT_DRIVERS", "null", /*overwrite=*/0);
  benchmark::Initialize(&argc, argv);
  mb::Log::SetConsoleLevel(mb::LogLevel::Error);
  mb::RegisterUITypes();
  mb::InitInput();
  mb::InitUI();
  mb::bench::TimingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double loadSeconds = reporter.NanosPerIteration("RideLoad") * 1e-9;
  const double playSeconds = reporter.NanosPerIteration("RidePlay") * 1e-9;
  benchmark::Shutdown();
  mb::Engine::Get().Reset();
  std::printf("{\"ride_events\": %d, \"load_seconds\": %.3f, \"play_seconds\": %.3f}\n", kEvents,
              loadSeconds, playSeconds);
  return 0;
}

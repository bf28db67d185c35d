// Frame time of a level-sized scene (the gallery's toy city: about 300 objects, soft sun shadows,
// 8 point lights, dust, smoke and boost flames) at 1280x720 offscreen, and the UI draw calls of a
// HUD and of a full menu when the UI toolkit is built (the HUD is drawn over every timed frame).
// Ends with one JSON line:
//   {"frame_ms_median": ..., "ui_draw_calls_hud": ..., "ui_draw_calls_menu": ...}
// Each measured frame is a whole engine tick followed by glFinish, so the GPU work (llvmpipe
// renders on the CPU) is inside the time.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_report.h"
#include "platform/app/window.h"
#include "platform/core/settings.h"
#include "platform/loop/engine.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui_system.h"
#include "sample_screens.h"
#include "toy_city.h"

namespace {

std::vector<double> g_frameMs;
mb::gallery::ToyCityStats g_scene;

void BM_ToyCityFrame(benchmark::State& state) {
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    mb::Engine::Get().Tick(1.0f / 60);
    glFinish();
    auto t1 = std::chrono::steady_clock::now();
    g_frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    mb::Window::Swap();
  }
  const mb::RenderStats& s = mb::Renderer::stats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["instances"] = s.instances;
  state.counters["triangles"] = s.triangles;
  state.counters["shadow_calls"] = s.shadowDrawCalls;
  state.counters["particles"] = s.particles;
  state.counters["point_lights"] = s.pointLights;
  state.counters["objects"] = g_scene.objects;
  if (mb::Settings::GetBool("RenderProfile")) {
    state.counters["shadow_ms"] = s.shadowMs;
    state.counters["opaque_ms"] = s.opaqueMs;
    state.counters["sky_ms"] = s.skyMs;
    state.counters["particle_ms"] = s.particleMs;
    state.counters["resolve_ms"] = s.resolveMs;
  }
}
BENCHMARK(BM_ToyCityFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // --set NAME=VALUE overrides a setting (e.g. MSAA=0) to compare configurations.
  for (int i = 1; i + 1 < argc; ++i) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--set" && v.find('=') != std::string::npos) {
      mb::Settings::Set(v.substr(0, v.find('=')), v.substr(v.find('=') + 1));
    }
  }
  mb::WindowOptions o;
  o.offscreen = true;
  o.vsync = false;
  o.width = mb::Settings::GetInt("BenchWidth", 1280);
  o.height = mb::Settings::GetInt("BenchHeight", 720);
  std::string error;
  if (!mb::Window::Open(o, error) || !mb::InitRenderer()) {
    std::fprintf(stderr, "render_bench: no offscreen GL: %s\n", error.c_str());
    return 1;
  }
  g_scene = mb::gallery::BuildToyCity();
  mb::RegisterUITypes();
  mb::InitUI();
  mb::GameObject* hud = mb::gallery::BuildSampleHud();
  for (int i = 0; i < 30; ++i) mb::Engine::Get().Tick(1.0f / 60);  // particles reach steady state

  benchmark::Initialize(&argc, argv);
  mb::bench::TimingReporter reporter;  // plain table in a pipe, so the JSON line stays clean
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  double median = 0;
  if (!g_frameMs.empty()) {
    std::sort(g_frameMs.begin(), g_frameMs.end());
    median = g_frameMs[g_frameMs.size() / 2];
  }
  // The HUD was drawn in every measured frame; then the full menu takes its place.
  const int hudCalls = mb::ui::DrawCallsLastFrame();
  mb::Destroy(hud);
  mb::Engine::Get().Tick(1.0f / 60);
  mb::gallery::BuildSampleMenu();
  mb::Engine::Get().Tick(1.0f / 60);
  mb::Engine::Get().Tick(1.0f / 60);
  const int menuCalls = mb::ui::DrawCallsLastFrame();
  std::printf(
      "{\"frame_ms_median\": %.3f, \"ui_draw_calls_hud\": %d, \"ui_draw_calls_menu\": %d}\n",
      median, hudCalls, menuCalls);
  mb::ShutdownRenderer();
  mb::Window::Close();
  return 0;
}

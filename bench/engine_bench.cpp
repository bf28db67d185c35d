// One engine tick over 10,000 active objects, each with one component whose Update is empty,
// against a plain loop of 10,000 virtual calls. Prints
// {"tick_ns_per_object": ..., "plain_ns_per_call": ..., "ratio": ...}.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench_report.h"
#include "platform/loop/engine.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace {

constexpr int kObjects = 10000;

class EmptyUpdate : public mb::Component {
  MB_COMPONENT(EmptyUpdate)
 public:
  // The clobber tells the compiler that memory may have changed, so the otherwise empty call
  // cannot be optimised away. PlainImpl does the same, which keeps the two bodies equal and leaves
  // the cost of reaching them as the difference.
  void Update() override { benchmark::ClobberMemory(); }
};

struct Plain {
  virtual ~Plain() = default;
  virtual void Update() = 0;
};
struct PlainImpl final : Plain {
  void Update() override { benchmark::ClobberMemory(); }
};

void BM_EngineTick(benchmark::State& state) {
  mb::Engine::Get().Reset();
  for (int i = 0; i < kObjects; ++i) mb::GameObject::Create("O")->AddComponent<EmptyUpdate>();
  mb::Engine::Get().Tick(1.0f / 60.0f);  // Start for everyone
  for (auto _ : state) mb::Engine::Get().Tick(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * kObjects);
  mb::Engine::Get().Reset();
}
BENCHMARK(BM_EngineTick)->Unit(benchmark::kMicrosecond);

void BM_PlainVirtualLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<Plain>> objects;
  // A separate heap allocation per object, called through the base pointer, so the baseline pays
  // for following pointers as well as for the virtual call.
  for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_unique<PlainImpl>());
  for (auto _ : state) {
    for (auto& o : objects) o->Update();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  mb::bench::TimingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // One iteration covers kObjects updates, so its time is divided by that count: 50,000 ns per
  // tick comes to 5 ns per object. A benchmark left out by a filter reports 0, and the ratio then
  // prints as 0.
  double tickNs = reporter.NanosPerIteration("EngineTick") / kObjects;
  double plainNs = reporter.NanosPerIteration("PlainVirtualLoop") / kObjects;
  std::printf("{\"tick_ns_per_object\": %.3f, \"plain_ns_per_call\": %.3f, \"ratio\": %.3f}\n",
              tickNs, plainNs, plainNs > 0 ? tickNs / plainNs : 0.0);
  return 0;
}

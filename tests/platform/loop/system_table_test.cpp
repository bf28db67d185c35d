// The engine's systems run in the order of their table's rows within every phase, whatever
// order they were installed in; a row holds one system and an empty row is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/loop/engine.h"
#include "platform/loop/systems.h"

namespace mb {
namespace {

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class Probe final : public EngineSystem {
 public:
  explicit Probe(std::string name) : name_(std::move(name)) {}
  void PollInput() override { Calls().push_back(name_ + ".poll"); }
  void Render() override { Calls().push_back(name_ + ".render"); }
  void EndFrame() override { Calls().push_back(name_ + ".end"); }

 private:
  std::string name_;
};

class SystemTableTest : public test::EngineTest {
 protected:
  void TearDown() override {
    for (SystemId id : {SystemId::RidePlayer, SystemId::Input, SystemId::Renderer,
                        SystemId::StoreRetry, SystemId::UI})
      Engine::Get().Uninstall(id);
    Calls().clear();
    EngineTest::TearDown();
  }
};

TEST_F(SystemTableTest, PhasesCallTheRowsInTableOrderNotInstallOrder) {
  Probe ui("ui"), store("store"), renderer("renderer"), input("input"), ride("ride");
  // Installed backwards, and the store retry before the UI it used to tie with.
  Engine::Get().Install(SystemId::UI, &ui);
  Engine::Get().Install(SystemId::StoreRetry, &store);
  Engine::Get().Install(SystemId::Renderer, &renderer);
  Engine::Get().Install(SystemId::Input, &input);
  Engine::Get().Install(SystemId::RidePlayer, &ride);
  Engine::Get().Install(SystemId::Input, &input);  // again: still one row, one call
  Tick();
  // Each phase in row order: ride player, input, renderer, store retry, UI (so the UI draws
  // over the 3D scene).
  const std::vector<std::string> rows = {"ride", "input", "renderer", "store", "ui"};
  std::vector<std::string> expected;
  for (const char* phase : {".poll", ".render", ".end"})
    for (const std::string& r : rows) expected.push_back(r + phase);
  EXPECT_EQ(Calls(), expected);

  Engine::Get().Uninstall(SystemId::Renderer);
  Calls().clear();
  Tick();
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "renderer.render"), 0);
  EXPECT_EQ(Calls().size(), 12u);
}

TEST_F(SystemTableTest, EveryRowHasItsOwnPlaceAndName) {
  std::vector<std::string> names;
  for (size_t i = 0; i < kSystemCount; ++i) {
    EXPECT_EQ(size_t(kSystemTable[i].id), i);
    names.push_back(kSystemTable[i].name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

}  // namespace
}  // namespace mb

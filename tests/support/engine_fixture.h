// A small simulation fixture: a clean engine per test, ticks of a fixed frame time, and scenes
// built from JSON text.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/core/random.h"
#include "platform/loop/engine.h"
#include "platform/loop/resources.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_file.h"

namespace mb::test {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Get().Reset();
    Resources::Clear();
    Random::InitState(1);
  }
  void TearDown() override {
    Engine::Get().Reset();
    Resources::Clear();
  }
  // `frames` ticks of `frameSeconds` each.
  static void Tick(int frames = 1, float frameSeconds = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) Engine::Get().Tick(frameSeconds);
  }
  // Ticks for `seconds` of frame time.
  static void Run(float seconds, float frameSeconds = 1.0f / 60.0f) {
    int frames = int(seconds / frameSeconds + 0.5f);
    Tick(frames, frameSeconds);
  }
  // Ticks, with real time passing too (for file and network replies), until `done` holds or
  // `seconds` of real time ran out; false on the time-out.
  static bool TickUntil(const std::function<bool()>& done, double seconds = 5) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Loads a scene document into the current scene; fails the test on an error.
  static void LoadScene(const std::string& json) {
    std::string error;
    ASSERT_TRUE(SceneFile::LoadIntoSceneFromText(json, "test-scene", error)) << error;
  }
};

}  // namespace mb::test

// A game-flow test: the menus fixture (UI, input, SDK stand-ins, settings, a store-less
// progress store) with physics, the bikes, the sounds and the game-flow components registered,
// helpers to add templates from JSON text, and a sound log read from an audio manager whose
// list is empty (every playSFX then logs "no sfx found with name: <id>").
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../menus/menus_fixture.h"
#include "ads/ads_manager.h"
#include "audio/audio_types.h"
#include "audio/sound_bank.h"
#include "bike/bike_types.h"
#include "game/game_types.h"
#include "game/level_list.h"
#include "ghost/ghost_types.h"
#include "input/input_types.h"
#include "platform/core/log.h"
#include "platform/loop/resources.h"
#include "platform/loop/scene_manager.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_file.h"
#include "props/props_types.h"
#include "replay/replay_types.h"

namespace game_test {

class GameTest : public menus_test::MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    mb::RegisterPhysicsTypes();
    mb::RegisterRenderTypes();
    RegisterGameAudioTypes();
    mb::SoundBank::RegisterClips();
    RegisterBikeTypes();
    RegisterGhostTypes();   // the level scene races the best run
    RegisterReplayTypes();  // and records the run's inputs for its replay
    RegisterInputTypes();   // the HUD carries the on-screen controls
    RegisterAdsTypes();
    RegisterGameTypes();
    RegisterPropsTypes();  // the course pieces move
    LevelList::ResetForTests();
    mb::Time::setTimeScale(1);
  }
  void TearDown() override {
    mb::Time::setTimeScale(1);
    MenusTest::TearDown();
    LevelList::ResetForTests();
  }

  // Adds a template under `path` (as Resources::Load and {"template": …} name it).
  static void AddTemplate(const std::string& path, const std::string& json) {
    mb::Json doc;
    std::string error;
    ASSERT_TRUE(mb::SceneFile::Parse(json, path, doc, error)) << error;
    mb::GameObject* root = mb::SceneFile::BuildTemplate(doc, path, error);
    ASSERT_NE(root, nullptr) << error;
    mb::Resources::Add(path, root);
  }

  // How many times the sound `id` was asked for since the capture began.
  static int Played(const mb::LogCapture& log, const std::string& id) {
    int n = 0;
    for (const mb::LogLine& line : log.Lines()) {
      if (line.text == "no sfx found with name: " + id) ++n;
    }
    return n;
  }

  // Writes `json` as the scene of build index `index` (the other index gets an empty scene) and
  // switches to it as a scene load does; after the call the new scene is built and awake, and
  // the next tick is its first frame (timeSinceLevelLoad 0).
  static void SwitchToScene(int index, const std::string& json) {
    // One folder per process: ctest runs the cases of one program side by side.
    const std::string dir = testing::TempDir() + "game_test_" + std::to_string(::getpid()) + "_";
    const std::string file = dir + "game_test_scene_" + std::to_string(index) + ".json";
    const std::string other = dir + "game_test_scene_empty.json";
    ASSERT_TRUE(WriteFile(file, json));
    ASSERT_TRUE(WriteFile(other, R"({"objects": []})"));
    mb::SceneManager::SetBuildScenes(index == 0 ? std::vector<std::string>{file, other}
                                                : std::vector<std::string>{other, file});
    mb::SceneManager::LoadScene(index);
    Tick();
  }
  static bool WriteFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
  }

  static int CountTagged(const std::string& tag) {
    return int(mb::GameObject::FindGameObjectsWithTag(tag).size());
  }
};

}  // namespace game_test

// The main menu and the quit dialog as shipped (menus/MainMenu, menus/QuitMenu), over an audio
// manager whose only entry is the music (a SoundRecorder notes what the screens ask for). The
// loading overlay is a stand-in template that notes the game state it is created in.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "menus/main_menu_handler.h"
#include "menus_fixture.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/log.h"
#include "platform/input/key_code.h"
#include "platform/loop/resources.h"
#include "platform/scene/scene_file.h"
#include "state/constants.h"
#include "state/player_prefs_manager.h"

namespace menus_test {

// On the stand-in overlay: what the game state was when the overlay was created.
class LoadingProbe : public mb::Component {
  MB_COMPONENT(LoadingProbe)
 public:
  static void Reflect(mb::Reflector&) {}
  static inline int created = 0;
  static inline int sceneAtCreation = -1;
  static inline bool bonusAtCreation = false;
  static inline int levelAtCreation = -1;
  void Awake() override {
    ++created;
    sceneAtCreation = Constants::scenetoload;
    bonusAtCreation = Constants::BonusLevel;
    levelAtCreation = Constants::CurrentLevel;
  }
};

class MainMenuTest : public MenusTest {
 protected:
  static constexpr float kMusicVolume = 0.4f;

  void SetUp() override {
    MenusTest::SetUp();
    mb::Settings::Set("MoreGamesUrl", "https://store.example/developer?id=Toy+City+Games");
    mb::Settings::Set("PrivacyPolicyUrl", "https://toycity.example/privacy");
    (void)LoadingProbe::StaticType();
    LoadingProbe::created = 0;
    LoadingProbe::sceneAtCreation = -1;
    LoadingProbe::levelAtCreation = -1;
    LoadingProbe::bonusAtCreation = false;
    std::vector<int16_t> pcm(4410, 0);
    mb::AudioClip::Register(std::make_shared<mb::AudioClip>("MenuTestTone", 44100, 1, pcm));
    std::string error;
    mb::Json doc;
    ASSERT_TRUE(
        mb::SceneFile::Parse(R"({"name": "Loading", "components": [{"type": "LoadingProbe"}]})",
                             "stand-in overlay", doc, error))
        << error;
    mb::GameObject* overlay = mb::SceneFile::BuildTemplate(doc, "stand-in overlay", error);
    ASSERT_NE(overlay, nullptr) << error;
    mb::Resources::Add("game/Loading", overlay);
    // The bike screen the play button leads to, as a bare stand-in.
    ASSERT_TRUE(mb::SceneFile::Parse(R"({"name": "CharacterSelection", "components": []})",
                                     "stand-in bike screen", doc, error))
        << error;
    mb::GameObject* bikes = mb::SceneFile::BuildTemplate(doc, "stand-in bike screen", error);
    ASSERT_NE(bikes, nullptr) << error;
    mb::Resources::Add("menus/CharacterSelection", bikes);
  }
  void TearDown() override {
    MenusTest::TearDown();
    mb::AudioClip::Unregister("MenuTestTone");
    mb::Application::CancelQuit();
  }

  // The audio manager, then the menu from its template; one frame for their Start.
  void LoadMenuScene() {
    LoadScene(R"({"objects": [
      {"name": "AudioManager", "tag": "AudioManager", "components": [
        {"type": "AudioSource"},
        {"type": "AudioManager", "AudioList": [
          {"name": "Music", "volume": 0.4, "loop": true, "clip": [{"clip": "MenuTestTone"}]}]}]}]})");
    OpenMenu();
  }
  // A new main menu, as the boot component makes it.
  static MainMenuHandler* OpenMenu() {
    mb::GameObject* t = mb::Resources::Load("menus/MainMenu");
    EXPECT_NE(t, nullptr);
    if (!t) return nullptr;
    mb::GameObject* menu = mb::Instantiate(t);
    Tick();
    return menu->GetComponent<MainMenuHandler>();
  }
  // The back key (Escape) goes down in one frame and up in the next.
  static void PressBack() {
    mb::Input::InjectKey(mb::KeyCode::Escape, true);
    Tick();
    mb::Input::InjectKey(mb::KeyCode::Escape, false);
    Tick();
  }
  static bool Shown(const std::string& path) {
    mb::GameObject* o = mb::GameObject::Find(path);
    return o && o->activeInHierarchy();
  }
  // Active scene objects named `name` that carry a component.
  static int CountNamed(const std::string& name) {
    std::set<const mb::GameObject*> seen;
    for (mb::Component* c : mb::GameObject::FindObjectsOfType<mb::Component>()) {
      if (c->gameObject().name() == name) seen.insert(&c->gameObject());
    }
    return int(seen.size());
  }
};

}  // namespace menus_test

// A game-flow test: the engine fixture with the UI, input, the SDK stand-ins, a fresh game state
// and in-memory progress, a portrait phone screen, an audio manager whose every sound is logged,
// an advertising manager, and stand-ins for the level controller and the loading overlay.
#pragma once

#include <string>

#include "ads/ads_manager.h"
#include "app/register_types.h"
#include "audio/audio_types.h"
#include "audio/sound_recorder.h"
#include "engine_fixture.h"
#include "game/game_types.h"
#include "platform/app/application.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/loop/time.h"
#include "platform/net/http.h"
#include "platform/scene/game_object.h"
#include "platform/sdk/sdk.h"
#include "platform/store/pref_store.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_core.h"
#include "platform/ui/ui_system.h"
#include "state/constants.h"
#include "toast/toast.h"

namespace game_test {

// The level controller's HUD switch, as the level scene's GameManager offers it.
class GameManagerStandIn : public mb::Component {
  MB_COMPONENT(GameManagerStandIn)
 public:
  static void Reflect(mb::Reflector& r) {
    r.Method("HideHudMenu", &GameManagerStandIn::HideHudMenu);
    r.Method("ShowHudMenu", &GameManagerStandIn::ShowHudMenu);
  }
  mb::Ref<mb::GameObject> hud;
  void Start() override { hud = mb::GameObject::FindWithTag("HudMenu"); }
  void HideHudMenu() {
    if (hud) hud->SetActive(false);
  }
  void ShowHudMenu() {
    if (hud) hud->SetActive(true);
  }
};

class GameFlowTest : public mb::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    mb::Settings::Clear();
    mb::Settings::Set("PackageName", "com.toycity.policebike");
    mb::Settings::Set("StoreDetailsUrlPrefix", "https://store.example/details?id=");
    mb::Settings::Set("RateUsUrl", "https://store.example/details?id=com.toycity.policebike");
    mb::Settings::Set("DisplayAdsLatencySeconds", "0");
    mb::Settings::Set("VideoAdsLatencySeconds", "0");
    mb::Settings::Set("AdsInterstitialCloseDelaySeconds", "0");
    mb::Settings::Set("PromotionFeedUrl", "");  // no feed unless a test fills the list
    mb::Sdk::ResetForTests();
    mb::PrefStore::SetMain(nullptr);
    Constants::ResetForTests();
    mb::Application::ClearOpenedUrls();
    // As the program sets up: every type, every system in its row of the table.
    mb::RegisterAllTypes();
    mb::InitSystems();
    (void)GameManagerStandIn::StaticType();
    mb::Input::Reset();
    mb::detail::UICore::Get().ForgetPointers();
    mb::Screen::Set(1080, 1920);
    AddLoadingStandIn();
  }
  void TearDown() override {
    mb::Http::AbortAll();
    mb::Input::Reset();
    EngineTest::TearDown();
    mb::Sdk::ResetForTests();
    mb::Settings::Clear();
    mb::Screen::Set(1280, 720);
  }

  // The level scene's long-lived parts: sounds (every id logged as unknown, so a test reads
  // which ones played), the advertising manager, the level controller and an empty HUD.
  void MakeLevel() {
    LoadScene(R"({"objects": [
      {"name": "Sounds", "tag": "AudioManager",
       "components": [{"type": "AudioSource"}, {"type": "AudioManager"}]},
      {"name": "AdsManager", "template": "AdsManager"},
      {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManagerStandIn"}]},
      {"name": "Hud", "tag": "HudMenu"}]})");
    Tick();
    ads = AdsManager::Instance.get();
    ASSERT_NE(ads, nullptr);
  }

  static bool HudShown() { return mb::GameObject::Find("Hud") != nullptr; }
  static bool LoadingShown() { return mb::GameObject::Find("LoadingStandIn(Clone)") != nullptr; }
  // A finger taps the centre of the active object `path`, down in one frame and up in the next.
  static void Tap(const std::string& path) {
    mb::GameObject* o = mb::GameObject::Find(path);
    ASSERT_NE(o, nullptr) << "no active object " << path;
    mb::Vector2 p = o->GetComponent<mb::RectTransform>()->ScreenRect().center();
    mb::Input::InjectTouch(0, mb::TouchPhase::Began, p);
    Tick();
    mb::Input::InjectTouch(0, mb::TouchPhase::Ended, p);
    Tick();
  }

  AdsManager* ads = nullptr;
  mb::LogCapture log;
  SoundRecorder sounds;  // what the game asked the audio manager for

 private:
  static void AddLoadingStandIn() {
    std::string error;
    mb::Json doc;
    ASSERT_TRUE(mb::SceneFile::Parse(R"({"name": "LoadingStandIn"})", "loading", doc, error));
    mb::GameObject* t = mb::SceneFile::BuildTemplate(doc, "loading", error);
    ASSERT_NE(t, nullptr) << error;
    mb::Resources::Add("test/Loading", t);
  }
};

}  // namespace game_test

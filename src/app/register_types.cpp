#include "app/register_types.h"

#include "ads/ads_manager.h"
#include "app/autopilot.h"
#include "app/pilot.h"
#include "audio/audio_types.h"
#include "audio/sound_bank.h"
#include "bike/bike_types.h"
#include "game/game_types.h"
#include "ghost/ghost_types.h"
#include "input/input_types.h"
#include "menus/menus_types.h"
#include "platform/anim/animator.h"
#include "platform/app/application.h"
#include "platform/audio/audio_system.h"
#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/loop/engine.h"
#include "platform/loop/systems.h"
#include "platform/loop/time.h"
#include "platform/net/http.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/sdk/sdk.h"
#include "platform/store/pref_store.h"
#include "platform/tween/tween_engine.h"
#include "platform/ui/ride_player.h"
#include "platform/ui/ui_system.h"
#include "props/props_types.h"
#include "replay/replay_types.h"
#include "state/player_prefs_manager.h"
#include "toast/toast.h"

namespace mb {

// Each subsystem registers only its own types, so each is named here exactly once: engine layer
// first, then the game's folders.
void RegisterAllTypes() {
  RegisterPhysicsTypes();
  RegisterRenderTypes();
  RegisterUITypes();
  RegisterAudioTypes();

  PlayerPrefsManager::StaticType();
  RegisterBikeTypes();
  RegisterGhostTypes();
  RegisterReplayTypes();
  RegisterInputTypes();
  RegisterGameAudioTypes();
  SoundBank::RegisterClips();
  RegisterToastTypes();
  RegisterAdsTypes();
  RegisterGameTypes();
  RegisterPropsTypes();
  RegisterMenusTypes();
}

void DeclareAllSettings() {
  for (const std::vector<SettingDecl>* list :
       {&Application::Settings(), &InputSettings(), &RendererSettings(), &UISettings(),
        &Sdk::Settings(), &AdsSettings(), &GameSettings(), &MenusSettings(), &GhostSettings()}) {
    Settings::Declare(*list);
  }
}

namespace {
// Writes kept while another program held the progress store locked (or the browser refused
// them) are saved once it is free. A store that stays refusing is the player's to know: one
// toast, once a run, after a second of failed retries (a moment's lock is no news).
class StoreRetry final : public EngineSystem {
 public:
  static constexpr float kTellAfterSeconds = 1.0f;
  void EndFrame() override {
    PrefStore& store = PrefStore::Main();
    store.RetryPending();
    if (store.pendingCount() == 0) {
      heldUpSeconds_ = 0;
      return;
    }
    heldUpSeconds_ += Time::unscaledDeltaTime();
    if (!told_ && heldUpSeconds_ >= kTellAfterSeconds) {
      told_ = true;
      Toast::ShowMessage(kCannotSaveToast, Toast::Position::top, Toast::Time::threeSecond);
    }
  }

 private:
  static constexpr const char* kCannotSaveToast = "Progress Can't Be Saved On This Device!";
  float heldUpSeconds_ = 0;
  bool told_ = false;
};
}  // namespace

// Walks the system table (platform/loop/systems.h) and installs each row's system. The switch
// names every row, so a row added to the table without a system here does not compile quietly
// (-Wswitch).
void InitSystems() {
  static StoreRetry storeRetry;
  for (const SystemRow& row : kSystemTable) {
    switch (row.id) {
      case SystemId::Autopilot:
        Autopilot::Init();
        break;
      case SystemId::Pilot:
        Pilot::Init();
        break;
      case SystemId::RidePlayer:
        RidePlayer::Init();
        break;
      case SystemId::Input:
        InitInput();
        break;
      case SystemId::Http:
        Http::Init();
        break;
      case SystemId::Physics:
        InitPhysics();
        break;
      case SystemId::Tweens:
        tween::Init();
        break;
      case SystemId::Animation:
        InitAnimation();
        break;
      case SystemId::Audio:
        InitAudio();
        break;
      case SystemId::Renderer:
        break;  // needs a GL context: InitRenderers, once a window is open
      case SystemId::SdkClock:
        Sdk::Init();
        break;
      case SystemId::StoreRetry:
        Engine::Get().Install(SystemId::StoreRetry, &storeRetry);
        break;
      case SystemId::UI:
        InitUI();
        break;  // the UI row and, through it, the debug GUI's
      case SystemId::DebugGui:
        break;
      case SystemId::Count:
        break;
    }
  }
}

bool InitRenderers(std::string& error) {
  if (!InitRenderer()) {
    error = "the 3D renderer could not start (no usable OpenGL 3.3 context)";
    return false;
  }
  (void)error;
  return true;
}

}  // namespace mb

#include "app/register_types.h"

#include "ads/ads_manager.h"
#include "audio/audio_types.h"
#include "audio/sound_bank.h"
#include "bike/bike_types.h"
#include "game/game_types.h"
#include "ghost/ghost_types.h"
#include "input/input_types.h"
#include "menus/menus_types.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/loop/engine.h"
#include "platform/loop/time.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/store/pref_store.h"
#include "platform/ui/ui_system.h"
#include "props/props_types.h"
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
  RegisterInputTypes();
  RegisterGameAudioTypes();
  SoundBank::RegisterClips();
  RegisterToastTypes();
  RegisterAdsTypes();
  RegisterGameTypes();
  RegisterPropsTypes();
  RegisterMenusTypes();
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

void InitSystems() {
  static StoreRetry storeRetry;
  Engine::Get().AddSystem(&storeRetry, 1000);
  InitInput();
  InitUI();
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

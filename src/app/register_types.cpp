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
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/store/pref_store.h"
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

namespace {
// Writes kept while another program held the progress store locked are saved once it is free.
class StoreRetry final : public EngineSystem {
 public:
  void EndFrame() override { PrefStore::Main().RetryPending(); }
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

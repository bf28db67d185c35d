#include "app/register_types.h"

#include "game/player_prefs_manager.h"
#include "platform/loop/engine.h"
#include "platform/store/pref_store.h"

// Each subsystem joins as it is built (the program's CMake defines HAVE_<target>).
#ifdef HAVE_MB_AUDIO
#include "platform/audio/audio_system.h"
#endif
#ifdef HAVE_MB_GAME_AUDIO
#include "audio/audio_types.h"
#endif
#ifdef HAVE_MB_ADS
#include "ads/ads_manager.h"
#endif
#ifdef HAVE_MB_PROPS
#include "props/props_types.h"
#endif
#ifdef HAVE_MB_MENUS
#include "menus/menus_types.h"
#endif
#ifdef HAVE_MB_GAME_FLOW
#include "game/game_types.h"
#endif
#ifdef HAVE_MB_RENDER
#include "platform/render/renderer.h"
#endif
#ifdef HAVE_MB_UI
#include "platform/ui/ui_system.h"
#endif
#ifdef HAVE_MB_INPUT
#include "platform/input/input.h"
#endif
#ifdef HAVE_MB_PHYSICS
#include "platform/physics/physics.h"
#endif
#ifdef HAVE_MB_BIKE
#include "bike/bike_types.h"
#endif
#ifdef HAVE_MB_INPUT_CONTROLS
#include "input/input_types.h"
#endif

namespace mb {

void RegisterAllTypes() {
  PlayerPrefsManager::StaticType();
#ifdef HAVE_MB_PHYSICS
  RegisterPhysicsTypes();
#endif
#ifdef HAVE_MB_RENDER
  RegisterRenderTypes();
#endif
#ifdef HAVE_MB_UI
  RegisterUITypes();
#endif
#ifdef HAVE_MB_BIKE
  RegisterBikeTypes();
#endif
#ifdef HAVE_MB_INPUT_CONTROLS
  RegisterInputTypes();
#endif

#ifdef HAVE_MB_AUDIO
  RegisterAudioTypes();
#endif
#ifdef HAVE_MB_GAME_AUDIO
  RegisterGameAudioTypes();
#endif
#ifdef HAVE_MB_ADS
  RegisterAdsTypes();
#endif
#ifdef HAVE_MB_PROPS
  RegisterPropsTypes();
#endif
#ifdef HAVE_MB_MENUS
  RegisterMenusTypes();
#endif
#ifdef HAVE_MB_GAME_FLOW
  RegisterGameTypes();
#endif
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
#ifdef HAVE_MB_INPUT
  InitInput();
#endif
#ifdef HAVE_MB_UI
  InitUI();
#endif
}

bool InitRenderers(std::string& error) {
#ifdef HAVE_MB_RENDER
  if (!InitRenderer()) {
    error = "the 3D renderer could not start (no usable OpenGL 3.3 context)";
    return false;
  }
#endif
  (void)error;
  return true;
}

}  // namespace mb

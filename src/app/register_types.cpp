#include "app/register_types.h"

#include "game/player_prefs_manager.h"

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

namespace mb {

void RegisterAllTypes() {
  PlayerPrefsManager::StaticType();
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
}

bool InitRenderers(std::string& error) {
  (void)error;
  return true;
}

}  // namespace mb

#include "app/register_types.h"

#include "game/player_prefs_manager.h"
#ifdef HAVE_MB_ADS
#include "ads/ads_manager.h"
#endif

namespace mb {

void RegisterAllTypes() {
  PlayerPrefsManager::StaticType();
#ifdef HAVE_MB_ADS
  RegisterAdsTypes();
#endif
}

bool InitRenderers(std::string& error) {
  (void)error;
  return true;
}

}  // namespace mb

#include "app/register_types.h"

#include "game/player_prefs_manager.h"

namespace mb {

void RegisterAllTypes() {
  PlayerPrefsManager::StaticType();
}

bool InitRenderers(std::string& error) {
  (void)error;
  return true;
}

}  // namespace mb

/*
 * Copies the stored level into the shared constants, instantiates the loading overlay and destroys
 * its own screen.
 */
#include "menus/play_current_level.h"

#include "game/constants.h"
#include "game/player_prefs_manager.h"
#include "menus/menu_screen.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"

void PlayCurrentLevel::Reflect(mb::Reflector& r) { r.Field("Loading", &PlayCurrentLevel::Loading); }

void PlayCurrentLevel::Awake() {
  // Both constants are set before the overlay is instantiated, so code run by its creation already
  // sees them.
  Constants::CurrentLevel = PlayerPrefsManager::CurrentLevel();
  Constants::scenetoload = 1;
  if (mb::GameObject* overlay = Loading.get()) {
    mb::Instantiate(overlay);
  } else {
    mb::Log::Error("PlayCurrentLevel on '" + gameObject().name() + "': no Loading template");
  }
  menus::DestroyScreen(*this);
}

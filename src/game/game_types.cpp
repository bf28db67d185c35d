/*
 * Gathers what the program needs to know about the game-flow code: its component types and its
 * settings.
 */
#include "game/game_types.h"

#include "game/crash_lives.h"
#include "game/game_manager.h"
#include "game/health_hearts.h"
#include "game/hud_menu_handler.h"
#include "game/loading.h"
#include "game/menu_intro.h"
#include "game/my_player_control.h"
#include "game/orientation_layout.h"
#include "game/revive.h"
#include "game/start_game.h"
#include "game/sub_menu_handler.h"
#include "game/timer.h"

const std::vector<mb::SettingDecl>& GameSettings() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // returned reference.
  static const std::vector<mb::SettingDecl> settings = {{"RateUsUrl", mb::SettingKind::Text}};
  return settings;
}

// Each StaticType is called for its effect and the result dropped. A new game-flow component needs
// its own line here to be available to scene files.
void RegisterGameTypes() {
  (void)StartGame::StaticType();
  (void)Loading::StaticType();
  (void)GameManager::StaticType();
  (void)MyPlayerControl::StaticType();
  (void)Timer::StaticType();
  (void)HealthHearts::StaticType();
  (void)CrashLives::StaticType();
  (void)Revive::StaticType();
  (void)HudMenuHandler::StaticType();
  (void)SubMenuHandler::StaticType();
  (void)MenuIntro::StaticType();
  (void)OrientationLayout::StaticType();
}

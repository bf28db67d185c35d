#include "game/game_types.h"

#include "game/game_manager.h"
#include "game/health_hearts.h"
#include "game/loading.h"
#include "game/my_player_control.h"
#include "game/player_prefs_manager.h"
#include "game/revive.h"
#include "game/start_game.h"
#include "game/timer.h"

void RegisterGameTypes() {
  PlayerPrefsManager::StaticType();
  StartGame::StaticType();
  Loading::StaticType();
  GameManager::StaticType();
  MyPlayerControl::StaticType();
  Timer::StaticType();
  HealthHearts::StaticType();
  Revive::StaticType();
}

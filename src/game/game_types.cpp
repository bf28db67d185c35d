#include "game/game_types.h"

#include "game/hud_menu_handler.h"
#include "game/menu_intro.h"
#include "game/orientation_layout.h"
#include "game/sub_menu_handler.h"

void RegisterGameTypes() {
  (void)HudMenuHandler::StaticType();
  (void)SubMenuHandler::StaticType();
  (void)MenuIntro::StaticType();
  (void)OrientationLayout::StaticType();
}

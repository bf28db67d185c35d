#include "game/game_types.h"

#include "ads/ads_manager.h"
#include "audio/audio_types.h"
#include "game/hud_menu_handler.h"
#include "game/menu_intro.h"
#include "game/orientation_layout.h"
#include "game/sub_menu_handler.h"
#include "menus/toast.h"

void RegisterGameTypes() {
  RegisterToastTypes();
  RegisterAdsTypes();
  RegisterGameAudioTypes();
  (void)HudMenuHandler::StaticType();
  (void)SubMenuHandler::StaticType();
  (void)MenuIntro::StaticType();
  (void)OrientationLayout::StaticType();
}

#include "menus/menus_types.h"

#include "ads/ads_manager.h"
#include "audio/audio_types.h"
#include "game/menu_intro.h"
#include "game/orientation_layout.h"
#include "menus/ads_demo_panel.h"
#include "menus/main_menu_handler.h"
#include "menus/permissions_rationale_dialog.h"
#include "menus/play_current_level.h"
#include "menus/quit_menu_handler.h"
#include "menus/toast.h"

void RegisterMenusTypes() {
  RegisterToastTypes();
  RegisterAdsTypes();  // the screens talk to the advertising manager
  (void)PermissionsRationaleDialog::StaticType();
  RegisterGameAudioTypes();  // the menus play sounds and the music
  (void)AdsDemoPanel::StaticType();
  (void)MainMenuHandler::StaticType();
  (void)QuitMenuHandler::StaticType();
  (void)PlayCurrentLevel::StaticType();
  (void)OrientationLayout::StaticType();
  (void)MenuIntro::StaticType();
}

#include "menus/menus_types.h"

#include "menus/ads_demo_panel.h"
#include "menus/main_menu_handler.h"
#include "menus/permissions_rationale_dialog.h"
#include "menus/play_current_level.h"
#include "menus/quit_menu_handler.h"

void RegisterMenusTypes() {
  (void)PermissionsRationaleDialog::StaticType();
  (void)AdsDemoPanel::StaticType();
  (void)MainMenuHandler::StaticType();
  (void)QuitMenuHandler::StaticType();
  (void)PlayCurrentLevel::StaticType();
}

/*
 * Supplies the menus' settings table and makes their component types known to scene files.
 * RegisterMenusTypes() calls StaticType() on the listed types purely for its effect and drops the
 * result, so it has to run before a scene naming one of them is loaded.
 */
#include "menus/menus_types.h"

#include "menus/ads_demo_panel.h"
#include "menus/bike_showcase.h"
#include "menus/character_selection.h"
#include "menus/level_entries.h"
#include "menus/level_selection.h"
#include "menus/level_selection_listener.h"
#include "menus/main_menu_handler.h"
#include "menus/permissions_rationale_dialog.h"
#include "menus/quit_menu_handler.h"
#include "menus/screen_launcher.h"
#include "menus/sprite_display.h"

const std::vector<mb::SettingDecl>& MenusSettings() {
  // Built on the first call and kept until exit, so callers may hold on to the reference. Only
  // LevelSelectionStyle carries a third value, "wheel".
  static const std::vector<mb::SettingDecl> settings = {
      {"MoreGamesUrl", mb::SettingKind::Text},
      {"PrivacyPolicyUrl", mb::SettingKind::Text},
      {"LevelSelectionStyle", mb::SettingKind::Text, "wheel"},
  };
  return settings;
}

void RegisterMenusTypes() {
  (void)PermissionsRationaleDialog::StaticType();
  (void)AdsDemoPanel::StaticType();
  (void)MainMenuHandler::StaticType();
  (void)QuitMenuHandler::StaticType();
  (void)LevelSelection::StaticType();
  (void)LevelSelectionListener::StaticType();
  (void)LevelListEntries::StaticType();
  (void)LevelWheelEntries::StaticType();
  (void)LevelSelectionRouter::StaticType();
  (void)ScreenLauncher::StaticType();
  (void)SpriteDisplay::StaticType();
  (void)CharacterSelection::StaticType();
  (void)BikeShowcase::StaticType();
  (void)Turntable::StaticType();
  (void)ShowroomRider::StaticType();
}

/*
 * Replaces one screen with another: both components pass a template path and themselves to Launch,
 * which loads and instantiates the template, then destroys the caller's screen. The router first
 * picks one of its two paths from a setting.
 */
#include "menus/screen_launcher.h"

#include "menus/menu_screen.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/loop/resources.h"
#include "platform/scene/game_object.h"

void ScreenLauncher::Reflect(mb::Reflector& r) { r.Field("screen", &ScreenLauncher::screen); }

void ScreenLauncher::Launch(const std::string& path, mb::Component& launcher) {
  std::string error;
  if (mb::GameObject* next = mb::Resources::LoadTemplate(path, error)) {
    mb::Instantiate(next);
  } else {
    mb::Log::Error(launcher.typeInfo().name + " on '" + launcher.gameObject().name() +
                   "': " + error);
  }
  // This also runs after a failed load, so a bad path leaves a log line and no new screen.
  menus::DestroyScreen(launcher);
}

void ScreenLauncher::Awake() { Launch(screen, *this); }

void LevelSelectionRouter::Reflect(mb::Reflector& r) {
  r.Field("wheel", &LevelSelectionRouter::wheel);
  r.Field("flatList", &LevelSelectionRouter::flatList);
}

bool LevelSelectionRouter::UseFlatList() {
  const std::string style = mb::Settings::Get("LevelSelectionStyle", "wheel");
  if (style == "list") return true;
  // The match is exact: "List" is reported and gives the wheel.
  if (style != "wheel") {
    mb::Log::Warn("settings: LevelSelectionStyle: expected \"wheel\" or \"list\", not \"" + style +
                  "\"; the wheel is used");
  }
  return false;
}

void LevelSelectionRouter::Awake() {
  ScreenLauncher::Launch(UseFlatList() ? flatList : wheel, *this);
}

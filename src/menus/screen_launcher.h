// Screens that open another screen by its template path and remove themselves, all at creation.
//
// Template references load eagerly and may not form a cycle, yet the screens lead round in
// circles (main menu -> bikes -> levels -> back to the bikes -> back to the main menu). A screen
// that links back names a launcher template instead, which loads its screen only when opened.
//
// ScreenLauncher opens `screen`. LevelSelectionRouter opens the 3D level picker, or the flat
// level list when the setting "LevelSelectionStyle" is "list", so the screens before it need not
// know which one the game uses.
#pragma once

#include <string>

#include "platform/scene/component.h"

class ScreenLauncher : public mb::Component {
  MB_COMPONENT(ScreenLauncher)
 public:
  static void Reflect(mb::Reflector& r);

  std::string screen;  // template path, e.g. "menus/MainMenu"

  void Awake() override;

  // Instantiates the template at `path` (logged when it cannot be loaded) and destroys the
  // screen `launcher` is on.
  static void Launch(const std::string& path, mb::Component& launcher);
};

class LevelSelectionRouter : public mb::Component {
  MB_COMPONENT(LevelSelectionRouter)
 public:
  static void Reflect(mb::Reflector& r);

  std::string wheel;     // template path: the 3D picker
  std::string flatList;  // template path: the flat list

  void Awake() override;

  // True when the settings ask for the flat list ("LevelSelectionStyle": "list"); any value
  // other than "wheel" and "list" is reported and taken as the wheel.
  static bool UseFlatList();
};

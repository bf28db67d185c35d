// Small stand-ins for the screens of other folders, registered under their real type names, so
// the manager's calls into them can be seen.
#pragma once

#include <thread>

#include "platform/scene/component.h"

namespace ads_test {

// The in-level menu: SkipAndPlayNextLevel by name.
class SubMenuHandler : public mb::Component {
  MB_COMPONENT(SubMenuHandler)
 public:
  static void Reflect(mb::Reflector& r) {
    r.Method("SkipAndPlayNextLevel", &SubMenuHandler::SkipAndPlayNextLevel);
  }
  int skips = 0;
  std::thread::id calledOn;
  void SkipAndPlayNextLevel() {
    ++skips;
    calledOn = std::this_thread::get_id();
  }
};

// The 3D level picker: its start-up runs again after an unlock.
class LevelSelectionListener : public mb::Component {
  MB_COMPONENT(LevelSelectionListener)
 public:
  int startUps = 0;
  void Start() override { ++startUps; }
};

// The main menu: told when an icon arrives.
class MainMenuHandler : public mb::Component {
  MB_COMPONENT(MainMenuHandler)
 public:
  static void Reflect(mb::Reflector& r) {
    r.Method("ShowMainMenuIcon", &MainMenuHandler::ShowMainMenuIcon);
  }
  int shown = 0;
  void ShowMainMenuIcon() { ++shown; }
};

// The rationale dialog: open until its "Yes".
class PermissionsRationaleDialog : public mb::Component {
  MB_COMPONENT(PermissionsRationaleDialog)
 public:
  static void Reflect(mb::Reflector& r) {
    r.Field("windowOpen", &PermissionsRationaleDialog::windowOpen);
  }
  bool windowOpen = true;
};

// Scene lookups by type name see a type once it is registered, as the game's start-up does for
// every real one.
inline void RegisterStandIns() {
  (void)SubMenuHandler::StaticType();
  (void)LevelSelectionListener::StaticType();
  (void)MainMenuHandler::StaticType();
  (void)PermissionsRationaleDialog::StaticType();
}

}  // namespace ads_test

// A call from the advertising manager into a screen that may not exist: the in-level menu
// (SubMenuHandler), the 3D level picker (LevelSelectionListener), the main menu
// (MainMenuHandler). The link finds the live component by its type name, the most recently
// created one first, as the screens' own `instance` statics would; it reads absent (and a call
// through it does nothing) while no such screen is in the scene, and once it is gone.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene/component.h"

class ScreenLink {
 public:
  explicit ScreenLink(std::string typeName) : typeName_(std::move(typeName)) {}
  mb::Component* Get() const;
  // Calls a method by name (registered with the type's Reflect); false when absent.
  bool Call(std::string_view method) const;
  // Runs the screen's start-up again (its Start callback); false when absent.
  bool Restart() const;

 private:
  std::string typeName_;
};

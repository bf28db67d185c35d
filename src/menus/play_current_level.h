// PlayCurrentLevel: the screen the main menu's play button opens while the game has no level
// selection: it does what the level-selection screen's opening and start button do for the level
// the player is on (the stored "CurrentLevel" becomes Constants::CurrentLevel, scene 1 is the
// next to load), opens the loading overlay and removes itself, all at creation. Wiring the main
// menu's NextMenu to a level-selection template instead retires it.
#pragma once

#include "platform/scene/component.h"

class PlayCurrentLevel : public mb::Component {
  MB_COMPONENT(PlayCurrentLevel)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::GameObject> Loading;  // template: the loading overlay

  void Awake() override;
};

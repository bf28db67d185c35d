// StartGame: the boot of the menu scene. At creation it makes the main menu, the advertising
// manager and the audio manager from their templates when no active object carries their tag
// (the two managers keep themselves across scene loads, so they are made once per process; the
// main menu is made on every load of the menu scene), and points the next scene load at the
// level scene. Before its first frame it starts loading the rewarded advertisements.
#pragma once

#include "platform/scene/component.h"

class StartGame : public mb::Component {
  MB_COMPONENT(StartGame)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::GameObject> MainMenu;          // template; its instance is tagged "MainMenu"
  mb::Ref<mb::GameObject> AudioManager;      // template; tag "AudioManager"
  mb::Ref<mb::GameObject> AdsManagerObject;  // template; tag "AdsManager"

  void Awake() override;
  void Start() override;
};

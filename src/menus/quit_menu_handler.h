// QuitMenuHandler: the quit confirmation dialog, a template ("QuitMenu") that the main menu
// instantiates when the back key goes down. It quits the game or closes itself, and shows up to
// three promoted games (three-slot rule).
//
// When the startup reward is still pending, opening this dialog does not offer it: the main
// menu already shows the reward panel whenever it starts with the reward pending.
#pragma once

#include <string>

#include "platform/scene/component.h"

class QuitMenuHandler : public mb::Component {
  MB_COMPONENT(QuitMenuHandler)
 public:
  static void Reflect(mb::Reflector& r);

  std::string currentGamePackageName1, currentGamePackageName2, currentGamePackageName3;
  mb::Ref<mb::GameObject> iconAdsButton1, iconAdsButton2, iconAdsButton3;  // hidden until filled

  void Start() override;

  void QuitButton();
  void CancelButton();
  void ShowQuitMenuIcon();
  // Slot 1 ... 3; any other i opens nothing (the click still sounds).
  void OnIconClick(int i);
};

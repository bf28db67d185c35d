// HudMenuHandler: the in-level HUD's own behaviour. It keeps the score read-out ("$" and the
// run's Score) and opens the pause menu from the HUD's pause button (object "PauseGame").
//
// Instance is set before the HUD's first frame; the outcome rules add 100 per coin through it.
// A pause is refused in a bonus level (a toast says so), so bonus runs never freeze.
#pragma once

#include "platform/scene/component.h"

namespace mb {
class Text;
}

class HudMenuHandler : public mb::Component {
  MB_COMPONENT(HudMenuHandler)
 public:
  static void Reflect(mb::Reflector& r);

  static mb::Ref<HudMenuHandler> Instance;

  mb::Ref<mb::GameObject> PauseMenu;  // template of the pause menu
  mb::Ref<mb::Text> ScoreText;        // may be absent: the score still counts

  void Start() override;

  // Score += score, and the read-out shows "$<Score>".
  void IncrementScore(int score);
  // The HUD's pause button.
  void PauseGame();

  static constexpr const char* kBonusPauseToast = "Not Allowed in Bonus Level!!";
};

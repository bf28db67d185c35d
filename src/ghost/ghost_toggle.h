// GhostToggle: the pause menu's ghost button. Its click shows or hides the best run's ghost
// (BestRun::ToggleGhost, remembered for later runs), and its label says which: "GHOST: ON" or
// "GHOST: OFF". Without a best run to race in this level the button is greyed and does nothing.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace mb {
class Text;
}

class GhostToggle : public mb::Component {
  MB_COMPONENT(GhostToggle)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::Text> label;

  void Start() override;
  void Toggle();

 private:
  void Show();
};

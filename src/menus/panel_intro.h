// PanelIntro: a panel that fades in and grows from a little under its size each time it is
// shown (about 0.2 s), in unscaled time so that a paused game still sees it arrive. Needs a
// CanvasGroup on the same object for the fade; scales the object's transform about its pivot,
// so it goes on an element whose scale nothing else sets.
#pragma once

#include "platform/scene/component.h"

class PanelIntro : public mb::Component {
  MB_COMPONENT(PanelIntro)
 public:
  static void Reflect(mb::Reflector& r);

  float seconds = 0.2f;     // unscaled seconds from shown to settled
  float fromScale = 0.92f;  // scale when it starts to appear

  void OnEnable() override;
  void Update() override;

  // 0 ... 1: how far the entrance has gone.
  float progress() const;

 private:
  void Apply();
  float age_ = 0;  // unscaled seconds since shown
};

// ButtonAnimation: a pulsing scale for buttons. Scales the object from (x, y, its own z scale)
// to the scale it had before its first frame over `time` seconds, then back, forever (linear).
// The UI toolkit reads the object's local scale, so this works on UI elements and 3D objects.
#pragma once

#include "platform/scene/component.h"

class ButtonAnimation : public mb::Component {
  MB_COMPONENT(ButtonAnimation)
 public:
  static void Reflect(mb::Reflector& r);
  float x = 1, y = 1;  // scale factors to start from
  float time = 1;      // seconds
  void Start() override;
};

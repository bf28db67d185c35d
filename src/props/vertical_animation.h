// VerticalAnimation: decorative drift. Moves the object by y along its own up axis over `time`
// seconds (linear), then jumps back to where it started and repeats, forever.
#pragma once

#include "platform/scene/component.h"

class VerticalAnimation : public mb::Component {
  MB_COMPONENT(VerticalAnimation)
 public:
  static void Reflect(mb::Reflector& r);
  float y = 0;     // world units
  float time = 1;  // seconds
  void Start() override;
};

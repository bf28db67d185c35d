// Hammer: an obstacle whose head strikes out by a fixed offset, rests, returns and strikes
// again, forever.
//
// Timeline (d = speed seconds, L = max(d, 2 d timeMultiplier) the length of one pass): after
// timeDelay seconds the head moves by (x, y, z) in world space over d seconds (OutQuad), holds
// until the pass ends, and the pass then plays backward: hold, return over d, strike again at
// once. The hold lasts 2 (L - d) seconds, none when timeMultiplier <= 0.5. What stretches the
// pass is a colour track on the head's material that animates the colour to the one it has.
#pragma once

#include <cstdint>

#include "platform/scene/component.h"
#include "platform/tween/fluent.h"

class Hammer : public mb::Component {
  MB_COMPONENT(Hammer)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::Transform> CubeTrans3;  // the head; it should carry a renderer with a material
  float speed = 0.5f;                 // seconds of one strike movement
  float timeMultiplier = 1;           // scales the rest between strikes
  float timeDelay = 0;                // seconds before the first strike
  int32_t x = 0, y = 0, z = 0;        // strike offset, world units

  void Start() override;
  // Builds and plays the looping strike sequence (called by name after timeDelay).
  void JerkMovement();

 private:
  mb::tween::Tween HeadColourTween(mb::Transform& head, float seconds);
  mb::tween::Sequence sequence_;
  mb::Color headColour_;  // stands in for the material colour of a head without a renderer
};

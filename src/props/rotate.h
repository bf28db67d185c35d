// Rotate: decorative back-and-forth turn. Adds rotateDirection (degrees, in the object's own
// frame) over rotationSpeed seconds, then turns back over as long, forever (linear).
// rotationSpeed is the length of one sweep, not a rate: larger turns more slowly.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

class Rotate : public mb::Component {
  MB_COMPONENT(Rotate)
 public:
  static void Reflect(mb::Reflector& r);
  float rotationSpeed = 1;         // seconds per sweep
  mb::Vector3 rotateDirection{0};  // degrees
  void Start() override;
};

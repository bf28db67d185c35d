// A capsule along one of the object's axes: a cylinder with hemispherical ends.
#pragma once

#include "platform/physics/collider.h"

namespace mb {

class CapsuleCollider : public Collider {
  MB_COMPONENT(CapsuleCollider)
 public:
  static void Reflect(Reflector& r);
  Vector3 center{0};    // object-local
  float radius = 0.5f;  // world units before scale
  float height = 2.0f;  // end to end including both caps; never less than 2 x radius
  int direction = 1;    // axis: 0 = x, 1 = y, 2 = z
  void Describe(detail::ShapeDesc& out) const override;
};

}  // namespace mb

// A box in the object's frame, scaled by the object's scale.
#pragma once

#include "platform/physics/collider.h"

namespace mb {

class BoxCollider : public Collider {
  MB_COMPONENT(BoxCollider)
 public:
  static void Reflect(Reflector& r);
  Vector3 center{0};  // object-local, world units before scale
  Vector3 size{1};    // full edge lengths, world units before scale
  void Describe(detail::ShapeDesc& out) const override;
};

}  // namespace mb

// A sphere in the object's frame; the largest axis of the object's scale scales its radius.
#pragma once

#include "platform/physics/collider.h"

namespace mb {

class SphereCollider : public Collider {
  MB_COMPONENT(SphereCollider)
 public:
  static void Reflect(Reflector& r);
  Vector3 center{0};    // object-local
  float radius = 0.5f;  // world units before scale
  void Describe(detail::ShapeDesc& out) const override;
};

}  // namespace mb

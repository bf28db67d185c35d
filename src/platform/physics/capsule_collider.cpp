/*
 * Exposes the capsule's fields to reflection and copies them into a shape description. Describe
 * passes the values as they are set, applying neither the object's scale nor any limits.
 */
#include "platform/physics/capsule_collider.h"

#include "platform/physics/physics_world.h"

namespace mb {

void CapsuleCollider::Reflect(Reflector& r) {
  r.Base<Collider>();
  r.Field("center", &CapsuleCollider::center);
  r.Field("radius", &CapsuleCollider::radius);
  r.Field("height", &CapsuleCollider::height);
  r.Field("direction", &CapsuleCollider::direction);
}

void CapsuleCollider::Describe(detail::ShapeDesc& out) const {
  out.kind = detail::ShapeDesc::Kind::Capsule;
  out.center = center;
  out.radius = radius;
  out.height = height;
  out.direction = direction;
}

}  // namespace mb

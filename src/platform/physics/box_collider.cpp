/*
 * Exposes the box's center and size to reflection and copies them, still unscaled, into the shape
 * description for physics.
 */
#include "platform/physics/box_collider.h"

#include "platform/physics/physics_world.h"

namespace mb {

void BoxCollider::Reflect(Reflector& r) {
  r.Base<Collider>();
  r.Field("center", &BoxCollider::center);
  r.Field("size", &BoxCollider::size);
}

void BoxCollider::Describe(detail::ShapeDesc& out) const {
  out.kind = detail::ShapeDesc::Kind::Box;
  out.center = center;
  out.size = size;
}

}  // namespace mb

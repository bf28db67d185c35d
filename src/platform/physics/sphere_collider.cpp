/*
 * Fills a shape description with the sphere's local centre and its radius before scale, and
 * registers both fields for reflection.
 */
#include "platform/physics/sphere_collider.h"

#include "platform/physics/physics_world.h"

namespace mb {

void SphereCollider::Reflect(Reflector& r) {
  r.Base<Collider>();
  r.Field("center", &SphereCollider::center);
  r.Field("radius", &SphereCollider::radius);
}

void SphereCollider::Describe(detail::ShapeDesc& out) const {
  out.kind = detail::ShapeDesc::Kind::Sphere;
  out.center = center;
  out.radius = radius;
}

}  // namespace mb

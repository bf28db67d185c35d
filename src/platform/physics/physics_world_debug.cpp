// The physics debug view: shapes where physics has them, coloured by kind, and the wheels.
#include "platform/core/debug_draw.h"
#include "platform/physics/physics_world_internal.h"
#include "platform/physics/wheel_collider.h"

namespace mb::detail {

// The debug view: shapes where physics has them (not where they are drawn), coloured by kind,
// and each wheel's suspension ray, contact and resting circle.
void PhysicsWorld::DrawDebug() const {
  const Color kStatic(0.6f, 0.6f, 0.6f), kDynamic(0.2f, 0.9f, 0.3f), kSleeping(0.1f, 0.4f, 0.15f),
      kKinematic(0.3f, 0.5f, 1.0f), kTrigger(1.0f, 0.85f, 0.1f), kWheel(1.0f, 0.3f, 0.2f);
  auto draw = [](const ColliderProxy& p, const btTransform& t, const Color& color) {
    Vector3 centre = FromBt(t.getOrigin());
    Quaternion rotation = FromBt(t.getRotation());
    switch (p.desc.kind) {
      case ShapeDesc::Kind::Box:
        DebugDraw::WireBox(
            centre,
            2.0f *
                FromBt(static_cast<const btBoxShape*>(p.shape.get())->getHalfExtentsWithMargin()),
            rotation, color);
        break;
      case ShapeDesc::Kind::Sphere:
        DebugDraw::WireSphere(centre, static_cast<const btSphereShape*>(p.shape.get())->getRadius(),
                              color);
        break;
      case ShapeDesc::Kind::Capsule: {
        auto* c = static_cast<const btCapsuleShape*>(p.shape.get());
        btVector3 axis(0, 0, 0);
        axis[c->getUpAxis()] = c->getHalfHeight();
        Vector3 a = FromBt(t * axis), b = FromBt(t * -axis);
        DebugDraw::WireSphere(a, c->getRadius(), color);
        DebugDraw::WireSphere(b, c->getRadius(), color);
        DebugDraw::Line(a, b, color);
        break;
      }
      default: {  // meshes and hulls: their bounds
        btVector3 lo, hi;
        p.shape->getAabb(btTransform::getIdentity(), lo, hi);
        DebugDraw::WireBox(FromBt(t * ((lo + hi) * 0.5f)), FromBt(hi - lo), rotation, color);
        break;
      }
    }
  };
  for (const auto& ap : actors_) {
    if (!ap) continue;  // removed, not settled yet
    const Actor& a = *ap;
    const btTransform& t = a.body->getWorldTransform();
    if (a.kind != Actor::Kind::Body) {
      draw(*a.solo, t, a.kind == Actor::Kind::Trigger ? kTrigger : kStatic);
      continue;
    }
    Color color = a.kinematic ? kKinematic : (a.body->isActive() ? kDynamic : kSleeping);
    for (const ColliderProxy* c : a.children) {
      draw(*c, t * a.compound->getChildTransform(c->childIndex), color);
    }
    for (const WheelState* w : a.wheels) {
      Vector3 centre;
      Quaternion rotation;
      w->wheel->GetWorldPose(centre, rotation);
      DebugDraw::WireSphere(centre, w->wheel->radius, kWheel);
      if (w->grounded) DebugDraw::Line(FromBt(w->top), w->hit.point, kWheel);
    }
  }
  DrawJoints();
}

}  // namespace mb::detail

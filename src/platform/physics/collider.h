// Collider: the base of every physics shape component (box, sphere, capsule, mesh) and of the
// wheel collider.
//
// A collider belongs to the nearest live RigidBody on its own object or up its parents: it
// joins that body's compound shape. Without one it is static, but it follows its object when
// the object moves (spinners, hammers, pendulums driven by game code): the move becomes a
// kinematic sweep over the next step, with the velocity it implies, so it pushes bodies
// properly (a jump of more than 5 world units or 90 degrees in one step is a placement).
// Changes to the public fields take effect at the next physics step.
//
// Contacts: OnCollisionEnter/Exit reach the components of both objects (and of each side's
// rigid body object) once per contact start/end of two bodies (or a body and a static
// collider). A trigger reports OnTriggerEnter/Exit once per body (or static collider) and
// trigger, whichever child collider touched it. Triggers and collisions need a rigid body on
// at least one side; collisions need a non-kinematic one. Disabling or destroying a collider
// ends its contacts without exit callbacks.
#pragma once

#include <memory>

#include "platform/core/math.h"
#include "platform/physics/collision.h"
#include "platform/scene/component.h"

namespace mb {

class RigidBody;

namespace detail {
struct ShapeDesc;
struct ColliderProxy;
class PhysicsWorld;
}  // namespace detail

class Collider : public Component {
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);
  ~Collider() override;

  bool isTrigger = false;
  float friction = 0.6f;    // Coulomb coefficient; two colliders combine as the geometric mean
  float bounciness = 0.0f;  // restitution 0 ... 1; combined as the geometric mean

  // The body this collider moves with, or null when static.
  RigidBody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Engine use: the shape in the collider's own (unscaled) frame.
  virtual void Describe(detail::ShapeDesc& out) const = 0;
  virtual bool isWheel() const { return false; }

 private:
  friend class detail::PhysicsWorld;
  detail::ColliderProxy* proxy_ = nullptr;  // owned by the physics world while registered
};

}  // namespace mb

/*
 * Ties a collider's registration in the physics world to its component life: enabling adds it,
 * while disabling and destruction remove it. The destructor goes by proxy_, so a collider already
 * removed does not call the world again.
 */
#include "platform/physics/collider.h"

#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/game_object.h"

namespace mb {

using detail::PhysicsWorld;

void Collider::Reflect(Reflector& r) {
  r.Field("isTrigger", &Collider::isTrigger);
  r.Field("friction", &Collider::friction);
  r.Field("bounciness", &Collider::bounciness);
}

Collider::~Collider() {
  if (proxy_) PhysicsWorld::Get().RemoveCollider(*this);
}

RigidBody* Collider::attachedRigidbody() const {
  // Starts at the collider's own object; a disabled body is passed over, so one further up can
  // take the collider.
  for (const Transform* t = &transform(); t; t = t->parent()) {
    RigidBody* rb = t->gameObject().GetComponent<RigidBody>();
    if (rb && rb->isActiveAndEnabled()) return rb;
  }
  return nullptr;
}

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(*this); }
void Collider::OnDisable() { PhysicsWorld::Get().RemoveCollider(*this); }
void Collider::OnDestroy() { PhysicsWorld::Get().RemoveCollider(*this); }

}  // namespace mb

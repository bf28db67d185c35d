/*
 * Forwards the public physics calls to the one PhysicsWorld, which holds all the state: gravity,
 * layer matrix, ignored body pairs and substeps. Ray casts share a single world query and differ
 * in whether it stops at the closest hit. Two start-up functions install that world in the engine
 * and touch each component type.
 */
#include "platform/physics/physics.h"

#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/wheel_collider.h"

namespace mb {

using detail::PhysicsWorld;

RigidBody* RaycastHit::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, uint32_t layerMask, bool queryTriggers) {
  auto hits = PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, queryTriggers,
                                          /*closestOnly=*/true);
  // On a miss the caller's hit keeps whatever it held before, so read it only after a true result.
  if (hits.empty()) return false;
  hit = hits.front();
  return true;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      uint32_t layerMask, bool queryTriggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, queryTriggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, uint32_t layerMask,
                                            bool queryTriggers) {
  return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, queryTriggers,
                                     /*closestOnly=*/false);
}

Vector3 Physics::gravity() { return PhysicsWorld::Get().gravity(); }
void Physics::setGravity(const Vector3& g) { PhysicsWorld::Get().SetGravity(g); }

// The world stores which layers collide, hence the negation: ignoring 8 and 9 clears bit 9 of row
// 8 and bit 8 of row 9. A layer outside 0 ... 31 is logged and changes nothing.
void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  PhysicsWorld::Get().SetLayersCollide(layerA, layerB, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  return !PhysicsWorld::Get().LayersCollide(layerA, layerB);
}

// The pair is keyed by instance ids, lower first, so the order of a and b does not matter.
void Physics::IgnoreCollision(const RigidBody& a, const RigidBody& b, bool ignore) {
  PhysicsWorld::Get().SetBodiesIgnored(a, b, ignore);
}

bool Physics::GetIgnoreCollision(const RigidBody& a, const RigidBody& b) {
  return PhysicsWorld::Get().BodiesIgnored(a, b);
}

int Physics::substeps() { return PhysicsWorld::Get().substeps(); }
// Clamped, not rejected: 0 becomes 1 and 250 becomes 100.
void Physics::setSubsteps(int count) { PhysicsWorld::Get().SetSubsteps(count); }
// Pairs set through IgnoreCollision survive this.
void Physics::ResetSettings() { PhysicsWorld::Get().ResetSettings(); }

// The world is never destroyed, so the pointer handed over stays valid through exit.
void InitPhysics() { Engine::Get().Install(SystemId::Physics, &detail::PhysicsWorld::Get()); }

void RegisterPhysicsTypes() {
  (void)RigidBody::StaticType();
  (void)BoxCollider::StaticType();
  (void)SphereCollider::StaticType();
  (void)CapsuleCollider::StaticType();
  (void)MeshCollider::StaticType();
  (void)WheelCollider::StaticType();
  (void)CharacterJoint::StaticType();
  (void)HingeJoint::StaticType();
  PhysicsWorld::Get();  // registers the world with the engine
}

}  // namespace mb

// The physics scene: gravity, the layer collision matrix, ray casts.
//
// Bodies and colliders are components (rigid_body.h, collider.h and the shape colliders,
// wheel_collider.h). The world steps from the engine's tick: once per 0.02 s physics step,
// after that step's FixedUpdate calls, as a few internal substeps (default 4, 1/200 s each).
// Contacts are collected while it steps and delivered after the step; rendered transforms are
// interpolated between steps (docs: src/platform/physics/README.md).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/layers.h"

namespace mb {

class Collider;
class RigidBody;
class Transform;

struct RaycastHit {
  Vector3 point{0};              // world position of the hit
  Vector3 normal{0};             // surface normal at the hit, world, unit length
  float distance = 0;            // from the ray origin, world units
  Collider* collider = nullptr;  // valid until the end of the frame
  RigidBody* rigidbody() const;  // the body the collider belongs to, or null
  Transform* transform() const;  // the collider's transform, or null
};

class Physics {
 public:
  // Every layer except "Ignore Raycast".
  static constexpr uint32_t DefaultRaycastLayers = ~(1u << Layers::kIgnoreRaycast);
  static constexpr uint32_t AllLayers = ~0u;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The closest collider on the ray within maxDistance (world units) whose layer is in
  // layerMask. Triggers are skipped unless queryTriggers; a collider the origin lies inside is
  // skipped (the ray reports what lies beyond it). The ray sees the world as of the last physics
  // step, plus colliders added or removed since. A zero direction hits nothing.
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, uint32_t layerMask = DefaultRaycastLayers,
                      bool queryTriggers = false);
  static bool Raycast(const Vector3& origin, const Vector3& direction,
                      float maxDistance = kInfinity, uint32_t layerMask = DefaultRaycastLayers,
                      bool queryTriggers = false);
  // Every such hit, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = kInfinity,
                                            uint32_t layerMask = DefaultRaycastLayers,
                                            bool queryTriggers = false);

  // World units per second squared; default (0, -9.81, 0).
  static Vector3 gravity();
  static void setGravity(const Vector3& g);

  // The 32 x 32 layer collision matrix (symmetric; every pair collides by default). Applies to
  // contacts, triggers and wheel colliders' ground rays.
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);

  // Two bodies that never meet, whatever their layers: no contacts or trigger calls between
  // them (nor their triggers), and neither's wheels stand on the other. For a body and the
  // parts that ride on it, such as a rag doll and its own vehicle, where a layer pair would
  // also part them from every other vehicle. Pairs are bodies, not colliders, because contacts
  // are (one body's colliders touch as one). Kept while both bodies exist, also while they are
  // disabled; ray casts are not affected.
  static void IgnoreCollision(const RigidBody& a, const RigidBody& b, bool ignore = true);
  static bool GetIgnoreCollision(const RigidBody& a, const RigidBody& b);

  // Internal substeps per 0.02 s physics step (1 ... 100, default 4). More is more accurate and
  // slower; tests use a fine setting as a reference.
  static int substeps();
  static void setSubsteps(int count);

  // Gravity, matrix and substeps back to their defaults (tests, tools).
  static void ResetSettings();
};

// Makes the physics component types known to scene files: RigidBody, BoxCollider,
// SphereCollider, CapsuleCollider, MeshCollider, WheelCollider, CharacterJoint, HingeJoint.
void RegisterPhysicsTypes();
// Installs the physics world in its row of the engine's system table (idempotent): bodies step
// only once it is.
void InitPhysics();

}  // namespace mb

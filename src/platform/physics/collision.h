// What a contact callback receives. Everything is seen from the receiving object's side:
// "other" is the collider it touched. Pointers are valid during the callback.
#pragma once

#include <vector>

#include "platform/core/math.h"

namespace mb {

class Collider;
class GameObject;
class RigidBody;
class Transform;

struct ContactPoint {
  Vector3 point{0};      // world position
  Vector3 normal{0};     // unit, pointing from the other collider towards this one
  float separation = 0;  // world units; negative when the shapes overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

struct Collision {
  Collider* collider = nullptr;      // the other collider
  RigidBody* rigidbody = nullptr;    // the other collider's body, or null for a static collider
  GameObject* gameObject = nullptr;  // the other collider's object
  Transform* transform = nullptr;    // the other collider's transform
  Vector3 normal{0};                 // the first contact's normal (towards this side)
  // Velocity of the other side minus this side at the first contact point, world units per
  // second, taken just before the step's solver ran (the speed of the impact).
  Vector3 relativeVelocity{0};
  std::vector<ContactPoint> contacts;
};

}  // namespace mb

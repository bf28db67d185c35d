// RigidBody: puts its object (and the colliders on it and its children) under physics.
//
// Poses. The body's physics pose is where the last step left it; position() and rotation()
// report the pose it will take at the next step (see there).
// After the steps of a frame the object's transform receives the pose interpolated between
// the last two steps (Time::interpolationAlpha()), so motion is smooth at any frame rate.
// A transform written by game code teleports the body at the next step, keeps its velocity and
// resets the interpolation; until that step (frames may run none) the written pose stands and
// is what the transform reads. A kinematic body whose transform is written (or whose parent
// moves) sweeps to the new pose over the next step instead, pushing what it meets (a jump of
// more than 5 world units or 90 degrees in one step is placed there instead).
//
// Frame code. Forces, torques, velocity writes and moves act at the next physics step. A
// force of mode Force or Acceleration acts for that one step (500000 N for a 0.02 s step is an
// impulse of 10000 N s); Impulse and VelocityChange act once. Calls from FixedUpdate act in
// the step that follows it.
//
// Constraints. Frozen position axes are world axes; frozen rotation axes are the body's own
// axes (a bike frozen in roll still pitches and yaws whichever way it heads).
//
// Units: kilograms, world units (metres), seconds, radians per second for angular velocity.
#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {

namespace detail {
struct Actor;
class PhysicsWorld;
}  // namespace detail

enum class ForceMode {
  Force,           // newtons (torque: newton metres), continuous over the step, uses mass
  Impulse,         // newton seconds, at once, uses mass
  Acceleration,    // metres per second squared, continuous, ignores mass
  VelocityChange,  // metres per second, at once, ignores mass
};

// Bit flags; combine with |.
enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 1 << 1,
  FreezePositionY = 1 << 2,
  FreezePositionZ = 1 << 3,
  FreezeRotationX = 1 << 4,
  FreezeRotationY = 1 << 5,
  FreezeRotationZ = 1 << 6,
  FreezePosition = (1 << 1) | (1 << 2) | (1 << 3),
  FreezeRotation = (1 << 4) | (1 << 5) | (1 << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(int(a) | int(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (int(set) & int(flag)) == int(flag);
}

class RigidBody : public Component {
  MB_COMPONENT(RigidBody)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);
  RigidBody();
  ~RigidBody() override;

  // Settings (fields in scene files under the same names).
  float mass() const { return mass_; }  // kilograms, > 0
  void setMass(float kg);
  float drag() const { return drag_; }  // per second: each 0.02 s step scales the velocity by
  void setDrag(float d);                //   max(0, 1 - drag x 0.02)
  float angularDrag() const { return angularDrag_; }  // the same for the angular velocity
  void setAngularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  bool isKinematic() const { return isKinematic_; }  // moved only by code; pushes bodies
  void setIsKinematic(bool on);
  RigidbodyConstraints constraints() const { return constraints_; }
  void setConstraints(RigidbodyConstraints c);
  float maxAngularVelocity() const { return maxAngularVelocity_; }  // radians per second
  void setMaxAngularVelocity(float radiansPerSecond);
  bool interpolate() const { return interpolate_; }  // false: the transform gets the step pose
  void setInterpolate(bool on);

  // Centre of mass in the object's frame (world units). Automatic (the colliders' volume-
  // weighted centre) until set. Setting it is cheap (a shift of the compound, no rebuild) and
  // exact: the object's pose stays and the velocity of every point of the body stays; the
  // inertia tensor is kept. The value in force for a step is the last one set before it.
  Vector3 centerOfMass() const;
  void setCenterOfMass(const Vector3& local);
  void ResetCenterOfMass();
  Vector3 worldCenterOfMass() const;
  // Principal moments about the centre of mass, in the object's frame, kilogram metre^2
  // (computed from the colliders; off-diagonal products are dropped).
  Vector3 inertiaTensor() const;

  // State.
  Vector3 velocity() const;  // of the centre of mass, world
  void setVelocity(const Vector3& v);
  Vector3 angularVelocity() const;  // world, radians per second
  void setAngularVelocity(const Vector3& w);
  Vector3 GetPointVelocity(const Vector3& worldPoint) const;
  // The pose the body takes at the next step: a pending move or teleport, else a transform
  // game code wrote since physics last wrote it, else where the last step left it. Code that
  // turns the body from its current pose (MoveRotation(rotation() * delta)) then builds on a
  // move asked earlier in the frame instead of undoing it.
  Vector3 position() const;  // of the object's origin
  Quaternion rotation() const;
  // Teleports the physics pose at the next step (velocity kept, interpolation reset).
  void setPosition(const Vector3& p);
  void setRotation(const Quaternion& q);
  // Moves at the next step, keeping velocities. A kinematic body sweeps there over the step
  // (pushing what it meets); a dynamic one is placed there and rendered smoothly.
  void MovePosition(const Vector3& p);
  void MoveRotation(const Quaternion& q);

  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vector3& localForce, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vector3& localTorque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                          ForceMode mode = ForceMode::Force);

  // A body at rest for 2 s (below 0.1 m/s and 0.1 rad/s) sleeps until touched, pushed or
  // given a velocity.
  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class detail::PhysicsWorld;
  void Touch();                    // wakes the body and marks settings for the next step
  bool PlacedByTransform() const;  // the transform was written since physics last wrote it

  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  float maxAngularVelocity_ = 7;
  bool interpolate_ = true;

  // What frame code asked for since the last step (applied at its start).
  struct Pending {
    Vector3 force{0}, torque{0};                      // world, continuous over the step
    Vector3 acceleration{0}, angularAcceleration{0};  // world, continuous, mass-free
    Vector3 linearImpulse{0}, angularImpulse{0};      // world, N s and N m s
    Vector3 deltaV{0}, deltaW{0};                     // world velocity changes
    bool setVelocity = false, setAngularVelocity = false;
    Vector3 velocity{0}, angularVelocity{0};
    bool teleport = false, move = false;  // of position and/or rotation
    bool hasPosition = false, hasRotation = false;
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    bool sleep = false, wake = false;
    bool settingsDirty = true;
  } pending_;
  bool comSet_ = false;
  Vector3 com_{0};
  detail::Actor* actor_ = nullptr;  // owned by the physics world while the body is live
};

}  // namespace mb

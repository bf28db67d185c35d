/*
 * Queues what game code asks of a body and reports the body's state, without writing to the Bullet
 * body itself. Writes of velocity, pose, force and sleep land in pending_, and most settings go to
 * a field plus Touch(). Reads of velocity, pose and sleep answer from pending_ first, then from
 * the live actor, so code sees its own requests before the step runs. With no actor, the getters
 * fall back to the transform or to defaults. Enabling and disabling add the body to the physics
 * world and remove it.
 */
#include "platform/physics/rigid_body.h"

#include <algorithm>

#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"

namespace mb {

using detail::FromBt;
using detail::PhysicsWorld;
using detail::ToBt;

// Scene files use these strings as keys, so renaming one loses saved values. A centre of mass set
// from code is not among them.
void RigidBody::Reflect(Reflector& r) {
  r.Field("mass", &RigidBody::mass_);
  r.Field("drag", &RigidBody::drag_);
  r.Field("angularDrag", &RigidBody::angularDrag_);
  r.Field("useGravity", &RigidBody::useGravity_);
  r.Field("isKinematic", &RigidBody::isKinematic_);
  r.Field("constraints", &RigidBody::constraints_);
  r.Field("maxAngularVelocity", &RigidBody::maxAngularVelocity_);
  r.Field("interpolate", &RigidBody::interpolate_);
}

RigidBody::RigidBody() = default;

RigidBody::~RigidBody() {
  if (actor_) PhysicsWorld::Get().RemoveBody(*this);
}

void RigidBody::OnEnable() { PhysicsWorld::Get().AddBody(*this); }
void RigidBody::OnDisable() { PhysicsWorld::Get().RemoveBody(*this); }
void RigidBody::OnDestroy() {
  PhysicsWorld::Get().RemoveBody(*this);
  PhysicsWorld::Get().ForgetBody(*this);
}

void RigidBody::Touch() {
  pending_.settingsDirty = true;
  pending_.wake = true;
}

void RigidBody::setMass(float kg) {
  // Clamped before the comparison, so a repeated setMass(0) compares 1e-6 with 1e-6 and returns.
  // Zero must not get through: Bullet treats zero mass as static.
  kg = std::max(1e-6f, kg);
  if (kg == mass_) return;
  mass_ = kg;
  Touch();
}

void RigidBody::setDrag(float d) {
  // Returning on an equal value lets code set the drag every frame without waking a resting body.
  if (d == drag_) return;
  drag_ = std::max(0.0f, d);
  Touch();
}

void RigidBody::setAngularDrag(float d) {
  if (d == angularDrag_) return;
  angularDrag_ = std::max(0.0f, d);
  Touch();
}

void RigidBody::setUseGravity(bool on) {
  if (on == useGravity_) return;
  useGravity_ = on;
  Touch();
}

void RigidBody::setIsKinematic(bool on) {
  if (on == isKinematic_) return;
  isKinematic_ = on;
  Touch();
}

void RigidBody::setConstraints(RigidbodyConstraints c) {
  if (c == constraints_) return;
  constraints_ = c;
  Touch();
}

// Unlike the setters above, this neither marks the settings dirty nor wakes the body.
void RigidBody::setMaxAngularVelocity(float radiansPerSecond) {
  maxAngularVelocity_ = std::max(0.0f, radiansPerSecond);
}

void RigidBody::setInterpolate(bool on) { interpolate_ = on; }

// A set value wins even without an actor. The automatic one is kept on the actor, so a body
// outside physics reports zero.
Vector3 RigidBody::centerOfMass() const {
  if (comSet_) return com_;
  if (!actor_) return Vector3(0);
  PhysicsWorld::Get().Refresh(*actor_);
  return actor_->autoCom;
}

void RigidBody::setCenterOfMass(const Vector3& local) {
  comSet_ = true;
  com_ = local;
}

void RigidBody::ResetCenterOfMass() { comSet_ = false; }

Vector3 RigidBody::worldCenterOfMass() const { return position() + rotation() * centerOfMass(); }

Vector3 RigidBody::inertiaTensor() const {
  if (!actor_) return Vector3(mass_ / 6);
  PhysicsWorld::Get().Refresh(*actor_);
  return actor_->inertia;
}

// Shows a pending setVelocity at once, but not queued forces, impulses or velocity changes.
Vector3 RigidBody::velocity() const {
  if (pending_.setVelocity) return pending_.velocity;
  return actor_ ? FromBt(actor_->body->getLinearVelocity()) : Vector3(0);
}

void RigidBody::setVelocity(const Vector3& v) {
  pending_.setVelocity = true;
  pending_.velocity = v;
}

Vector3 RigidBody::angularVelocity() const {
  if (pending_.setAngularVelocity) return pending_.angularVelocity;
  return actor_ ? FromBt(actor_->body->getAngularVelocity()) : Vector3(0);
}

void RigidBody::setAngularVelocity(const Vector3& w) {
  pending_.setAngularVelocity = true;
  pending_.angularVelocity = w;
}

// Example: turning at (0, 2, 0) rad/s, a point 1 along x from the centre adds (0, 0, -2) to the
// velocity.
Vector3 RigidBody::GetPointVelocity(const Vector3& worldPoint) const {
  return velocity() + glm::cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

bool RigidBody::PlacedByTransform() const {
  // The same test the next step's sync makes before it takes a written transform.
  if (!actor_) return false;
  const Transform& t = transform();
  if (t.changeCount() == actor_->seenChange) return false;
  // Writing back the same pose raises the change count but is not a placement.
  return !(detail::Pose{t.position(), t.rotation()} == actor_->seenPose);
}

Vector3 RigidBody::position() const {
  if ((pending_.teleport || pending_.move) && pending_.hasPosition) return pending_.position;
  if (!actor_ || PlacedByTransform()) return transform().position();
  const btTransform& t = actor_->body->getCenterOfMassTransform();
  // Bullet tracks the centre of mass, so the offset is taken off: centre (0, 4.5, 0) with com (0,
  // -0.5, 0), unrotated, gives origin (0, 5, 0). It uses the actor's com, since a newly set com_
  // may not be in force yet.
  return FromBt(t.getOrigin() - t.getBasis() * ToBt(actor_->com));
}

Quaternion RigidBody::rotation() const {
  if ((pending_.teleport || pending_.move) && pending_.hasRotation) return pending_.rotation;
  if (!actor_ || PlacedByTransform()) return transform().rotation();
  return glm::normalize(FromBt(actor_->body->getCenterOfMassTransform().getRotation()));
}

void RigidBody::setPosition(const Vector3& p) {
  pending_.teleport = true;
  pending_.hasPosition = true;
  pending_.position = p;
}

void RigidBody::setRotation(const Quaternion& q) {
  pending_.teleport = true;
  pending_.hasRotation = true;
  pending_.rotation = glm::normalize(q);
}

// Shares its position slot with setPosition, so the later call supplies the value.
void RigidBody::MovePosition(const Vector3& p) {
  pending_.move = true;
  pending_.hasPosition = true;
  pending_.position = p;
}

void RigidBody::MoveRotation(const Quaternion& q) {
  pending_.move = true;
  pending_.hasRotation = true;
  pending_.rotation = glm::normalize(q);
}

// Each mode sums into its own slot, as mass and step length enter differently: forces of 100 and
// 50 queue 150.
void RigidBody::AddForce(const Vector3& f, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force:
      pending_.force += f;
      break;
    case ForceMode::Acceleration:
      pending_.acceleration += f;
      break;
    case ForceMode::Impulse:
      pending_.linearImpulse += f;
      break;
    case ForceMode::VelocityChange:
      pending_.deltaV += f;
      break;
  }
  // A zero force does not wake the body, so calls made every frame with no input let it sleep.
  if (f != Vector3(0)) pending_.wake = true;
}

void RigidBody::AddRelativeForce(const Vector3& f, ForceMode mode) {
  // rotation() includes a pending turn, so the force follows a MoveRotation asked earlier.
  AddForce(rotation() * f, mode);
}

void RigidBody::AddTorque(const Vector3& t, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force:
      pending_.torque += t;
      break;
    case ForceMode::Acceleration:
      pending_.angularAcceleration += t;
      break;
    case ForceMode::Impulse:
      pending_.angularImpulse += t;
      break;
    case ForceMode::VelocityChange:
      pending_.deltaW += t;
      break;
  }
  if (t != Vector3(0)) pending_.wake = true;
}

void RigidBody::AddRelativeTorque(const Vector3& t, ForceMode mode) {
  AddTorque(rotation() * t, mode);
}

void RigidBody::AddForceAtPosition(const Vector3& f, const Vector3& worldPoint, ForceMode mode) {
  // A force off the centre is the force plus its moment; the mass-free modes are taken as the
  // force that would give that acceleration (or velocity change) at the centre.
  if (mode == ForceMode::Acceleration) {
    // With mass 1500, an acceleration of 2 becomes a force of 3000. The second call takes the path
    // below, so the recursion ends there.
    AddForceAtPosition(f * mass_, worldPoint, ForceMode::Force);
    return;
  }
  if (mode == ForceMode::VelocityChange) {
    AddForceAtPosition(f * mass_, worldPoint, ForceMode::Impulse);
    return;
  }
  AddForce(f, mode);
  // Example: force (0, 0, 10) applied 1 along x from the centre gives torque (0, -10, 0).
  AddTorque(glm::cross(worldPoint - worldCenterOfMass(), f), mode);
}

void RigidBody::Sleep() {
  pending_.sleep = true;
  // Sleep and WakeUp clear each other's flag, so the later of the two wins.
  pending_.wake = false;
}

void RigidBody::WakeUp() {
  pending_.wake = true;
  pending_.sleep = false;
}

bool RigidBody::IsSleeping() const {
  if (pending_.sleep) return true;
  if (pending_.wake) return false;
  return actor_ && actor_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace mb

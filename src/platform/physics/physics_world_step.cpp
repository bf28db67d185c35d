// Sync and substeps: game code's moves and teleports taken in, kinematic sweeps, the substeps'
// forces and locks, and the interpolated poses written back after the steps.
#include <cmath>

#include "platform/core/debug_draw.h"
#include "platform/loop/time.h"
#include "platform/physics/physics_world_internal.h"
#include "platform/scene/game_object.h"

namespace mb::detail {

namespace {

// Angular velocity (world, radians per second) that turns `from` into `to` in `seconds`.
btVector3 AngularVelocityBetween(const Quaternion& from, const Quaternion& to, float seconds) {
  Quaternion d = glm::normalize(to * glm::inverse(from));
  if (d.w < 0) d = -d;
  float s = std::sqrt(std::max(0.0f, 1.0f - d.w * d.w));
  if (s < 1e-7f) return btVector3(0, 0, 0);
  float angle = 2.0f * std::atan2(s, d.w);
  Vector3 axis = Vector3(d.x, d.y, d.z) / s;
  return ToBt(axis * (angle / seconds));
}

}  // namespace

// The pose of `t` in the frame of `root` (world units, root's rotation removed), from local
// values only, so it does not jitter as the root moves. False when `t` is not below `root`.
bool RelativePose(const Transform& t, const Transform& root, Pose& out) {
  Vector3 p(0);
  Quaternion q(1, 0, 0, 0);
  const Transform* cur = &t;
  while (cur != &root) {
    if (!cur) return false;
    p = cur->localPosition() + cur->localRotation() * (cur->localScale() * p);
    q = cur->localRotation() * q;
    cur = cur->parent();
  }
  out.position = root.lossyScale() * p;
  out.rotation = q;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Poses

Pose PhysicsWorld::ObjectPose(const Actor& a) const {
  const btTransform& t = a.body->getCenterOfMassTransform();
  Pose p;
  p.rotation = glm::normalize(FromBt(t.getRotation()));
  p.position = FromBt(t.getOrigin() - t.getBasis() * ToBt(a.com));
  return p;
}

btTransform PhysicsWorld::BodyTransform(const Actor& a, const Pose& pose) const {
  btQuaternion q = ToBt(pose.rotation);
  btVector3 local = a.kind == Actor::Kind::Body ? ToBt(a.com) : a.solo->offset;
  return btTransform(q, ToBt(pose.position) + quatRotate(q, local));
}

btTransform PhysicsWorld::FollowTransform(const Actor& trigger) const {
  const Actor& b = *trigger.follow;
  const ColliderProxy& p = *trigger.solo;
  btTransform local(
      ToBt(p.rel.rotation),
      ToBt(p.rel.position) + quatRotate(ToBt(p.rel.rotation), p.offset) - ToBt(b.com));
  return b.body->getCenterOfMassTransform() * local;
}

void PhysicsWorld::PlaceBody(Actor& a, const Pose& pose) {
  SettleRemovals();  // Bullet sees the removals before this body moves
  a.body->setCenterOfMassTransform(BodyTransform(a, pose));
  if (a.body->getBroadphaseHandle()) bt_->world.updateSingleAabb(a.body.get());
}

bool PhysicsWorld::UpdateRelPoses(Actor& a) {
  const Transform& root = a.rb->transform();
  bool moved = false;
  for (ColliderProxy* c : a.children) {
    Pose rel;
    if (!RelativePose(c->collider->transform(), root, rel) || FindOwner(*c->collider) != a.rb) {
      ownersDirty_ = true;
      continue;
    }
    if (rel == c->rel) continue;
    c->rel = rel;
    btTransform local(ToBt(rel.rotation),
                      ToBt(rel.position) + quatRotate(ToBt(rel.rotation), c->offset) - ToBt(a.com));
    a.compound->updateChildTransform(c->childIndex, local, false);
    moved = true;
  }
  for (Actor* f : a.followers) {
    Pose rel;
    if (RelativePose(f->solo->collider->transform(), root, rel)) {
      f->solo->rel = rel;
    } else {
      ownersDirty_ = true;
    }
  }
  for (WheelState* w : a.wheels) {
    if (!RelativePose(w->wheel->transform(), root, w->local)) ownersDirty_ = true;
    w->scale = w->wheel->transform().lossyScale();
  }
  if (moved) {
    a.compound->recalculateLocalAabb();
    if (!a.rb->comSet_) a.massDirty = true;
  }
  return moved;
}

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::ScanChanges() {
  for (size_t i = 0; i < proxies_.size(); ++i) {
    if (!proxies_[i]) continue;  // removed, not settled yet
    ColliderProxy& p = *proxies_[i];
    Collider& c = *p.collider;
    ShapeDesc d;
    c.Describe(d);
    bool changed = !(d == p.desc) || c.isTrigger != p.trigger ||
                   ClampLayer(c.gameObject().layer()) != p.layer || c.friction != p.friction ||
                   c.bounciness != p.bounciness;
    if (p.broken) {
      if (changed) p.broken = false;  // try again with the new values
      continue;
    }
    if (!p.actor) continue;
    // Colliders on bodies move with them all the time: check their scale every step.
    if (!changed && p.owner && c.transform().lossyScale() != p.scale) changed = true;
    if (changed) Detach(p);
  }
}

// A kinematic move over the coming step: the pose is swept from `from` to `to` in the substeps
// with the velocity that implies, so contacts on the way are resolved as pushes. A jump too far
// for one step (a teleport by game code) is a placement instead, with no velocity: sweeping it
// would fling whatever lies between. False for a placement.
bool PhysicsWorld::StartSweep(Actor& a, const Pose& from, const Pose& to) {
  constexpr float kMaxSweepDistance = 5;  // world units per step (250 m/s)
  constexpr float kMaxSweepDegrees = 90;  // per step (4500 degrees per second)
  btTransform t0 = BodyTransform(a, from), t1 = BodyTransform(a, to);
  // Moving: keep it awake so that its box follows and it wakes what it touches.
  a.body->forceActivationState(ACTIVE_TAG);
  a.body->setDeactivationTime(0);
  if ((t1.getOrigin() - t0.getOrigin()).length() > kMaxSweepDistance ||
      math::Angle(from.rotation, to.rotation) > kMaxSweepDegrees) {
    a.sweeping = false;
    PlaceBody(a, to);
    a.body->setLinearVelocity(btVector3(0, 0, 0));
    a.body->setAngularVelocity(btVector3(0, 0, 0));
    return false;
  }
  a.sweepFrom = from;
  a.sweepTo = to;
  a.sweeping = true;
  a.body->setLinearVelocity((t1.getOrigin() - t0.getOrigin()) / kStepSeconds);
  a.body->setAngularVelocity(AngularVelocityBetween(from.rotation, to.rotation, kStepSeconds));
  return true;
}

void PhysicsWorld::SyncStatics() {
  std::vector<ColliderProxy*> rebuild;
  for (auto& ap : actors_) {
    if (!ap) continue;  // removed, not settled yet
    Actor& a = *ap;
    if (a.kind == Actor::Kind::Body || a.follow) continue;
    ColliderProxy& p = *a.solo;
    bool wasSweeping = a.sweeping;
    a.sweeping = false;
    Transform& t = p.collider->transform();
    if (t.changeCount() != p.seenChange) {
      Pose now{t.position(), t.rotation()};
      p.seenChange = t.changeCount();
      if (t.lossyScale() != p.scale) {
        rebuild.push_back(&p);
        continue;
      }
      if (FindOwner(*p.collider)) {  // moved under a body
        ownersDirty_ = true;
        continue;
      }
      if (!(now == p.seenPose)) {
        if (!a.kinematic) SetKinematicFlags(a, true);
        Pose from = p.seenPose;
        p.seenPose = now;
        StartSweep(a, from, now);
      }
    }
    if (wasSweeping && !a.sweeping) {
      a.body->setLinearVelocity(btVector3(0, 0, 0));
      a.body->setAngularVelocity(btVector3(0, 0, 0));
    }
  }
  for (ColliderProxy* p : rebuild) {
    Detach(*p);
    Attach(*p);
  }
}

void PhysicsWorld::SyncBodies() {
  for (size_t i = 0; i < actors_.size(); ++i) {
    if (!actors_[i]) continue;  // removed, not settled yet
    Actor& a = *actors_[i];
    if (a.kind != Actor::Kind::Body) continue;
    RigidBody& rb = *a.rb;
    auto& pd = rb.pending_;
    if (pd.settingsDirty) {
      ApplyBodySettings(a);
      pd.settingsDirty = false;
    }
    // A dynamic body's pose is physics's to write, also after it followed its transform as a
    // kinematic one (a rag doll switched on).
    if (!a.kinematic) a.writeBack = true;
    UpdateRelPoses(a);
    if (a.massDirty) UpdateMassProps(a);
    ApplyCenterOfMass(a, rb.comSet_ ? rb.com_ : a.autoCom);
    if (!a.wheels.empty()) UpdateSprungMasses(a);
    a.prev = a.cur;

    bool wasSweeping = a.sweeping;
    a.sweeping = false;
    auto startSweep = [&](const Pose& target, bool writeBack) {
      a.writeBack = writeBack;
      if (!StartSweep(a, ObjectPose(a), target)) a.prev = a.cur = target;
    };

    // A transform written by game code (or carried by a moving parent).
    Transform& t = rb.transform();
    if (t.changeCount() != a.seenChange) {
      Pose now{t.position(), t.rotation()};
      a.seenChange = t.changeCount();
      if (!(now == a.seenPose)) {
        a.seenPose = now;
        if (a.kinematic) {
          startSweep(now, false);
        } else {
          PlaceBody(a, now);
          a.prev = a.cur = now;
          a.body->activate(true);
        }
      }
    }
    // Moves and teleports asked through the body.
    if (pd.teleport || pd.move) {
      Pose target = ObjectPose(a);
      if (pd.hasPosition) target.position = pd.position;
      if (pd.hasRotation) target.rotation = glm::normalize(pd.rotation);
      if (a.kinematic && !pd.teleport) {
        startSweep(target, true);
      } else {
        PlaceBody(a, target);
        if (pd.teleport) a.prev = target;
        a.cur = target;
        a.writeBack = true;
        if (a.dynamic()) a.body->activate(true);
      }
      pd.teleport = pd.move = pd.hasPosition = pd.hasRotation = false;
    }
    if (wasSweeping && !a.sweeping && a.kinematic) {
      a.body->setLinearVelocity(btVector3(0, 0, 0));
      a.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    if (a.dynamic()) {
      if (pd.setVelocity) a.body->setLinearVelocity(ToBt(pd.velocity) * a.body->getLinearFactor());
      if (pd.setAngularVelocity) a.body->setAngularVelocity(ToBt(pd.angularVelocity));
      if (pd.sleep) {
        a.body->setLinearVelocity(btVector3(0, 0, 0));
        a.body->setAngularVelocity(btVector3(0, 0, 0));
        a.body->forceActivationState(ISLAND_SLEEPING);
      } else if (pd.wake || pd.setVelocity || pd.setAngularVelocity) {
        a.body->activate(true);
      }
    }
    pd.setVelocity = pd.setAngularVelocity = pd.sleep = pd.wake = false;
  }
}

void PhysicsWorld::PrepareSubstep(int index, int count, btScalar h) {
  (void)h;
  float f = float(index) / float(count);
  for (auto& ap : actors_) {
    if (!ap) continue;  // removed, not settled yet
    Actor& a = *ap;
    if (a.sweeping) {
      Pose p{glm::mix(a.sweepFrom.position, a.sweepTo.position, f),
             glm::slerp(a.sweepFrom.rotation, a.sweepTo.rotation, f)};
      btTransform t = BodyTransform(a, p);
      a.body->setWorldTransform(t);
      a.body->setInterpolationWorldTransform(t);
    } else if (a.follow) {
      btTransform t = FollowTransform(a);
      a.body->setWorldTransform(t);
      a.body->setInterpolationWorldTransform(t);
    }
    if (!a.dynamic()) continue;
    RigidBody& rb = *a.rb;
    auto& pd = rb.pending_;
    btRigidBody& b = *a.body;
    if (!b.isActive()) continue;
    // Continuous forces act in every substep: Bullet clears them after each.
    btVector3 force = ToBt(pd.force + pd.acceleration * rb.mass_);
    btVector3 torque = ToBt(pd.torque);
    if (pd.angularAcceleration != Vector3(0)) {
      const btMatrix3x3& r = b.getWorldTransform().getBasis();
      btMatrix3x3 inertia = r.scaled(ToBt(a.inertia)) * r.transpose();
      torque += inertia * ToBt(pd.angularAcceleration);
    }
    if (!force.isZero()) b.applyCentralForce(force);
    if (!torque.isZero()) b.applyTorque(torque);
    if (index == 0) {
      if (pd.linearImpulse != Vector3(0)) b.applyCentralImpulse(ToBt(pd.linearImpulse));
      if (pd.deltaV != Vector3(0)) {
        b.setLinearVelocity(b.getLinearVelocity() + ToBt(pd.deltaV) * b.getLinearFactor());
      }
      if (pd.angularImpulse != Vector3(0)) b.applyTorqueImpulse(ToBt(pd.angularImpulse));
      if (pd.deltaW != Vector3(0)) b.setAngularVelocity(b.getAngularVelocity() + ToBt(pd.deltaW));
    }
    // Rotation locks are about the body's own axes, which turn as it turns: take out what
    // the turn moved onto a locked axis.
    int c = int(rb.constraints_);
    if (c & int(RigidbodyConstraints::FreezeRotation)) {
      btVector3 w = b.getAngularVelocity();
      const btMatrix3x3& basis = b.getWorldTransform().getBasis();
      for (int axis = 0; axis < 3; ++axis) {
        if (c & (int(RigidbodyConstraints::FreezeRotationX) << axis)) {
          btVector3 ax = basis.getColumn(axis);
          w -= ax * ax.dot(w);
        }
      }
      b.setAngularVelocity(w);
    }
    btScalar maxW = std::max(0.0f, rb.maxAngularVelocity_);
    btScalar w2 = b.getAngularVelocity().length2();
    if (w2 > maxW * maxW) b.setAngularVelocity(b.getAngularVelocity() * (maxW / btSqrt(w2)));
  }
}

void PhysicsWorld::PhysicsStep(float stepSeconds) {
  if (!bt_) return;
  // 1. Flush: structure first, then what changed since (which may detach), then attach again.
  Flush();
  ScanChanges();
  Flush();
  // 2. Sync.
  SyncStatics();
  Flush();  // statics rebuilt or moved under bodies
  SyncBodies();
  SyncJoints();
  // 3. Simulate.
  const int n = substeps_;
  const btScalar h = stepSeconds / btScalar(n);
  stepping_ = true;
  for (int i = 0; i < n; ++i) {
    substepIndex_ = i;
    PrepareSubstep(i, n, h);
    bt_->world.Substep(h);
  }
  stepping_ = false;
  FinishStep();
  // 4. Deliver.
  DeliverContacts();
}

void PhysicsWorld::FinishStep() {
  for (auto& ap : actors_) {
    if (!ap) continue;  // removed, not settled yet
    Actor& a = *ap;
    const bool inWorld = a.body->getBroadphaseHandle() != nullptr;
    if (a.sweeping) {
      btTransform t = BodyTransform(a, a.sweepTo);
      a.body->setWorldTransform(t);
      a.body->setInterpolationWorldTransform(t);
      if (inWorld) bt_->world.updateSingleAabb(a.body.get());
    } else if (a.follow) {
      btTransform t = FollowTransform(a);
      a.body->setWorldTransform(t);
      if (inWorld) bt_->world.updateSingleAabb(a.body.get());
    }
    if (a.kind != Actor::Kind::Body) continue;
    a.cur = a.sweeping ? a.sweepTo : ObjectPose(a);
    auto& pd = a.rb->pending_;
    pd.force = pd.torque = pd.acceleration = pd.angularAcceleration = Vector3(0);
    pd.linearImpulse = pd.angularImpulse = pd.deltaV = pd.deltaW = Vector3(0);
  }
}

void PhysicsWorld::OnPostSolve(btScalar h) {
  for (size_t i = 0; i < actors_.size(); ++i) {
    if (!actors_[i]) continue;  // removed, not settled yet
    Actor& a = *actors_[i];
    if (a.kind == Actor::Kind::Body && !a.wheels.empty()) StepWheels(*this, bt_->world, a, h);
  }
}

// ---------------------------------------------------------------------------------------------
// Interpolated poses

void PhysicsWorld::AfterPhysicsSteps() {
  if (!bt_) return;
  const float alpha = Time::interpolationAlpha();
  // Which bodies frame code placed is decided before any write: a body's write moves the
  // bodies nested below it (a rag doll's bones), and that must not read as a placement.
  std::vector<Actor*> owned;
  for (auto& ap : actors_) {
    if (!ap) continue;  // removed, not settled yet
    Actor& a = *ap;
    if (a.kind != Actor::Kind::Body || !a.writeBack) continue;
    Transform& t = a.rb->transform();
    if (t.changeCount() != a.seenChange) {
      // Frame code placed the object since physics last wrote it, and no step has taken the
      // write yet (frames without a step): the placement stands until the next step teleports
      // the body there. Writing the interpolated pose over it would lose it.
      if (!(Pose{t.position(), t.rotation()} == a.seenPose)) continue;
      a.seenChange = t.changeCount();  // written back unchanged: nothing to carry
    }
    owned.push_back(&a);
  }
  bool anyWritten = false;
  for (Actor* ap : owned) {
    Actor& a = *ap;
    Pose p = a.cur;
    if (a.rb->interpolate_ && !(a.prev == a.cur)) {
      p.position = glm::mix(a.prev.position, a.cur.position, alpha);
      p.rotation = math::Lerp(a.prev.rotation, a.cur.rotation, alpha);
    }
    Transform& t = a.rb->transform();
    Pose now{t.position(), t.rotation()};
    if (now == p) continue;
    t.SetPositionAndRotation(p.position, p.rotation);
    anyWritten = true;
  }
  // Read back after all writes: a parent's write moves its children (every owned body is read
  // back), and reading cleans the world matrix so that the next write by game code is counted.
  if (!anyWritten) owned.clear();
  for (Actor* a : owned) {
    Transform& t = a->rb->transform();
    a->seenPose = Pose{t.position(), t.rotation()};
    a->seenChange = t.changeCount();
  }
  if (DebugDraw::Enabled()) DrawDebug();
}

}  // namespace mb::detail

/*
 * Turns joint components into Bullet constraints and keeps them matched to the bodies they link.
 * Enabling a joint just files a JointState; SyncJoints later looks up both bodies and has
 * MakeJoint build the constraint once they are there. FreeJoint drops the constraint but keeps the
 * state and its stored frames for a later rebuild, while RemoveJoint drops both. Frames are stored
 * relative to the objects and shifted to the centre of mass when handed to Bullet.
 */
#include "platform/physics/joint.h"

#include <algorithm>
#include <cmath>

#include "platform/core/debug_draw.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"

namespace mb {

using detail::FromBt;
using detail::PhysicsWorld;
using detail::ToBt;

void Joint::Reflect(Reflector& r) {
  r.Field("connectedBody", &Joint::connectedBody);
  r.Field("anchor", &Joint::anchor);
  r.Field("axis", &Joint::axis);
  r.Field("enableCollision", &Joint::enableCollision);
}

void CharacterJoint::Reflect(Reflector& r) {
  r.Base<Joint>();
  r.Field("swingAxis", &CharacterJoint::swingAxis);
  r.Field("twistLimit", &CharacterJoint::twistLimit);
  r.Field("swing1Limit", &CharacterJoint::swing1Limit);
  r.Field("swing2Limit", &CharacterJoint::swing2Limit);
}

void HingeJoint::Reflect(Reflector& r) {
  r.Base<Joint>();
  r.Field("minAngle", &HingeJoint::minAngle);
  r.Field("maxAngle", &HingeJoint::maxAngle);
}

// The world's JointState points back at this joint, and SyncJoints follows that pointer, so the
// state must not outlive it.
Joint::~Joint() {
  if (state_) PhysicsWorld::Get().RemoveJoint(*this);
}
void Joint::OnEnable() { PhysicsWorld::Get().AddJoint(*this); }
void Joint::OnDisable() { PhysicsWorld::Get().RemoveJoint(*this); }
void Joint::OnDestroy() { PhysicsWorld::Get().RemoveJoint(*this); }

// False from AddJoint until a sync builds the constraint, and again after FreeJoint.
bool Joint::isLive() const { return state_ && state_->constraint; }

namespace {

// The joint's frame in its object's frame: Bullet twists a cone-twist joint about the frame's
// x axis and turns a hinge about its z axis.
Quaternion FrameBasis(const Joint& j) {
  Vector3 axis = glm::length(j.axis) > 1e-6f ? glm::normalize(j.axis) : math::kRight;
  Vector3 hint = math::kUp;
  if (j.kind() == Joint::Kind::Character) hint = static_cast<const CharacterJoint&>(j).swingAxis;
  // Removes the hint's part along the axis, leaving a perpendicular: axis (1,0,0) with hint
  // (1,1,0) gives (0,1,0).
  Vector3 second = hint - axis * glm::dot(hint, axis);
  // A hint parallel to the axis leaves nothing to normalize. Up replaces it, or right when the
  // axis is itself nearly vertical.
  if (glm::length(second) < 1e-4f) {
    Vector3 other = std::abs(axis.y) < 0.9f ? math::kUp : math::kRight;
    second = other - axis * glm::dot(other, axis);
  }
  second = glm::normalize(second);
  Vector3 third = glm::cross(axis, second);
  glm::mat3 m(1.0f);
  if (j.kind() == Joint::Kind::Character) {
    m = glm::mat3(axis, second, third);  // columns x, y, z
  } else {
    // The axis goes into z. Crossing the first column with the second gives the axis back, so the
    // basis stays right-handed, as quat_cast needs.
    m = glm::mat3(second, glm::cross(axis, second), axis);
  }
  return glm::normalize(glm::quat_cast(m));
}

btTransform PoseToBt(const detail::Pose& p) {
  return btTransform(ToBt(p.rotation), ToBt(p.position));
}

// An object frame made relative to a body's centre of mass (Bullet's body frame).
btTransform BodyFrame(const detail::Pose& objectFrame, const Vector3& com) {
  // Both share the object's axes, so the origin just shifts: anchor (0,1,0) with centre of mass
  // (0,0.25,0) becomes (0,0.75,0).
  return btTransform(ToBt(objectFrame.rotation), ToBt(objectFrame.position - com));
}

}  // namespace

// In degrees: a hinge fills x alone, a character joint gives twist, swing1, swing2. Zero while no
// constraint exists.
Vector3 Joint::currentAngles() const {
  if (!state_ || !state_->constraint) return Vector3(0);
  btTypedConstraint* c = state_->constraint.get();
  if (kind() == Kind::Hinge) {
    return Vector3(static_cast<btHingeConstraint*>(c)->getHingeAngle() * math::kRad2Deg, 0, 0);
  }
  auto* ct = static_cast<btConeTwistConstraint*>(c);
  btTransform wa = ct->getRigidBodyA().getCenterOfMassTransform() * ct->getAFrame();
  btTransform wb = ct->getRigidBodyB().getCenterOfMassTransform() * ct->getBFrame();
  btQuaternion rel = wa.getRotation().inverse() * wb.getRotation();
  // q and -q are the same rotation; choosing w >= 0 keeps the twist within -180 to 180 degrees.
  if (rel.w() < 0) rel = -rel;
  // Swing-twist split about x: the twist is the part of the turn about the axis itself.
  float twist = 2 * std::atan2(float(rel.x()), float(rel.w()));
  btVector3 d = quatRotate(rel, btVector3(1, 0, 0));
  // A turn of +30 degrees about y carries x to about (0.87, 0, -0.5), hence the minus sign on z.
  float swing1 = std::atan2(-float(d.z()), float(d.x()));  // about the frame's y
  float swing2 = std::atan2(float(d.y()), float(d.x()));   // about the frame's z
  return Vector3(twist, swing1, swing2) * math::kRad2Deg;
}

namespace detail {

void PhysicsWorld::AddJoint(Joint& j) {
  if (j.state_) return;
  auto s = std::make_unique<JointState>();
  s->joint = &j;
  j.state_ = s.get();
  joints_.push_back(std::move(s));
  flushNeeded_ = true;
}

// Disabling, OnDestroy and the destructor can each arrive here; a null state_ makes repeats do
// nothing. The stored frames go too, so a joint enabled again measures its limits from its new
// pose.
void PhysicsWorld::RemoveJoint(Joint& j) {
  JointState* s = j.state_;
  if (!s) return;
  // Must precede the erase, which destroys the state `s` points to.
  FreeJoint(*s);
  j.state_ = nullptr;
  joints_.erase(std::remove_if(joints_.begin(), joints_.end(),
                               [s](const std::unique_ptr<JointState>& o) { return o.get() == s; }),
                joints_.end());
  MaybeDestroyWorld();
}

void PhysicsWorld::FreeJoint(JointState& s) {
  // Bullet's world holds a plain pointer to the constraint, so it has to be taken out before
  // reset() deletes it.
  if (s.constraint && bt_) btWorld()->removeConstraint(s.constraint.get());
  s.constraint.reset();
  s.a = s.b = nullptr;
}

// Constraints refer directly to the bodies they link, so those touching this actor are freed.
// Their states stay listed, and SyncJoints can build them again.
void PhysicsWorld::DropJoints(const Actor& a) {
  for (auto& s : joints_) {
    if (s->constraint && (s->a == &a || s->b == &a)) FreeJoint(*s);
  }
}

// `a` must not be null; a null `b` ties the joint to the world instead of a second body.
void PhysicsWorld::MakeJoint(JointState& s, Actor* a, Actor* b) {
  Joint& j = *s.joint;
  if (!s.framesSet) {
    // Fixed once, from the transforms: the limits are measured from this pose for good.
    const Transform& ta = a->rb->transform();
    Pose world{ta.position() + ta.rotation() * j.anchor, ta.rotation() * FrameBasis(j)};
    s.frameA = Pose{j.anchor, FrameBasis(j)};
    if (b) {
      const Transform& tb = b->rb->transform();
      Quaternion inv = glm::inverse(tb.rotation());
      // The same world pose seen from b: a joint at (2,1,0) and an unrotated b at (2,3,0) give
      // (0,-2,0).
      s.frameB = Pose{inv * (world.position - tb.position()), glm::normalize(inv * world.rotation)};
    } else {
      s.frameB = world;
    }
    s.framesSet = true;
  }
  s.a = a;
  s.b = b;
  s.comA = a->com;
  s.comB = b ? b->com : Vector3(0);
  btTransform fa = BodyFrame(s.frameA, s.comA);
  btTransform fb = b ? BodyFrame(s.frameB, s.comB) : PoseToBt(s.frameB);
  btRigidBody& ra = *a->body;
  if (j.kind() == Joint::Kind::Hinge) {
    auto& h = static_cast<HingeJoint&>(j);
    std::unique_ptr<btHingeConstraint> c =
        b ? std::make_unique<btHingeConstraint>(ra, *b->body, fa, fb)
          : std::make_unique<btHingeConstraint>(ra, fa);
    // Bullet treats a lower limit above the upper one as no limit, so swapped fields are put in
    // order: 40 and -10 become -10 to 40.
    float lo = std::min(h.minAngle, h.maxAngle), hi = std::max(h.minAngle, h.maxAngle);
    c->setLimit(lo * math::kDeg2Rad, hi * math::kDeg2Rad);
    s.constraint = std::move(c);
  } else {
    auto& cj = static_cast<CharacterJoint&>(j);
    std::unique_ptr<btConeTwistConstraint> c =
        b ? std::make_unique<btConeTwistConstraint>(ra, *b->body, fa, fb)
          : std::make_unique<btConeTwistConstraint>(ra, fa);
    // Keeps each span above zero and below a half turn: 0 becomes 0.5 degrees, 200 becomes 179.
    auto span = [](float degrees) { return std::clamp(degrees, 0.5f, 179.0f) * math::kDeg2Rad; };
    // Bullet's first swing span turns the axis towards the frame's y (about z), the second
    // towards z (about y).
    c->setLimit(span(cj.swing2Limit), span(cj.swing1Limit), span(cj.twistLimit));
    s.constraint = std::move(c);
  }
  btWorld()->addConstraint(s.constraint.get(), /*disableCollisionsBetweenLinkedBodies=*/
                           !j.enableCollision);
}

void PhysicsWorld::SyncJoints() {
  if (!bt_) return;
  for (auto& sp : joints_) {
    JointState& s = *sp;
    Joint& j = *s.joint;
    RigidBody* own = FindOwner(j);
    RigidBody* other = j.connectedBody.get();
    Actor* a = own ? own->actor_ : nullptr;
    Actor* b = other ? other->actor_ : nullptr;
    // The joint needs its own body. No connectedBody means the world, but one that is set and has
    // no actor yet makes the joint wait; a body is not joined to itself.
    bool wanted = a && (b || !other) && a != b;
    // A changed pair is freed here and rebuilt further down in the same pass.
    if (s.constraint && (!wanted || s.a != a || s.b != b)) FreeJoint(s);
    if (!wanted) continue;
    if (!s.constraint) {
      MakeJoint(s, a, b);
      continue;
    }
    // A centre of mass that moved shifts the Bullet frame of that body.
    Vector3 comB = b ? b->com : Vector3(0);
    // Exact comparison is enough, because comA and comB are plain copies of the bodies' values.
    if (a->com == s.comA && comB == s.comB) continue;
    s.comA = a->com;
    s.comB = comB;
    btTransform fa = BodyFrame(s.frameA, s.comA);
    btTransform fb = b ? BodyFrame(s.frameB, s.comB) : PoseToBt(s.frameB);
    // Replacing the frames in place keeps the limits set in MakeJoint.
    if (j.kind() == Joint::Kind::Hinge) {
      static_cast<btHingeConstraint*>(s.constraint.get())->setFrames(fa, fb);
    } else {
      static_cast<btConeTwistConstraint*>(s.constraint.get())->setFrames(fa, fb);
    }
  }
}

// Each live joint: a small sphere at its anchor, its axis, and a line to the other body.
void PhysicsWorld::DrawJoints() const {
  const Color kJoint(1.0f, 0.55f, 0.1f), kAxis(1.0f, 0.9f, 0.5f);
  for (const auto& sp : joints_) {
    const JointState& s = *sp;
    if (!s.constraint) continue;
    // Bullet's world transform sits at the centre of mass, so the frame must be relative to it
    // too.
    btTransform wa = s.a->body->getWorldTransform() * BodyFrame(s.frameA, s.comA);
    Vector3 at = FromBt(wa.getOrigin());
    // Matches FrameBasis: the joint axis is column z for a hinge and x for a character joint.
    int axisColumn = s.joint->kind() == Joint::Kind::Hinge ? 2 : 0;
    Vector3 axis = FromBt(wa.getBasis().getColumn(axisColumn));
    DebugDraw::WireSphere(at, 0.03f, kJoint);
    DebugDraw::Line(at, at + axis * 0.12f, kAxis);
    // Without a second body the line has no length.
    Vector3 to = s.b ? FromBt(s.b->body->getWorldTransform().getOrigin()) : at;
    DebugDraw::Line(at, to, kJoint);
  }
}

}  // namespace detail
}  // namespace mb

// Joints: limited constraints between two rigid bodies (or a body and the world), on Bullet's
// own constraint types. A rag doll's bones are bodies joined by them.
//
// A joint lives on the object of one body (its own body: the nearest live RigidBody on the
// object or up its parents) and names the other in `connectedBody` (none: the world, at the
// pose the body had). The joint's frame is `anchor` and `axis` in its object's frame; its
// limits are angles away from the pose the two bodies had when the joint was first made (the
// template's pose, as built), so a rider built standing measures his knee from straight.
//
// Made at the first physics step at which both bodies are live (so fields set in code right
// after AddComponent count, and a scene's joints take the pose as loaded, before any frame
// code has moved a bone), removed when either
// leaves the world (disabled, destroyed) and made again with the same frames when both are
// back. The two bodies joined do not collide with each other. Joints are added to the world in
// creation order, so runs repeat exactly. The debug view draws each joint's anchor, its axis
// and a line to the connected body.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {

class RigidBody;

namespace detail {
struct JointState;
class PhysicsWorld;
}  // namespace detail

class Joint : public Component {
 public:
  // After bodies and colliders, before game components: joints are made from the built pose.
  static constexpr int kAwakeOrder = -90;
  static void Reflect(Reflector& r);
  ~Joint() override;

  Ref<RigidBody> connectedBody;  // the other body; none joins the body to the world
  Vector3 anchor{0};             // in the object's frame, world units
  Vector3 axis{1, 0, 0};         // in the object's frame: the twist axis or hinge axis
  bool enableCollision = false;  // let the two joined bodies collide

  // True while the constraint is in the physics world.
  bool isLive() const;
  // The joint's current angles in degrees from its rest pose, for tests and the inspector:
  // hinge: (angle, 0, 0); character joint: (twist, swing about swingAxis, swing about the
  // third axis).
  Vector3 currentAngles() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  enum class Kind { Character, Hinge };
  virtual Kind kind() const = 0;

 private:
  friend class detail::PhysicsWorld;
  detail::JointState* state_ = nullptr;  // owned by the physics world while registered
};

// A ball-and-socket joint with a cone and twist limit (shoulders, hips, neck, spine).
class CharacterJoint : public Joint {
  MB_COMPONENT(CharacterJoint)
 public:
  static void Reflect(Reflector& r);
  Vector3 swingAxis{0, 1, 0};  // in the object's frame, made perpendicular to `axis`
  float twistLimit = 20;       // degrees either way about `axis`
  float swing1Limit = 45;      // degrees `axis` may swing about `swingAxis`
  float swing2Limit = 45;      // degrees `axis` may swing about the third axis
  Kind kind() const override { return Kind::Character; }
};

// A hinge about `axis` with an angle range (elbows, knees).
class HingeJoint : public Joint {
  MB_COMPONENT(HingeJoint)
 public:
  static void Reflect(Reflector& r);
  float minAngle = -90;  // degrees, right-hand turn about `axis` from the rest pose
  float maxAngle = 90;   // degrees
  Kind kind() const override { return Kind::Hinge; }
};

}  // namespace mb

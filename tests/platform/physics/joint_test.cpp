// Joints: limits hold through a hard landing, nested bodies (a rag doll's bones) move with
// physics, a joint comes and goes with its bodies, and angles turn the way math::AngleAxis does.
#include "platform/physics/joint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"
#include "platform/scene/game_object.h"

namespace mb {
namespace {

class JointTest : public test::PhysicsTest {
 protected:
  // A torso with a thigh on a cone-twist hip and a shin on a hinge knee, each bone nested in
  // the one before, dropped from `height`, spinning.
  void BuildLeg(float height) {
    LoadScene(R"({"objects": [
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [50, 1, 50]}]},
      {"name": "Torso", "position": [0, )" +
              std::to_string(height) + R"(, 0],
       "components": [{"type": "RigidBody", "mass": 30},
                      {"type": "BoxCollider", "size": [0.4, 0.5, 0.25]}],
       "children": [
         {"name": "Thigh", "position": [0.12, -0.25, 0],
          "components": [
            {"type": "RigidBody", "mass": 8},
            {"type": "CapsuleCollider", "center": [0, -0.22, 0], "radius": 0.07, "height": 0.44},
            {"type": "CharacterJoint", "connectedBody": {"ref": "Torso"}, "axis": [0, -1, 0],
             "swingAxis": [1, 0, 0], "twistLimit": 10, "swing1Limit": 30, "swing2Limit": 50}],
          "children": [
            {"name": "Shin", "position": [0, -0.44, 0],
             "components": [
               {"type": "RigidBody", "mass": 4},
               {"type": "CapsuleCollider", "center": [0, -0.21, 0], "radius": 0.06, "height": 0.42},
               {"type": "HingeJoint", "connectedBody": {"ref": "Torso/Thigh"}, "axis": [1, 0, 0],
                "minAngle": -5, "maxAngle": 120}]}]}]}]})");
    torso = GameObject::Find("Torso")->GetComponent<RigidBody>();
    hip = GameObject::Find("Thigh")->GetComponent<CharacterJoint>();
    knee = GameObject::Find("Shin")->GetComponent<HingeJoint>();
    torso->setAngularVelocity({6, 2, 9});
  }
  RigidBody* torso = nullptr;
  CharacterJoint* hip = nullptr;
  HingeJoint* knee = nullptr;
};

TEST_F(JointTest, LimitsHoldThroughAFiveMetreDrop) {
  BuildLeg(5);
  EXPECT_FALSE(knee->isLive());  // made at the first step
  Steps(1);
  ASSERT_TRUE(hip->isLive());
  ASSERT_TRUE(knee->isLive());
  constexpr float kSlackDegrees = 4;  // Bullet's limits are soft within a step
  float maxSwing = 0, maxTwist = 0, minKnee = 0, maxKnee = 0, maxGap = 0;
  Transform& thigh = hip->transform();
  Transform& shin = knee->transform();
  for (int i = 0; i < 200; ++i) {
    Steps(1);
    Vector3 h = hip->currentAngles();
    float swing = math::Angle(hip->transform().rotation() * Vector3(0, -1, 0),
                              torso->transform().rotation() * Vector3(0, -1, 0));
    maxSwing = std::max(maxSwing, swing);
    maxTwist = std::max(maxTwist, std::abs(h.x));
    float k = knee->currentAngles().x;
    minKnee = std::min(minKnee, k);
    maxKnee = std::max(maxKnee, k);
    // The knee's anchor (the shin's origin) stays where the thigh carries it.
    Vector3 expected = thigh.TransformPoint({0, -0.44f, 0});
    maxGap = std::max(maxGap, glm::length(shin.position() - expected));
  }
  EXPECT_LE(maxSwing, 50 + kSlackDegrees);
  EXPECT_LE(maxTwist, 10 + kSlackDegrees);
  EXPECT_GE(minKnee, -5 - kSlackDegrees);
  EXPECT_LE(maxKnee, 120 + kSlackDegrees);
  EXPECT_LT(maxGap, 0.03f);
  // Nested bodies are moved by physics, not carried along as frame-code placements: the whole
  // leg has landed.
  EXPECT_LT(shin.position().y, 0.6f);
  EXPECT_LT(torso->transform().position().y, 0.6f);
}

TEST_F(JointTest, GoesAndComesBackWithItsBodies) {
  BuildLeg(1);
  torso->setAngularVelocity({0, 0, 0});
  RigidBody* shinBody = knee->GetComponent<RigidBody>();
  shinBody->setEnabled(false);
  Steps(1);
  EXPECT_FALSE(knee->isLive());
  EXPECT_TRUE(hip->isLive());
  shinBody->setEnabled(true);
  Steps(1);
  EXPECT_TRUE(knee->isLive());
  // Made again with the frames it first had: still near its rest angle.
  EXPECT_NEAR(knee->currentAngles().x, 0, 3);
  Destroy(&torso->gameObject());
  Steps(1);
  // Joints on destroyed objects are gone; the floor steps on alone.
  Steps(2);
}

// A horizontal arm along +z on a world-anchored hinge about x falls under gravity: the turn
// that brings +z down is positive about x (math::AngleAxis), so it stops at the upper limit.
TEST_F(JointTest, HingeAnglesTurnAsAngleAxis) {
  struct Case {
    float minAngle, maxAngle, expectedDegrees;
  };
  for (Case c : {Case{0, 40, 40}, Case{-40, 0, 0}, Case{-40, 40, 40}}) {
    Engine::Get().Reset();
    RigidBody* arm = DynamicBox({0, 3, 0.5f}, {0.1f, 0.1f, 1}, 2);
    auto* hinge = arm->gameObject().AddComponent<HingeJoint>();
    hinge->anchor = {0, 0, -0.5f};
    hinge->axis = {1, 0, 0};
    hinge->minAngle = c.minAngle;
    hinge->maxAngle = c.maxAngle;
    Steps(150);
    ASSERT_TRUE(hinge->isLive());
    EXPECT_NEAR(hinge->currentAngles().x, c.expectedDegrees, 3) << c.minAngle;
    Vector3 dir = arm->transform().rotation() * math::kForward;
    Vector3 want = math::AngleAxis(c.expectedDegrees, math::kRight) * math::kForward;
    EXPECT_LT(math::Angle(dir, want), 3) << c.minAngle;
  }
}

}  // namespace
}  // namespace mb

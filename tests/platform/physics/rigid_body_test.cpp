// Rigid bodies: motion under gravity, friction, forces in each mode, frozen axes, moves and
// teleports from frame code, interpolation, the centre of mass, sleeping, drag.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics_fixture.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/scene/scene_file.h"

namespace mb {
namespace {

class RigidBodyTest : public test::PhysicsTest {};

TEST_F(RigidBodyTest, FreeFallFollowsGravity) {
  RigidBody* rb = DynamicSphere({0, 100, 0}, 0.5f, 1);
  Steps(50);  // 1 s
  // Semi-implicit Euler at 1/200 s lags the exact parabola by g h t / 2 = 2.5 cm.
  EXPECT_NEAR(rb->position().y, 100 - 0.5f * 9.81f, 0.03f);
  EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3f);
  EXPECT_NEAR(rb->velocity().x, 0, 1e-6f);
  // After a whole-step frame the transform shows the step before (interpolation lags a step).
  EXPECT_NEAR(rb->transform().position().y, rb->position().y + 9.81f * 0.02f, 3e-3f);
}

TEST_F(RigidBodyTest, BoxOnSlopeHoldsOrSlidesByFriction) {
  struct Case {
    float slopeDegrees;
    bool slides;
  } cases[] = {{20, false}, {40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("slope " + std::to_string(c.slopeDegrees));
    Engine::Get().Reset();
    Quaternion tilt = math::Euler(c.slopeDegrees, 0, 0);  // descends towards +z
    StaticBox({0, 0, 0}, {20, 1, 40}, tilt);
    // Resting on the slope's top face, 0.5 + 0.25 above its centre plane.
    Vector3 up = tilt * math::kUp;
    RigidBody* rb = DynamicBox(up * 0.75f, {1, 0.5f, 1}, 10, tilt);
    Steps(25);  // settle
    Vector3 start = rb->position();
    Steps(50);
    float moved = glm::length(rb->position() - start);
    if (c.slides) {
      // a = g (sin 40 - 0.6 cos 40) = 1.80 m/s^2 down the slope: about 0.9 m in 1 s from rest
      // (plus what it gathered while settling).
      EXPECT_GT(moved, 0.7f);
      Vector3 downhill = tilt * math::kForward;
      EXPECT_GT(glm::dot(rb->velocity(), downhill), 1.5f);
    } else {
      EXPECT_LT(moved, 0.01f);
    }
  }
}

TEST_F(RigidBodyTest, ForceModesActForOneStep) {
  Physics::setGravity(Vector3(0));
  struct Case {
    ForceMode mode;
    Vector3 amount;
    Vector3 expectedDeltaV;  // for a 50 kg body
  } cases[] = {
      {ForceMode::Force, {500000, 0, 0}, {200, 0, 0}},  // 10000 N s over a 0.02 s step
      {ForceMode::Acceleration, {0, 100, 0}, {0, 2, 0}},
      {ForceMode::Impulse, {0, 0, 100}, {0, 0, 2}},
      {ForceMode::VelocityChange, {3, 0, 0}, {3, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Engine::Get().Reset();
    RigidBody* rb = DynamicSphere({0, 0, 0}, 0.5f, 50);
    Steps(1);
    rb->AddForce(c.amount, c.mode);
    EXPECT_EQ(rb->velocity(), Vector3(0));  // acts in the next step, not at once
    Tick(1, 0.01f);                         // a frame without a step
    EXPECT_EQ(rb->velocity(), Vector3(0));
    Tick(1, 0.01f);  // the step
    Vector3 v = rb->velocity();
    EXPECT_NEAR(glm::length(v - c.expectedDeltaV), 0, 1e-3f);
    Steps(1);  // and only for that step
    EXPECT_NEAR(glm::length(rb->velocity() - v), 0, 1e-5f);
  }
}

TEST_F(RigidBodyTest, TorqueImpulseAboutTheBodysOwnAxis) {
  Physics::setGravity(Vector3(0));
  // A level-picker wheel turned 90 degrees: a relative torque impulse about its up axis.
  RigidBody* rb = DynamicSphere({0, 0, 0}, 1, 10);
  rb->setAngularDrag(0);
  rb->transform().setRotation(math::Euler(90, 0, 0));  // its up is now world forward
  Steps(1);
  rb->AddRelativeTorque({0, 25, 0}, ForceMode::Impulse);
  Steps(1);
  float inertia = 0.4f * 10 * 1 * 1;  // solid sphere
  Vector3 w = rb->angularVelocity();
  EXPECT_NEAR(w.z, 25 / inertia, 1e-3f);
  EXPECT_NEAR(w.x, 0, 1e-4f);
  EXPECT_NEAR(w.y, 0, 1e-4f);
}

TEST_F(RigidBodyTest, FrozenRotationAxisIsTheBodysOwn) {
  Physics::setGravity(Vector3(0));
  // A bike frozen in roll, heading right (its forward is world +x).
  RigidBody* rb = DynamicBox({0, 0, 0}, {0.5f, 1, 2}, 100, math::Euler(0, 90, 0));
  rb->setConstraints(RigidbodyConstraints::FreezeRotationZ);
  rb->setAngularDrag(0);
  Steps(1);
  rb->AddTorque({500, 0, 0}, ForceMode::Impulse);  // about its forward: locked
  Steps(1);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0, 1e-5f);
  // About world z, which is its right axis: it pitches. Then yaw as well; whatever way it
  // turns, nothing remains about its own forward axis.
  rb->AddTorque({0, 0, 200}, ForceMode::Impulse);
  rb->AddTorque({0, 300, 0}, ForceMode::Impulse);
  Steps(1);
  EXPECT_GT(std::fabs(rb->angularVelocity().z), 0.1f);
  for (int i = 0; i < 30; ++i) {
    Steps(1);
    Vector3 forward = rb->rotation() * math::kForward;
    EXPECT_NEAR(glm::dot(rb->angularVelocity(), forward), 0, 1e-4f) << "step " << i;
  }
}

TEST_F(RigidBodyTest, FrozenPositionAxesAreWorldAxes) {
  RigidBody* rb = DynamicSphere({0, 10, 0}, 0.5f, 1);
  rb->setConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezePositionX);
  rb->setVelocity({3, 0, 2});
  Steps(10);
  EXPECT_FLOAT_EQ(rb->position().y, 10);
  EXPECT_FLOAT_EQ(rb->position().x, 0);
  EXPECT_NEAR(rb->position().z, 2 * 0.2f, 1e-4f);
}

TEST_F(RigidBodyTest, MovesTakeEffectAtTheNextStepAndKeepVelocity) {
  Physics::setGravity(Vector3(0));
  RigidBody* rb = DynamicSphere({0, 0, 0}, 0.5f, 1);
  rb->setVelocity({1, 0, 0});
  Steps(1);
  rb->MovePosition({0, 5, 0});
  rb->MoveRotation(math::Euler(0, 45, 0));
  // Not taken yet, but reported: code that turns the body from rotation() builds on the move.
  EXPECT_NEAR(rb->position().y, 5, 1e-6f);
  EXPECT_LT(math::Angle(rb->rotation(), math::Euler(0, 45, 0)), 0.01f);
  Steps(1);
  EXPECT_NEAR(rb->position().y, 5, 1e-5f);
  EXPECT_NEAR(rb->position().x, 0.02f, 1e-5f);  // moved, then one step at 1 m/s
  EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
  EXPECT_LT(math::Angle(rb->rotation(), math::Euler(0, 45, 0)), 0.01f);
}

TEST_F(RigidBodyTest, TransformWriteTeleportsAndResetsInterpolation) {
  Physics::setGravity(Vector3(0));
  RigidBody* rb = DynamicSphere({0, 0, 0}, 0.5f, 1);
  rb->setVelocity({0, 0, 10});
  Steps(5);
  rb->transform().setPosition({50, 0, 0});
  Steps(1);
  // Velocity kept; the body starts from the written pose.
  EXPECT_NEAR(rb->position().x, 50, 1e-5f);
  EXPECT_NEAR(rb->position().z, 0.2f, 1e-4f);
  EXPECT_NEAR(rb->velocity().z, 10, 1e-4f);
  // A whole-step frame shows the previous step's pose: the teleport target, not a blend with
  // where the body was before.
  EXPECT_NEAR(rb->transform().position().x, 50, 1e-5f);
  EXPECT_NEAR(rb->transform().position().z, 0, 1e-4f);
}

// Places its object once, from Update, as a level start or a revive does; counts the steps.
class Placer : public Component {
  MB_COMPONENT(Placer)
 public:
  int atFrame = 0;
  Vector3 position{0};
  Quaternion rotation{1, 0, 0, 0};
  int frames = 0, steps = 0, stepsWhenPlaced = -1;
  void FixedUpdate() override { ++steps; }
  void Update() override {
    if (frames++ != atFrame) return;
    transform().SetPositionAndRotation(position, rotation);
    stepsWhenPlaced = steps;
  }
};

// At 60 frames per second about one frame in six runs no physics step. A placement made just
// before such a frame must stand (read back through the transform) until the next step, which
// then teleports the body there.
TEST_F(RigidBodyTest, TransformWriteWaitsForTheNextStep) {
  const Vector3 target(50, 3, 0);
  const Quaternion upright = math::Euler(0, 90, 0);
  int framesWithoutStep = 0;
  for (int frame = 0; frame < 12; ++frame) {  // two cycles of the 60 fps step pattern
    SCOPED_TRACE("placed in frame " + std::to_string(frame));
    Engine::Get().Reset();
    Physics::setGravity(Vector3(0));
    RigidBody* rb = DynamicSphere({0, 0, 0}, 0.5f, 1);
    rb->setVelocity({0, 0, 10});
    rb->setAngularVelocity({0, 2, 0});
    auto* placer = rb->gameObject().AddComponent<Placer>();
    placer->atFrame = frame;
    placer->position = target;
    placer->rotation = upright;
    while (placer->stepsWhenPlaced < 0) Tick(1, 1.0f / 60.0f);
    for (;;) {
      Tick(1, 1.0f / 60.0f);
      if (placer->steps != placer->stepsWhenPlaced) break;
      ++framesWithoutStep;
      EXPECT_EQ(rb->transform().position(), target);
      EXPECT_LT(math::Angle(rb->transform().rotation(), upright), 1e-3f);
    }
    // The steps since start from there, keeping the velocity.
    const float moved = 0.2f * float(placer->steps - placer->stepsWhenPlaced);
    EXPECT_NEAR(rb->position().x, target.x, 1e-4f);
    EXPECT_NEAR(rb->position().z, moved, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, 10, 1e-4f);
  }
  EXPECT_GT(framesWithoutStep, 0);  // the case that matters came up
}

TEST_F(RigidBodyTest, RenderedMotionIsSmoothAtAnyFrameRate) {
  Physics::setGravity(Vector3(0));
  RigidBody* rb = DynamicSphere({0, 0, 0}, 0.5f, 1);
  rb->setVelocity({6, 0, 0});
  Tick(3, 1.0f / 60.0f);
  float last = rb->transform().position().x;
  for (int i = 0; i < 60; ++i) {
    Tick(1, 1.0f / 60.0f);  // 0, 1 or 2 physics steps per frame
    float x = rb->transform().position().x;
    EXPECT_NEAR(x - last, 6.0f / 60.0f, 0.02f) << "frame " << i;
    last = x;
  }
}

TEST_F(RigidBodyTest, CentreOfMassDecidesTipping) {
  // A tall box dropped onto its edge, tilted 35 degrees: past its tipping angle (27 degrees)
  // with the centre in the middle, well within it with the centre near its base.
  struct Case {
    bool lowCentre;
    bool staysUp;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lowCentre ? "low centre" : "middle");
    Engine::Get().Reset();
    Floor();
    RigidBody* rb = DynamicBox({0, 1.3f, 0}, {1, 2, 1}, 20, math::Euler(0, 0, 35));
    if (c.lowCentre) rb->setCenterOfMass({0, -0.9f, 0});
    Steps(150);
    float upright = (rb->rotation() * math::kUp).y;
    if (c.staysUp) {
      EXPECT_GT(upright, 0.99f);
    } else {
      EXPECT_LT(upright, 0.2f);
    }
  }
}

TEST_F(RigidBodyTest, SettingTheCentreOfMassKeepsPoseMomentumAndSpin) {
  Physics::setGravity(Vector3(0));
  RigidBody* rb = DynamicBox({1, 2, 3}, {1, 1, 1}, 5, math::Euler(10, 20, 30));
  rb->setVelocity({1, 0, 0});
  rb->setAngularVelocity({0, 2, 0});
  Steps(1);
  Vector3 pos = rb->position();
  Quaternion rot = rb->rotation();
  rb->setCenterOfMass({0, -0.4f, 0.2f});
  EXPECT_NEAR(
      glm::length(rb->worldCenterOfMass() - (pos + rb->rotation() * Vector3(0, -0.4f, 0.2f))), 0,
      1e-5f);
  Tick(1, 0.0f);  // no step: nothing applied yet
  Steps(1);       // applied at the start of this step
  // The centre keeps its velocity and the body its spin: a shift of the centre of a spinning
  // body adds no momentum (keeping the velocity of every point would add w x shift).
  EXPECT_NEAR(glm::length(rb->velocity() - Vector3(1, 0, 0)), 0, 1e-4f);
  EXPECT_NEAR(glm::length(rb->angularVelocity() - Vector3(0, 2, 0)), 0, 0.01f);
  // The object did not jump: it turned about the new centre for one step.
  EXPECT_LT(glm::length(rb->position() - pos), 0.05f);
  EXPECT_NEAR(math::Angle(rb->rotation(), rot), 2 * 0.02f * math::kRad2Deg, 0.05f);
}

TEST_F(RigidBodyTest, KinematicBodiesIgnoreGravityAndForces) {
  RigidBody* rb = DynamicSphere({0, 5, 0}, 0.5f, 1);
  rb->setIsKinematic(true);
  rb->AddForce({0, 1000, 0});
  Steps(20);
  EXPECT_EQ(rb->position(), Vector3(0, 5, 0));
  rb->setIsKinematic(false);
  Steps(10);
  EXPECT_LT(rb->position().y, 4.9f);
}

TEST_F(RigidBodyTest, BodiesAtRestFallAsleepAndWake) {
  Floor();
  RigidBody* rb = DynamicBox({0, 0.5f, 0}, {1, 1, 1}, 1);
  Steps(20);
  EXPECT_FALSE(rb->IsSleeping());
  Steps(150);  // 2 s at rest
  EXPECT_TRUE(rb->IsSleeping());
  rb->AddForce({0, 0, 50}, ForceMode::Impulse);
  EXPECT_FALSE(rb->IsSleeping());
  Steps(1);
  EXPECT_GT(rb->velocity().z, 10);
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  Steps(1);
  EXPECT_TRUE(rb->IsSleeping());
  EXPECT_EQ(rb->velocity(), Vector3(0));
  rb->WakeUp();
  Steps(1);
  EXPECT_FALSE(rb->IsSleeping());
}

TEST_F(RigidBodyTest, DragAndAngularVelocityLimit) {
  Physics::setGravity(Vector3(0));
  Physics::setSubsteps(7);  // the per-step factor does not depend on the substep count
  RigidBody* rb = DynamicSphere({0, 0, 0}, 0.5f, 1);
  rb->setDrag(10);
  rb->setAngularDrag(0);
  rb->setVelocity({10, 0, 0});
  rb->setAngularVelocity({0, 100, 0});
  Steps(1);
  EXPECT_NEAR(rb->velocity().x, 10 * (1 - 10 * 0.02f), 1e-3f);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 7, 1e-3f);  // the default limit, rad/s
  rb->setMaxAngularVelocity(50);
  rb->setAngularVelocity({0, 100, 0});
  Steps(1);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 50, 1e-3f);
}

TEST_F(RigidBodyTest, SceneFileFieldsAndErrors) {
  LoadScene(R"({"objects": [
    {"name": "Crate", "position": [0, 3, 0],
     "components": [
       {"type": "RigidBody", "mass": 12, "drag": 0.5, "angularDrag": 2, "useGravity": false,
        "isKinematic": false, "constraints": 64, "interpolate": false},
       {"type": "BoxCollider", "size": [1, 2, 1], "center": [0, 1, 0], "friction": 0.3}]}]})");
  auto* rb = GameObject::Find("Crate")->GetComponent<RigidBody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->mass(), 12);
  EXPECT_EQ(rb->drag(), 0.5f);
  EXPECT_EQ(rb->angularDrag(), 2);
  EXPECT_FALSE(rb->useGravity());
  EXPECT_EQ(rb->constraints(), RigidbodyConstraints::FreezeRotationZ);
  Steps(5);
  EXPECT_EQ(rb->position(), Vector3(0, 3, 0));  // no gravity
  EXPECT_NEAR(rb->centerOfMass().y, 1, 1e-6f);  // the collider's centre

  std::string error;
  EXPECT_FALSE(SceneFile::LoadIntoSceneFromText(
      R"({"objects": [{"name": "Bad", "components": [{"type": "RigidBody", "mass": "heavy"}]}]})",
      "bad-scene", error));
  EXPECT_NE(error.find("bad-scene"), std::string::npos) << error;
  EXPECT_NE(error.find("mass"), std::string::npos) << error;
}

}  // namespace
}  // namespace mb

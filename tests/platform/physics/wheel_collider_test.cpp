// The wheel collider against the wheel model's acceptance list. Rig: a 300 kg chassis with
// rotation locked on two in-line wheels 0.7 m either side of its centre (150 kg sprung on
// each), the game's wheel (radius 0.3, 1000 kg, travel 0.2, spring 35000, damper 4000, target
// 0.5), on flat ground at y = 0; g = 9.81.
#include "platform/physics/wheel_collider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/scene/layers.h"

namespace mb {
namespace {

constexpr float kG = 9.81f;
constexpr float kRadius = 0.3f;
constexpr float kTravel = 0.2f;
constexpr float kSpring = 35000;
constexpr float kInertia = 0.5f * 1000 * kRadius * kRadius;  // 45 kg m^2
// Suspension top above the ground at rest: compression 0.1 + 150 g / 35000 = 0.142 m.
constexpr float kRestCompression = 0.1f + 150 * kG / kSpring;
constexpr float kRestHeight = kRadius + kTravel - kRestCompression;

struct Rig {
  RigidBody* body = nullptr;
  WheelCollider* front = nullptr;
  WheelCollider* rear = nullptr;
};

WheelCollider* AddWheel(GameObject* body, const char* name, const Vector3& local) {
  GameObject* o = GameObject::Create(name);
  o->transform().SetParent(&body->transform(), false);
  o->transform().setLocalPosition(local);
  return o->AddComponent<WheelCollider>();
}

// Two wheels (or one, centred, for the vertical-only rig), standing on the ground at rest.
Rig MakeRig(bool oneWheel = false, const Quaternion& tilt = Quaternion(1, 0, 0, 0),
            const Vector3& base = Vector3(0)) {
  Rig rig;
  GameObject* o = GameObject::Create("Bike");
  o->transform().SetPositionAndRotation(base + tilt * Vector3(0, kRestHeight, 0), tilt);
  rig.body = o->AddComponent<RigidBody>();
  rig.body->setMass(oneWheel ? 150 : 300);
  rig.body->setAngularDrag(0);
  auto constraints = RigidbodyConstraints::FreezeRotation;
  if (oneWheel) {
    constraints =
        constraints | RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ;
  }
  rig.body->setConstraints(constraints);
  if (oneWheel) {
    rig.rear = AddWheel(o, "Wheel", {0, 0, 0});
  } else {
    o->AddComponent<BoxCollider>()->size = {0.5f, 0.2f, 2.0f};  // clear of the ground
    rig.front = AddWheel(o, "Front", {0, 0, 0.7f});
    rig.rear = AddWheel(o, "Rear", {0, 0, -0.7f});
  }
  return rig;
}

// Suspension compression of a grounded wheel, from its hit and the body's physics pose.
float Compression(const Rig& rig, const WheelCollider& w) {
  WheelHit hit;
  if (!w.GetGroundHit(hit)) return -1;
  Vector3 top = rig.body->position() + rig.body->rotation() * w.transform().localPosition();
  Vector3 up = rig.body->rotation() * math::kUp;
  return kTravel + kRadius - glm::dot(top - hit.point, up);
}

float Omega(const WheelCollider& w) { return w.rpm() * math::kPi / 30.0f; }

// `steps` frames of one 0.02 s physics step each.
void Advance(int steps) {
  for (int i = 0; i < steps; ++i) Engine::Get().Tick(0.02f);
}
void AdvanceSeconds(float seconds) { Advance(int(seconds / 0.02f + 0.5f)); }

class WheelTest : public test::PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    Floor();
  }
  void Reset() {
    Engine::Get().Reset();
    Physics::ResetSettings();
    Floor();
  }
};

// ---------------------------------------------------------------------------------------------
// Scenarios used by the tests below and by the step-size comparison.

// Released 5 cm below equilibrium on the one-wheel rig: first overshoot (share of the 5 cm),
// period (s) and the largest excursion after 1 s (m).
struct Bounce {
  float overshoot, period, lateExcursion;
};
Bounce RunBounce(float damper) {
  Rig rig = MakeRig(/*oneWheel=*/true);
  rig.rear->suspensionSpring.damper = damper;
  float rest = rig.body->position().y;
  rig.body->transform().setPosition({0, rest - 0.05f, 0});
  Bounce b{0, 0, 0};
  std::vector<float> ups;  // times the offset crosses zero upwards
  float prev = -0.05f;
  for (int i = 1; i <= 150; ++i) {
    Advance(1);
    float off = rig.body->position().y - rest;
    float t = i * 0.02f;
    if (prev < 0 && off >= 0) ups.push_back(t - 0.02f * off / (off - prev));
    if (ups.size() == 1) b.overshoot = std::max(b.overshoot, off / 0.05f);
    if (t > 1.0f) b.lateExcursion = std::max(b.lateExcursion, std::fabs(off));
    prev = off;
  }
  b.period = ups.size() >= 2 ? ups[1] - ups[0] : 0;
  return b;
}

// Pure sideways slide at 5 m/s with the wheels not turning: distance to rest (m), the lowest
// sideways speed seen (m/s) and the deceleration while fast (m/s^2).
struct Slide {
  float distance, lowestSpeed, deceleration;
};
Slide RunSlide(Rig& rig) {
  Advance(50);  // settle
  float start = rig.body->position().x;
  rig.body->setVelocity({5, 0, 0});
  Slide s{0, 5, 0};
  float v1 = -1, t1 = 0, v2 = -1, t2 = 0;
  for (int i = 1; i <= 100; ++i) {
    Advance(1);
    float v = rig.body->velocity().x;
    s.lowestSpeed = std::min(s.lowestSpeed, v);
    if (v1 < 0 && i == 3) {
      v1 = v;
      t1 = i * 0.02f;
    }
    if (v2 < 0 && i == 20) {
      v2 = v;
      t2 = i * 0.02f;
    }
  }
  s.deceleration = (v1 - v2) / (t2 - t1);
  s.distance = rig.body->position().x - start;
  return s;
}

// Rear wheel driven with 10800 N m from rest for `seconds`: the body's forward speed.
float RunLaunch(Rig& rig, float seconds) {
  Advance(25);
  rig.rear->motorTorque = 10800;
  AdvanceSeconds(seconds);
  return rig.body->velocity().z;
}

// Rolling freely down a 10 degree slope: acceleration along it between 2 s and 5 s.
float RunSlope(Rig& rig) {
  Vector3 downhill = rig.body->rotation() * math::kForward;
  AdvanceSeconds(2.0f);
  float v2 = glm::dot(rig.body->velocity(), downhill);
  AdvanceSeconds(3.0f);
  float v5 = glm::dot(rig.body->velocity(), downhill);
  return (v5 - v2) / 3.0f;
}

// A 10 degree slope descending towards +z whose surface passes through the origin.
GameObject* Slope() {
  Quaternion tilt = math::Euler(10, 0, 0);
  GameObject* o = GameObject::Create("Slope");
  o->transform().SetPositionAndRotation(tilt * Vector3(0, -0.5f, 0), tilt);
  o->AddComponent<BoxCollider>()->size = {20, 1, 400};
  return o;
}

// A 12 x 340 road slab whose top is at y = 0 from z = -20 to 320: a unit box stretched by its
// object's scale, as the game's surfaces are.
GameObject* LongRoad() {
  GameObject* o = GameObject::Create("Road");
  o->transform().setPosition({0, -0.2f, 150});
  o->transform().setLocalScale({12, 0.4f, 340});
  o->AddComponent<BoxCollider>();
  return o;
}

// Length of a grounded wheel's ray from its suspension top to the ground, along its axis.
float RayLength(const Rig& rig, const WheelCollider& w) {
  WheelHit hit;
  if (!w.GetGroundHit(hit)) return -1;
  Vector3 top = rig.body->position() + rig.body->rotation() * w.transform().localPosition();
  return glm::dot(top - hit.point, rig.body->rotation() * math::kUp);
}

// ---------------------------------------------------------------------------------------------

// 1. Static sag.
TEST_F(WheelTest, StaticSagAndLoad) {
  Rig rig = MakeRig();
  Run(3.0f, 0.02f);
  for (WheelCollider* w : {rig.front, rig.rear}) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_NEAR(Compression(rig, *w), 0.1420f, 0.001f);
    EXPECT_NEAR(hit.force, 1471.5f, 1471.5f * 0.005f);
    EXPECT_NEAR(w->sprungMass(), 150, 0.01f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-5f);
    EXPECT_EQ(hit.collider, GameObject::Find("Box")->GetComponent<Collider>());
  }
  // Drawn where it touches: centre one radius above the ground.
  Vector3 centre;
  Quaternion rotation;
  rig.front->GetWorldPose(centre, rotation);
  EXPECT_NEAR(centre.y, kRadius, 0.002f);
}

// 2. Bounce.
TEST_F(WheelTest, BounceDampedAndUnderdamped) {
  Bounce stiff = RunBounce(4000);
  EXPECT_LT(stiff.overshoot, 0.01f);
  EXPECT_LT(stiff.lateExcursion, 0.0005f);  // settled within 1 s
  Reset();
  Bounce soft = RunBounce(1000);  // damping ratio 0.218
  EXPECT_NEAR(soft.overshoot, 0.50f, 0.05f);
  EXPECT_NEAR(soft.period, 0.42f, 0.42f * 0.05f);
}

// 3. Airborne, and touching down below the target compression.
TEST_F(WheelTest, AirborneWheelsPushNothing) {
  Rig rig = MakeRig();
  rig.body->transform().setPosition({0, 20, 0});
  Steps(10);
  WheelHit hit;
  hit.force = -7;
  EXPECT_FALSE(rig.front->GetGroundHit(hit));
  EXPECT_EQ(hit.force, -7);  // untouched
  EXPECT_FALSE(rig.rear->isGrounded());
  EXPECT_NEAR(rig.body->velocity().y, -kG * 0.2f, 1e-3f);  // free fall: no wheel force
  Vector3 centre;
  Quaternion rotation;
  rig.front->GetWorldPose(centre, rotation);
  Vector3 top = rig.body->position() + Vector3(0, 0, 0.7f);
  EXPECT_NEAR(glm::length(centre - (top - Vector3(0, 0.1f, 0))), 0, 1e-4f);  // half travel

  // At rest with 5 cm of compression (less than the 10 cm target) and no gravity: no load.
  Reset();
  rig = MakeRig();
  rig.body->setUseGravity(false);
  rig.body->transform().setPosition({0, kRadius + kTravel - 0.05f, 0});
  Steps(1);
  ASSERT_TRUE(rig.front->GetGroundHit(hit));
  EXPECT_EQ(hit.force, 0);
  EXPECT_NEAR(glm::length(rig.body->velocity()), 0, 1e-6f);
}

// 4. Free spin in the air.
TEST_F(WheelTest, FreeSpinFollowsTorqueAndDamping) {
  Rig rig = MakeRig();
  rig.body->setUseGravity(false);
  rig.body->transform().setPosition({0, 20, 0});
  rig.rear->motorTorque = 10800;
  Run(0.5f, 0.02f);
  EXPECT_NEAR(rig.rear->rpm(), 1146, 1146 * 0.005f);  // 240 rad/s^2 for 0.5 s
  EXPECT_EQ(rig.front->rpm(), 0);
  rig.rear->motorTorque = 0;
  float w0 = Omega(*rig.rear);
  Run(10.0f, 0.02f);
  EXPECT_NEAR(Omega(*rig.rear) / w0, std::exp(-0.25f * 10 / 45), 0.001f);
}

// 5. Brake in the air: stops when T_b t = I w0, never turns back.
TEST_F(WheelTest, AirborneBrakeStopsWithoutReversing) {
  for (float brake : {2000.0f, 8000.0f}) {
    SCOPED_TRACE(brake);
    Reset();
    Rig rig = MakeRig();
    rig.body->setUseGravity(false);
    rig.body->transform().setPosition({0, 20, 0});
    rig.rear->motorTorque = 10800;
    Steps(21);  // about 100 rad/s
    rig.rear->motorTorque = 0;
    float w0 = Omega(*rig.rear);
    rig.rear->brakeTorque = brake;
    float expected = kInertia * w0 / brake;  // 2.25 s or 0.5625 s from 100 rad/s
    float stopped = -1, last = w0;
    for (int i = 1; i <= 200; ++i) {
      Steps(1);
      float w = Omega(*rig.rear);
      ASSERT_GE(w, 0) << "step " << i;
      if (stopped < 0 && w == 0) stopped = (i - 1) * 0.02f + last / (brake / kInertia);
      if (stopped >= 0) {
        ASSERT_EQ(rig.rear->rpm(), 0.0f);  // exactly, and stays
      }
      last = w;
    }
    EXPECT_NEAR(stopped, expected, 0.02f);
  }
}

// 6 and 7. Braking on the ground from speed.
TEST_F(WheelTest, LockedBrakesStopWithoutReversing) {
  struct Case {
    float speed;
    float distance;  // expected stop, m (0: not checked)
  } cases[] = {{15, 0}, {20, 20 * 20 / (2 * 0.5f * kG)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Reset();
    Rig rig = MakeRig();
    for (WheelCollider* w : {rig.front, rig.rear}) w->brakeTorque = 8000;
    Steps(50);
    float start = rig.body->position().z;
    rig.body->setVelocity({0, 0, c.speed});
    bool stoppedOnce = false;
    for (int i = 0; i < 400; ++i) {
      Steps(1);
      float vx = rig.body->velocity().z;
      for (WheelCollider* w : {rig.front, rig.rear}) {
        ASSERT_GE(w->rpm(), 0) << "step " << i;
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        if (vx > 0.5f) {
          EXPECT_EQ(hit.forwardSlip, 1) << "step " << i;  // locked
        }
      }
      if (vx < 0.05f) stoppedOnce = true;
      if (stoppedOnce) {
        EXPECT_GE(vx, -0.01f);
        EXPECT_EQ(rig.front->rpm(), 0);
      }
    }
    EXPECT_TRUE(stoppedOnce);
    if (c.distance > 0) {
      EXPECT_NEAR(rig.body->position().z - start, c.distance, c.distance * 0.05f);
    }
  }
}

// 8. Free roll and the sign of rpm. The 45 kg m^2 wheels shed the slip they had while driven
// with a time constant of about 0.7 s, so they coast a while before being checked.
TEST_F(WheelTest, CoastingWheelsRollWithTheGround) {
  struct Case {
    float torque, targetSpeed;
  } cases[] = {{600, 10}, {-600, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.targetSpeed);
    Reset();
    Rig rig = MakeRig();
    rig.rear->motorTorque = c.torque;
    // Cut the torque a little early: the driven wheel's extra spin still pushes afterwards.
    for (int i = 0;
         i < 1000 && std::fabs(rig.body->velocity().z) < 0.97f * std::fabs(c.targetSpeed); ++i) {
      Steps(1);
    }
    rig.rear->motorTorque = 0;
    Run(3.0f, 0.02f);
    float v = rig.body->velocity().z;
    EXPECT_NEAR(v, c.targetSpeed, std::fabs(c.targetSpeed) * 0.03f);
    float expectedRpm = v / kRadius * 30 / math::kPi;  // 318.3 at 10 m/s, -159.2 at -5 m/s
    for (WheelCollider* w : {rig.front, rig.rear}) {
      WheelHit hit;
      ASSERT_TRUE(w->GetGroundHit(hit));
      EXPECT_LT(std::fabs(hit.forwardSlip), 0.005f);
      EXPECT_NEAR(w->rpm(), expectedRpm, std::fabs(expectedRpm) * 0.01f);
    }
  }
}

// 9. Pure sideways slide.
TEST_F(WheelTest, SidewaysSlideStopsWithoutReversing) {
  Rig rig = MakeRig();
  Steps(50);
  rig.body->setVelocity({5, 0, 0});
  Steps(1);
  WheelHit hit;
  ASSERT_TRUE(rig.rear->GetGroundHit(hit));
  // The ratio (5 m/s over the 1 m/s floor, less a step's slowing), not the angle: skid marks
  // show at full intensity.
  EXPECT_NEAR(hit.sidewaysSlip, 4.85f, 0.05f);
  EXPECT_NEAR(hit.sidewaysForce, -0.75f * hit.force, 0.01f * hit.force);
  EXPECT_GT(hit.sidewaysDir.x, 0.999f);  // to the right of forward
  Reset();
  rig = MakeRig();
  Slide s = RunSlide(rig);
  EXPECT_NEAR(s.deceleration, 0.75f * kG, 0.75f * kG * 0.02f);
  EXPECT_GE(s.distance, 1.65f);
  EXPECT_LE(s.distance, 1.85f);
  EXPECT_GE(s.lowestSpeed, -1e-3f);
}

// 10. Slip angle and steering sign.
TEST_F(WheelTest, SlipAngleAndSteeringSign) {
  Rig rig = MakeRig();
  Steps(50);
  // Moving 10 degrees to the right of where the wheels point: pushed back left.
  rig.body->setVelocity(Vector3(std::sin(10 * math::kDeg2Rad), 0, std::cos(10 * math::kDeg2Rad)) *
                        10.0f);
  Steps(1);
  WheelHit hit;
  ASSERT_TRUE(rig.front->GetGroundHit(hit));
  EXPECT_NEAR(hit.sidewaysSlip, 1.736f / 10.848f, 0.02f);
  EXPECT_LT(hit.sidewaysForce, 0);
  // Driving straight with the front wheel steered 10 degrees right: it pulls right.
  Reset();
  rig = MakeRig();
  Steps(50);
  rig.front->steerAngle = 10;
  rig.body->setVelocity({0, 0, 10});
  Steps(1);
  ASSERT_TRUE(rig.front->GetGroundHit(hit));
  EXPECT_NEAR(hit.sidewaysSlip, -1.736f / 10.848f, 0.02f);
  EXPECT_GT(hit.sidewaysForce, 0);
  EXPECT_GT(hit.forwardDir.x, 0.17f);  // steered to the right
  EXPECT_GT(rig.body->velocity().x, 0);
}

// A locked wheel slides: its force is sliding friction against the slip, and it keeps only 30 %
// of the curve's sideways force, so moving 10 degrees off its rolling direction it pushes back
// sideways with about a third of a rolling wheel's force (on the curves and the ellipse alone it
// kept about 87 % of its sideways grip). A rolling wheel at the same slip angle keeps its grip; a
// wheel whose brake applies a small share of its torque does not lock.
TEST_F(WheelTest, ALockedWheelSlidesAndNoLongerSteers) {
  struct Case {
    const char* what;
    float brakeTorque, brakeTorqueScale;
    bool locked;
  } cases[] = {{"locked", 8000, 1, true}, {"rolling", 0, 1, false}, {"scaled", 8000, 0.01f, false}};
  const Vector3 v =
      Vector3(std::sin(10 * math::kDeg2Rad), 0, std::cos(10 * math::kDeg2Rad)) * 10.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Rig rig = MakeRig();
    Steps(50);
    for (WheelCollider* w : {rig.front, rig.rear}) {
      w->mass = 50;  // light, to spin up with the ground quickly
      w->brakeTorque = c.brakeTorque;
      w->brakeTorqueScale = c.brakeTorqueScale;
    }
    // Rolling with the ground (a locked wheel stays locked), then moving 10 degrees to the
    // right of the wheels.
    for (int i = 0; i < 50; ++i) {
      rig.body->setVelocity({0, 0, 10});
      Steps(1);
    }
    rig.body->setVelocity(v);
    Steps(3);
    WheelHit hit;
    ASSERT_TRUE(rig.front->GetGroundHit(hit));
    const float sideShare = -hit.sidewaysForce / hit.force;  // pushed back left
    if (c.locked) {
      EXPECT_EQ(hit.forwardSlip, 1);
      // Sliding friction 0.5 x load against a slip velocity 10 degrees off the wheel's axis,
      // and 30 % of the curve's sideways force (0.89 x load inside the ellipse).
      EXPECT_NEAR(sideShare, 0.7f * 0.5f * std::sin(10 * math::kDeg2Rad) + 0.3f * 0.89f, 0.03f);
      EXPECT_NEAR(-hit.forwardForce / hit.force, 0.5f * std::cos(10 * math::kDeg2Rad), 0.03f);
    } else {
      EXPECT_LT(hit.forwardSlip, 0.4f);
      EXPECT_GT(sideShare, 0.5f);
    }
  }
}

// 11. The friction curve.
TEST(WheelFrictionCurveTest, ShapeAndCheckValues) {
  WheelFrictionCurve fwd;  // 0.4, 1, 0.8, 0.5
  WheelFrictionCurve side = WheelFrictionCurve::Sideways();
  struct Case {
    const WheelFrictionCurve* curve;
    float slip, value;
  } cases[] = {{&fwd, 0, 0},           {&fwd, 0.2f, 0.75f},  {&fwd, 0.4f, 1},
               {&fwd, 0.6f, 0.75f},    {&fwd, 0.8f, 0.5f},   {&fwd, 3, 0.5f},
               {&fwd, -0.2f, 0.75f},   {&side, 0.1f, 0.75f}, {&side, 0.2f, 1},
               {&side, 0.35f, 0.875f}, {&side, 0.5f, 0.75f}, {&side, 2, 0.75f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(c.curve->Evaluate(c.slip), c.value, 1e-6f) << "slip " << c.slip;
  }
  // Continuous, with zero slope at the extremum and the asymptote.
  for (const WheelFrictionCurve* c : {&fwd, &side}) {
    for (float at : {c->extremumSlip, c->asymptoteSlip}) {
      const float e = 1e-4f;
      EXPECT_NEAR(c->Evaluate(at - e), c->Evaluate(at + e), 1e-6f);
      EXPECT_NEAR((c->Evaluate(at + e) - c->Evaluate(at)) / e, 0, 0.01f);
      EXPECT_NEAR((c->Evaluate(at) - c->Evaluate(at - e)) / e, 0, 0.01f);
    }
    EXPECT_GT(c->Evaluate(0.01f), 0);  // a restoring force at small slip
  }
}

// 12. Traction-limited launch, at full and at a third of the stiffness.
TEST_F(WheelTest, TractionLimitedLaunch) {
  for (float stiffness : {1.0f, 1.0f / 3.0f}) {
    SCOPED_TRACE(stiffness);
    Reset();
    Rig rig = MakeRig();
    rig.rear->forwardFriction.stiffness = stiffness;
    Steps(25);
    rig.rear->motorTorque = 10800;
    float lastOmega = Omega(*rig.rear), lastForce = 0;
    for (int i = 1; i <= 50; ++i) {
      Steps(1);
      WheelHit hit;
      ASSERT_TRUE(rig.rear->GetGroundHit(hit));
      EXPECT_LE(hit.forwardForce, stiffness * hit.force * 1.01f) << "step " << i;
      EXPECT_LT(hit.forwardSlip, 0) << "step " << i;
      float w = Omega(*rig.rear);
      if (i > 5) {
        // Spin-up from the torque left over after the tyre's reaction.
        float force = 0.5f * (hit.forwardForce + lastForce);
        float expected = (10800 - force * kRadius) / kInertia;
        EXPECT_NEAR((w - lastOmega) / 0.02f, expected, expected * 0.01f) << "step " << i;
      }
      lastOmega = w;
      lastForce = hit.forwardForce;
    }
    WheelHit hit;
    ASSERT_TRUE(rig.rear->GetGroundHit(hit));
    EXPECT_LE(hit.forwardSlip, -0.8f);  // saturated
    EXPECT_NEAR(hit.forwardForce, 0.5f * stiffness * hit.force, 0.005f * hit.force);
  }
}

// Stiffness scales the tyre's force, not its slip: with a slowly rising torque the grip peaks
// at the extremum slip whatever the stiffness, at stiffness x load.
TEST_F(WheelTest, StiffnessScalesThePeakForceNotItsSlip) {
  float peak[2], peakSlip[2];
  const float stiffness[2] = {1.0f, 1.0f / 3.0f};
  for (int k = 0; k < 2; ++k) {
    Reset();
    Rig rig = MakeRig();
    rig.rear->forwardFriction.stiffness = stiffness[k];
    Steps(25);
    peak[k] = peakSlip[k] = 0;
    for (int i = 0; i < 400; ++i) {
      rig.rear->motorTorque += 20;  // 1000 N m per second
      Steps(1);
      WheelHit hit;
      ASSERT_TRUE(rig.rear->GetGroundHit(hit));
      float share = hit.forwardForce / hit.force;
      if (share > peak[k]) {
        peak[k] = share;
        peakSlip[k] = -hit.forwardSlip;
      }
    }
  }
  EXPECT_NEAR(peak[0], 1.0f, 0.01f);
  EXPECT_NEAR(peak[0] / peak[1], 3.0f, 0.03f);
  EXPECT_NEAR(peakSlip[0], 0.4f, 0.05f);
  EXPECT_NEAR(peakSlip[1], peakSlip[0], 0.05f);
}

// 13. On a 10 degree slope.
TEST_F(WheelTest, SlopeRollsWithWheelInertiaAndHoldsWhenBraked) {
  Engine::Get().Reset();
  Slope();
  Quaternion tilt = math::Euler(10, 0, 0);
  Rig rig = MakeRig(false, tilt);
  float expected =
      300 * kG * std::sin(10 * math::kDeg2Rad) / (300 + 2 * kInertia / (kRadius * kRadius));
  EXPECT_NEAR(RunSlope(rig), expected, expected * 0.03f);  // 0.393 m/s^2

  Engine::Get().Reset();
  Slope();
  rig = MakeRig(false, tilt);
  for (WheelCollider* w : {rig.front, rig.rear}) w->brakeTorque = 2000;
  Steps(50);
  Vector3 start = rig.body->position();
  Run(10.0f, 0.02f);
  EXPECT_LT(glm::length(rig.body->position() - start), 0.01f);
}

// 14. The 0.02 s step with the default substeps agrees with a 1/2000 s reference.
TEST_F(WheelTest, StepSizeConsistency) {
  struct Result {
    Bounce bounce;
    float slide, launch, slope;
  };
  auto measure = [&](int substeps) {
    Result r;
    Reset();
    Physics::setSubsteps(substeps);
    r.bounce = RunBounce(1000);
    Reset();
    Physics::setSubsteps(substeps);
    Rig rig = MakeRig();
    r.slide = RunSlide(rig).distance;
    Reset();
    Physics::setSubsteps(substeps);
    rig = MakeRig();
    r.launch = RunLaunch(rig, 1.0f);
    Engine::Get().Reset();
    Physics::setSubsteps(substeps);
    Slope();
    rig = MakeRig(false, math::Euler(10, 0, 0));
    r.slope = RunSlope(rig);
    return r;
  };
  Result game = measure(4);
  Result reference = measure(40);
  auto within = [](float a, float b) { return std::fabs(a - b) <= 0.02f * std::fabs(b); };
  EXPECT_TRUE(within(game.bounce.overshoot, reference.bounce.overshoot))
      << game.bounce.overshoot << " vs " << reference.bounce.overshoot;
  EXPECT_TRUE(within(game.bounce.period, reference.bounce.period))
      << game.bounce.period << " vs " << reference.bounce.period;
  EXPECT_TRUE(within(game.slide, reference.slide)) << game.slide << " vs " << reference.slide;
  EXPECT_TRUE(within(game.launch, reference.launch)) << game.launch << " vs " << reference.launch;
  EXPECT_TRUE(within(game.slope, reference.slope)) << game.slope << " vs " << reference.slope;
}

// Wheels on a road-sized stretched box stand on exact hits all the way along it (the ray test
// Bullet uses for convex shapes missed or landed centimetres off on such boxes).
TEST_F(WheelTest, WheelsRideTheLengthOfAStretchedRoad) {
  Engine::Get().Reset();
  LongRoad();
  Rig rig = MakeRig(false, Quaternion(1, 0, 0, 0), {0, 0, -15});
  for (WheelCollider* w : {rig.front, rig.rear}) w->forwardFriction.stiffness = 0;  // coast
  Steps(25);
  rig.body->setVelocity({0, 0, 30});
  int steps = 0;
  while (rig.body->position().z < 315 && steps < 1000) {
    Steps(1);
    ++steps;
    for (WheelCollider* w : {rig.front, rig.rear}) {
      WheelHit hit;
      ASSERT_TRUE(w->GetGroundHit(hit)) << "z " << rig.body->position().z;
      ASSERT_NEAR(hit.point.y, 0, 1e-3f) << "z " << rig.body->position().z;
      ASSERT_NEAR(hit.force, 1471.5f, 30) << "z " << rig.body->position().z;
    }
  }
  EXPECT_NEAR(rig.body->position().y, kRestHeight, 0.002f);
}

// A body pitched against the road moves along it, not into it: its speed is no suspension
// travel, whichever way it pitches.
TEST_F(WheelTest, PitchedBodyAtSpeedKeepsItsRideHeight) {
  for (float pitch : {-1.6f, 1.6f}) {  // degrees, nose up and nose down
    SCOPED_TRACE(pitch);
    Engine::Get().Reset();
    LongRoad();
    Rig rig = MakeRig(false, math::Euler(pitch, 0, 0), {0, 0, -15});
    for (WheelCollider* w : {rig.front, rig.rear}) w->forwardFriction.stiffness = 0;
    Run(2.0f, 0.02f);
    float restHeight = rig.body->position().y;
    rig.body->setVelocity({0, 0, 41});
    Run(2.0f, 0.02f);
    EXPECT_NEAR(rig.body->position().y, restHeight, 0.002f);
    WheelHit front, rear;
    ASSERT_TRUE(rig.front->GetGroundHit(front));
    ASSERT_TRUE(rig.rear->GetGroundHit(rear));
    EXPECT_NEAR(front.force + rear.force, 300 * kG, 300 * kG * 0.01f);
  }
}

// Running level onto a 20 degree ramp at 12 m/s, the suspension closes at v tan(slope) and runs
// out of travel; the bump stop then takes out the whole closing speed along the ramp's normal,
// so the wheel never sinks into the ramp.
TEST_F(WheelTest, BumpStopHoldsTheWheelOutOfARamp) {
  const Quaternion tilt = math::Euler(-20, 0, 0);  // rises towards +z
  GameObject* ramp = GameObject::Create("Ramp");
  // Its top face starts at the floor's surface at z = 5.
  ramp->transform().SetPositionAndRotation(Vector3(0, 0, 5) - tilt * Vector3(0, 0.5f, -10), tilt);
  ramp->AddComponent<BoxCollider>()->size = {6, 1, 20};
  Rig rig = MakeRig();
  for (WheelCollider* w : {rig.front, rig.rear}) w->forwardFriction.stiffness = 0;  // coast
  Steps(25);
  rig.body->setVelocity({0, 0, 12});
  float shortest = 10;
  int onRamp = 0;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    WheelHit hit;
    if (!rig.front->GetGroundHit(hit) || hit.normal.y > 0.99f) continue;
    ++onRamp;
    shortest = std::min(shortest, RayLength(rig, *rig.front));
  }
  EXPECT_GT(onRamp, 50);
  // Fully compressed, the ray is one radius long; a substep's closing (12 tan 20 / 200 = 2.2 cm)
  // may pass before the stop acts.
  EXPECT_GT(shortest, kRadius - 0.03f);
}

// The crash switch: disabled wheel colliders carry nothing (the body drops onto its own
// collider); enabled again, they lift it back onto the suspension.
TEST_F(WheelTest, DisabledWheelsCarryNothing) {
  Rig rig = MakeRig();
  Steps(50);
  for (WheelCollider* w : {rig.front, rig.rear}) w->setEnabled(false);
  Steps(50);
  WheelHit hit;
  EXPECT_FALSE(rig.front->GetGroundHit(hit));
  EXPECT_NEAR(rig.body->position().y, 0.1f, 0.01f);  // resting on its 0.2 m tall box
  for (WheelCollider* w : {rig.front, rig.rear}) w->setEnabled(true);
  Steps(100);
  EXPECT_TRUE(rig.front->GetGroundHit(hit));
  EXPECT_NEAR(rig.body->position().y, kRestHeight, 0.002f);
}

// Wheels touch through rays: no contact callbacks, and the rays pass triggers, walls, the
// body itself, layers the wheel ignores and bodies kept apart from its own.
class ContactCounter : public Component {
  MB_COMPONENT(ContactCounter)
 public:
  int count = 0;
  void OnTriggerEnter(Collider&) override { ++count; }
  void OnCollisionEnter(const Collision&) override { ++count; }
};

TEST_F(WheelTest, RaysSkipWhatAWheelCannotStandOn) {
  Layers::Define(10, "Bike wheels");
  Layers::Define(11, "Phantom");
  Rig rig = MakeRig();
  auto* counter = rig.body->gameObject().AddComponent<ContactCounter>();
  auto* wheelCounter = rig.front->gameObject().AddComponent<ContactCounter>();
  // A trigger the wheels sit in, and a floor on a layer the wheels ignore above the real one.
  GameObject* zone = StaticBox({0, 0.3f, 0}, {4, 0.6f, 4});
  zone->GetComponent<Collider>()->isTrigger = true;
  zone->AddComponent<ContactCounter>();
  GameObject* phantom = StaticBox({0, 0.1f, 0.7f}, {1, 0.05f, 0.4f});
  phantom->setLayer(11);
  rig.front->gameObject().setLayer(10);
  Physics::IgnoreLayerCollision(10, 11);
  // And a board above both on a body kept apart from the bike's.
  GameObject* board = StaticBox({0, 0.15f, 0.7f}, {1, 0.05f, 0.4f});
  RigidBody* boardBody = board->AddComponent<RigidBody>();
  boardBody->setIsKinematic(true);
  Physics::IgnoreCollision(*boardBody, *rig.body);
  Run(2.0f, 0.02f);
  WheelHit hit;
  ASSERT_TRUE(rig.front->GetGroundHit(hit));
  EXPECT_NEAR(hit.point.y, 0, 1e-4f);  // through the trigger and the phantom floor
  EXPECT_EQ(wheelCounter->count, 0);
  // The bike's own box touches nothing; its trigger overlap is the only contact.
  EXPECT_EQ(counter->count, 1);
}

}  // namespace
}  // namespace mb

// Whole rides on the shipped test track with the police bike and the keyboard, headless.
#include <gtest/gtest.h>

#include <algorithm>

#include "bike/skidmarks.h"
#include "bike_fixture.h"
#include "platform/loop/outcome.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh.h"
#include "state_hash.h"

namespace bike_test {
namespace {

using namespace mb;

class BikeRideTest : public BikeTest {
 protected:
  void SetUp() override {
    BikeTest::SetUp();
    bike = LoadTrack();
    ASSERT_NE(bike, nullptr);
    Run(0.5f);  // settle on the suspension
  }
  // A scripted ride over the track: throttle, a bend, boost, a hand-brake slide, coasting. The
  // final state of the bike hashes bit for bit.
  uint64_t ScriptedRideHash() {
    struct Step {
      KeyCode key;
      bool down;
      float holdSeconds;  // before the next input
    };
    const Step script[] = {{KeyCode::W, true, 3},          {KeyCode::D, true, 1},
                           {KeyCode::D, false, 0},         {KeyCode::LeftShift, true, 1},
                           {KeyCode::LeftShift, false, 0}, {KeyCode::Space, true, 0.5f},
                           {KeyCode::Space, false, 0},     {KeyCode::W, false, 1.5f}};
    for (const Step& in : script) {
      Input::InjectKey(in.key, in.down);
      Run(in.holdSeconds);
    }
    auto* rb = bike->GetComponent<RigidBody>();
    test::StateHash h;
    h.Add(rb->position());
    h.Add(rb->rotation());
    h.Add(rb->velocity());
    h.Add(rb->angularVelocity());
    h.Add(bike->speed);
    h.Add(int32_t{bike->currentGear});
    h.Add(bike->motorRPM);
    h.Add(bike->powerShift);
    for (int i = 0; i < 2; ++i) h.Add(bike->wheel(i).collider->rpm());
    return h.value();
  }
  BikeControl* bike = nullptr;
};

TEST_F(BikeRideTest, FullThrottleForEightSecondsIsFastAndUpright) {
  Hold(KeyCode::W);
  float worstRoll = 0;
  for (int frame = 0; frame < 8 * 60; ++frame) {
    Tick();
    worstRoll = std::max(worstRoll, std::abs(Roll(*bike)));
  }
  EXPECT_GT(bike->speed, 80);
  EXPECT_GE(bike->currentGear, 3);
  EXPECT_LT(worstRoll, 0.5f);
  EXPECT_TRUE(bike->grounded);
  // Still on the main straight, heading +z.
  EXPECT_NEAR(bike->transform().position().x, 0, 3);
}

// The straight runs out past the north bend: the barrier at the far end of the fields stops a
// bike held at full throttle, which never leaves the ground it can stand on.
TEST_F(BikeRideTest, FullThrottleAlongTheMainStraightStaysInTheWorld) {
  Hold(KeyCode::W);
  float lowest = bike->transform().position().y, farthest = 0;
  for (int frame = 0; frame < 40 * 60; ++frame) {
    Tick();
    const Vector3 p = bike->transform().position();
    lowest = std::min(lowest, p.y);
    farthest = std::max(farthest, p.z);
  }
  EXPECT_GT(farthest, 450) << "rode to the end of the straight";
  EXPECT_LT(farthest, 500) << "past the end of the ground";
  EXPECT_GT(lowest, -0.5f) << "fell off the world";
  EXPECT_GT(bike->transform().position().y, -0.5f);
}

// The pool's walls stand 2 m above its floor; the ramp along its north wall leads out.
TEST_F(BikeRideTest, ABikeInThePoolRidesOutUpItsRamp) {
  GameObject* pool = GameObject::Find("Pool");
  ASSERT_NE(pool, nullptr);
  const Vector3 centre = pool->transform().position();
  bike->transform().SetPositionAndRotation({centre.x, -1.3f, centre.z - 10},
                                           Quaternion(1, 0, 0, 0));
  Tick(1, 0.02f);  // a frame with a physics step takes the placement
  Run(1);
  ASSERT_LT(bike->transform().position().y, -1.0f) << "standing on the pool floor";
  Hold(KeyCode::W);
  Run(4);
  EXPECT_GT(bike->transform().position().z, centre.z + 20) << "out past the north wall";
  EXPECT_GT(bike->transform().position().y, 0.3f) << "on the ground beside the pool";
}

TEST_F(BikeRideTest, ReleasingTheThrottleRollsToAStop) {
  Hold(KeyCode::W);
  Run(4);
  ASSERT_GT(bike->speed, 40);
  Release(KeyCode::W);
  Run(12);
  EXPECT_LT(bike->speed, 1);
}

TEST_F(BikeRideTest, ReverseMovesBackward) {
  float z0 = bike->transform().position().z;
  Hold(KeyCode::S);
  Run(3);
  EXPECT_EQ(bike->currentGear, 0);
  EXPECT_TRUE(bike->Backward);
  EXPECT_LT(bike->transform().position().z, z0 - 1);
  EXPECT_LT(bike->GetComponent<RigidBody>()->velocity().z, -0.5f);
}

TEST_F(BikeRideTest, HandBrakeWithThrottleLaysSkidMarks) {
  auto* marks = GameObject::FindObjectOfType<Skidmarks>();
  ASSERT_NE(marks, nullptr);
  Hold(KeyCode::W);
  Run(3);
  ASSERT_EQ(marks->numMarks, 0);
  // Power slide: hand brake and throttle, steering to swing the light rear out.
  Hold(KeyCode::Space);
  Hold(KeyCode::D);
  Run(1.5f);
  EXPECT_GT(marks->numMarks, 5);
  EXPECT_GT(bike->rearGripDivisor(), 1.01f);
  EXPECT_NE(marks->mesh()->vertexCount(), 0);
}

TEST_F(BikeRideTest, BoostAtSpeedLiftsAWheelie) {
  Hold(KeyCode::W);
  Run(4);
  ASSERT_GE(bike->currentGear, 2);
  float reserve = bike->powerShift;
  Hold(KeyCode::LeftShift);
  Run(0.5f);
  EXPECT_TRUE(bike->boosting());
  EXPECT_GT(bike->wheelieAngle(), 3);
  EXPECT_LT(bike->powerShift, reserve);
  Release(KeyCode::LeftShift);
  Run(1);
  EXPECT_FLOAT_EQ(bike->wheelieAngle(), 0);
}

TEST_F(BikeRideTest, RampJumpLeavesTheGroundAndLandsUpright) {
  // From rest on the back straight, 70 m before the ramp, heading -z at full throttle.
  GameObject* ramp = GameObject::Find("Ramp");
  ASSERT_NE(ramp, nullptr);
  const Vector3 rampAt = ramp->transform().position();
  bike->transform().SetPositionAndRotation({rampAt.x, 0.75f, rampAt.z + 70},
                                           math::Euler(0, 180, 0));
  Tick(1, 0.02f);  // a frame with a physics step takes the placement
  Run(1);
  Hold(KeyCode::W);
  bool bothAirborne = false;
  float worstRoll = 0, takeOffSpeed = 0;
  for (int frame = 0; frame < 8 * 60; ++frame) {
    Tick();
    if (!bike->wheel(0).collider->isGrounded() && !bike->wheel(1).collider->isGrounded() &&
        bike->transform().position().z < rampAt.z) {
      if (!bothAirborne) takeOffSpeed = bike->speed;
      bothAirborne = true;
    }
    worstRoll = std::max(worstRoll, std::abs(Roll(*bike)));
  }
  EXPECT_TRUE(bothAirborne);
  EXPECT_GT(takeOffSpeed, 40);
  EXPECT_TRUE(bike->grounded);
  EXPECT_LT(worstRoll, 0.5f);
  // Landed on its wheels, level, and rode on down the straight.
  float pitch = bike->transform().eulerAngles().x;
  if (pitch > 180) pitch -= 360;
  EXPECT_LT(std::abs(pitch), 5);
  EXPECT_LT(bike->transform().position().z, rampAt.z - 30);
  EXPECT_NEAR(bike->transform().position().x, rampAt.x, 4);
}

TEST_F(BikeRideTest, ScriptedRideEndsInThePinnedState) {
  const uint64_t first = ScriptedRideHash();
  // Again from a fresh load: the same ride must end bit for bit the same.
  TearDown();
  SetUp();
  EXPECT_EQ(ScriptedRideHash(), first);
  // Pinned, so that any change to the results of a ride (bike, physics, step loop) shows here.
  // When a change is meant to alter them, check the rides still behave, then pin the new value.
  // Last re-pinned when the tyres came to push at the height of the centre of mass, the
  // brakes to apply a share of their torque and a braked wheel past its grip to slide.
  EXPECT_EQ(first, 0x182dc3eb1f19302dull)
      << std::hex << "the ride's final state hashes to 0x" << first;
}

TEST_F(BikeRideTest, OutcomeLineCarriesTheBike) {
  Hold(KeyCode::W);
  Run(2);
  nlohmann::json out = Outcome::Collect();
  ASSERT_TRUE(out.contains("bike"));
  const auto& b = out["bike"];
  for (const char* key : {"speed", "currentGear", "motorRPM", "position", "roll", "grounded",
                          "Wheelie", "powerShift", "skidSections"}) {
    EXPECT_TRUE(b.contains(key)) << key;
  }
  EXPECT_FLOAT_EQ(b["speed"].get<float>(), bike->speed);
  EXPECT_EQ(b["position"].size(), 3u);
}

}  // namespace
}  // namespace bike_test

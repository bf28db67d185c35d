// Handling rules: input intake in both modes, brake lights, braking and grip, steering lock,
// steering and lean smoothing, flip, wheelie rates.
#include "bike/handling.h"

#include <gtest/gtest.h>

namespace bike {
namespace {

// Holds the rider's inputs from one intake step to the next. The steering ramp builds on the last
// value, so ControlState has to refer to these fields for the steps to add up.
struct Controls {
  float steer = 0, accel = 0;
  bool brake = false, shift = false;
  ControlState state() { return {steer, accel, brake, shift}; }
};

TEST(InputIntake, Modes) {
  TouchInput touch{0.5f, -1, 1};
  KeyboardInput keys{-1, 0.75f, true, true};
  struct Case {
    const char* what;
    int mode;
    bool active, crash;
    float steer, accel;
    bool brake, shift;
  } cases[] = {
      // Inactive: everything cleared, whatever the mode.
      {"inactive", kControlTouch, false, false, 0, 0, false, false},
      // Touch: forward wins when not 0; brake and shift keep what the controls wrote (true).
      {"touch", kControlTouch, true, false, 0.07f, 0.5f, true, true},
      {"simple", kControlSimple, true, false, -0.1f, 0.75f, true, true},
      {"simple while crashed", kControlSimple, true, true, 0, 0, false, false},
      // An unknown mode leaves every field as it was.
      {"unknown mode", 0, true, false, 0.3f, 0.2f, true, true},
  };
  for (const Case& c : cases) {
    Controls s{0.3f, 0.2f, true, true};
    // Starting from the centre makes the expected steering one ramp step: 0.07 towards the touch
    // input, 0.1 towards the key. The unknown mode keeps 0.3 to show that nothing is written.
    if (c.mode == kControlTouch || c.mode == kControlSimple) s.steer = 0;
    IntakeInput(s.state(), c.mode, c.active, c.crash, touch, keys);
    EXPECT_FLOAT_EQ(s.steer, c.steer) << c.what;
    EXPECT_FLOAT_EQ(s.accel, c.accel) << c.what;
    EXPECT_EQ(s.brake, c.brake) << c.what;
    EXPECT_EQ(s.shift, c.shift) << c.what;
  }
}

TEST(InputIntake, TouchUsesBackWhenForwardIsZero) {
  Controls s;
  IntakeInput(s.state(), kControlTouch, true, false, TouchInput{0, -1, 0}, {});
  EXPECT_FLOAT_EQ(s.accel, -1);
}

// At 0.07 a step, 14 touch steps reach 0.98 and the 15th ends on 1 without passing it; keys move
// 0.1 a step. The bound of 100 ends the loop if the ramp stalls.
TEST(InputIntake, SteeringRampTakesFifteenTouchStepsOrTenKeyboardSteps) {
  struct Case {
    int mode;
    int steps;
  } cases[] = {{kControlTouch, 15}, {kControlSimple, 10}};
  for (const Case& c : cases) {
    Controls s;
    int steps = 0;
    while (s.steer < 1 && steps < 100) {
      IntakeInput(s.state(), c.mode, true, false, TouchInput{0, 0, 1}, KeyboardInput{1, 0});
      ++steps;
    }
    EXPECT_EQ(steps, c.steps) << "mode " << c.mode;
    EXPECT_FLOAT_EQ(s.steer, 1);
  }
}

TEST(InputIntake, OutOfRangeTouchSteeringPassesThrough) {
  // One step of 0.07 from 1.95 would give 2.02, so the ramp has to stop at its target of 2. The
  // input is not cut to 1.
  Controls s{1.95f};
  IntakeInput(s.state(), kControlTouch, true, false, TouchInput{0, 0, 2}, {});
  EXPECT_FLOAT_EQ(s.steer, 2);
}

TEST(BrakeLights, OnWhileBrakingOrStanding) {
  struct Case {
    float accel, speed, target;
  } cases[] = {{-1, 50, 8}, {0, 0.5f, 8}, {1, 0.5f, 8}, {0, 30, 0}, {1, 30, 0}};
  for (const Case& c : cases) {
    // Starting halfway between off (0) and full (8) makes both outcomes a real movement. Standing
    // lights the lamp even with throttle.
    float intensity = 4;
    for (int i = 0; i < 200; ++i) intensity = BrakeLightIntensity(intensity, c.accel, c.speed);
    EXPECT_NEAR(intensity, c.target, 1e-3f) << c.accel << " " << c.speed;
  }
  EXPECT_FLOAT_EQ(BrakeLightIntensity(0, -1, 50), 0.8f);  // 10 % of the way each step
}

TEST(BrakeAndGrip, Cases) {
  struct Case {
    const char* what;
    bool rear, brake;
    float accel, speed;
    float torque, slip, wanted, rotation, wRotate;
  } cases[] = {
      // slip starts at 2, wantedRPM at 1000, rotation 40, w_rotate 10, brake torque 123.
      {"coasting", false, false, 0, 30, 3000, 1.98f, 1000, 40, 40},
      {"throttle", true, false, 1, 30, 0, 1.98f, 1000, 40, 40},
      {"full brake moving", false, false, -1, 30, 8000, 1.998f, 0, 10, 10},
      {"full brake standing", true, false, -1, 0.5f, 8000, 1.98f, 0, 10, 10},
      {"brake and back input", true, true, -1, 30, 8000, 1.998f, 0, 10, 10},
      {"hand brake front untouched", false, true, 0, 30, 123, 2, 1000, 40, 10},
      {"hand brake front with throttle", false, true, 1, 30, 123, 2, 1000, 40, 10},
      {"hand brake rear, no throttle", true, true, 0, 30, 8000, 1.998f, 0, 10, 10},
      // Power slide: slip towards slipBrake 3 by accel x 0.01.
      {"power slide rear", true, true, 1, 30, 8000, 2.01f, 0, 10, 10},
  };
  for (const Case& c : cases) {
    // The odd starting values show which fields a row leaves alone. A brake torque still at 123
    // means the hand brake did not write to the front wheel, whose slip stays at 2 as well. Slip
    // otherwise falls by 0.02, or by 0.002 under full braking while moving. The state's brace
    // order differs from the order declared here.
    float slip = 2, wanted = 1000, wRotate = 10, rotation = 40, torque = 123;
    BrakeInput in{c.rear, c.brake, c.accel, c.speed, 8000, 3};
    BrakeAndGrip({slip, wanted, wRotate, rotation, torque}, in);
    EXPECT_FLOAT_EQ(torque, c.torque) << c.what;
    EXPECT_FLOAT_EQ(slip, c.slip) << c.what;
    EXPECT_FLOAT_EQ(wanted, c.wanted) << c.what;
    EXPECT_FLOAT_EQ(rotation, c.rotation) << c.what;
    EXPECT_FLOAT_EQ(wRotate, c.wRotate) << c.what;
  }
}

// The slide has to stop at the 3 passed as slipBrake, since 2000 steps of 0.01 could go far beyond
// it. The same slip value is then carried into normal riding, which must bring it back to 1.
TEST(BrakeAndGrip, PowerSlideCutsRearGripTowardsAThird) {
  float slip = 0, wanted = 0, wRotate = 0, rotation = 0, torque = 0;
  BrakeInput slide{true, true, 1, 40, 8000, 3};
  for (int i = 0; i < 2000; ++i) BrakeAndGrip({slip, wanted, wRotate, rotation, torque}, slide);
  EXPECT_NEAR(slip, 3, 1e-3f);
  BrakeInput ride{true, false, 1, 40, 8000, 3};
  for (int i = 0; i < 2000; ++i) BrakeAndGrip({slip, wanted, wRotate, rotation, torque}, ride);
  EXPECT_NEAR(slip, 1, 1e-3f);
}

// Up to speed 30 the full lock is available; above it the lock is divided by speed / 30, so 60
// halves 30 to 15. At 5000 that would leave 0.18, but the lock does not fall below 1. A maxSteer
// of 0 still gives 0, so the upper bound beats that minimum.
TEST(Steering, LockFallsWithSpeed) {
  struct Case {
    float steer, maxSteer, speed, angle;
  } cases[] = {{1, 30, 0, 30},   {1, 30, 30, 30}, {-1, 30, 60, -15}, {1, 30, 300, 3},
               {1, 30, 5000, 1}, {1, 0, 10, 0},   {0.5f, 30, 10, 15}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(SteerAngle(c.steer, c.maxSteer, c.speed, 30), c.angle)
        << c.steer << " at " << c.speed;
  }
}

// The lean follows the smoothed steering, not the raw input: -30 x 1.5 = -45, scaled by speed /
// 100 up to 1. The 600 frames give both filters 10 s to settle.
TEST(Steering, LeanTargetAtFullRightSteer) {
  // Full right steering: steer2 -> -30, lean -> -45 at speed 100 and above, half at 50.
  struct Case {
    float speed, lean;
  } cases[] = {{100, -45}, {200, -45}, {50, -22.5f}, {0, 0}};
  for (const Case& c : cases) {
    float steer2 = 0, lean = 0;
    for (int i = 0; i < 600; ++i) {
      steer2 = SmoothSteer(steer2, 1, 30, 1 / 60.0f);
      lean = SmoothLean(lean, steer2, 1.5f, c.speed, 1 / 60.0f);
    }
    EXPECT_NEAR(steer2, -30, 1e-3f);
    EXPECT_NEAR(lean, c.lean, 1e-3f) << c.speed;
  }
}

TEST(Flip, HeldUpsideDownPastNinetyDegreesOfRoll) {
  struct Case {
    float roll, flip;
  } cases[] = {{0, 0}, {45, 0}, {90, 0}, {100, 180}, {180, 180}, {269, 180}, {270, 0}, {350, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(FlipRotate(c.roll), c.flip) << c.roll;
}

// The rise slows with speed as 30 x 50 / speed: 60 degrees per second at 25, 15 at 100. Half a
// second lifts at most 30 degrees, so the limit of 40 plays no part in these rows.
TEST(Wheelie, RiseAndFallRates) {
  const float dt = 1 / 60.0f;
  struct Case {
    float speed, risePerSecond;
  } cases[] = {{100, 15}, {25, 60}, {50, 30}};
  for (const Case& c : cases) {
    float w = 0;
    for (int i = 0; i < 30; ++i) w = WheelieStep(w, true, c.speed, 30, 40, dt);
    EXPECT_NEAR(w, c.risePerSecond * 0.5f, 1e-3f) << c.speed;
  }
  // Boost at speed 100 for one second lifts 15 degrees; it returns to 0 in under 0.2 s.
  float w = 0;
  for (int i = 0; i < 60; ++i) w = WheelieStep(w, true, 100, 30, 40, dt);
  EXPECT_NEAR(w, 15, 1e-3f);
  int frames = 0;
  while (w > 0) {
    w = WheelieStep(w, false, 100, 30, 40, dt);
    ++frames;
  }
  // 78 degrees per second: 15 / 78 = 0.19 s, counted in whole frames.
  EXPECT_LE(frames * dt, 15 / 78.0f + dt);
}

TEST(Wheelie, ClampedBeforeTheRise) {
  // The clamp comes first, so one frame's rise may pass maxWheelie; the next frame clamps it.
  float w = WheelieStep(39.9f, true, 25, 30, 40, 0.1f);
  EXPECT_FLOAT_EQ(w, 45.9f);
  // With a time step of 0 the wheelie cannot fall, so the drop from 45.9 to 40 is the clamp's work
  // alone.
  EXPECT_FLOAT_EQ(WheelieStep(w, false, 25, 30, 40, 0), 40);
}

}  // namespace
}  // namespace bike

// Drivetrain rules: gearbox, automatic rules A-D, reverse inversion, efficiency table, limiter,
// motor command, boost cycle, engine sound mix.
#include "bike/drivetrain.h"

#include <gtest/gtest.h>

#include <vector>

namespace bike {
namespace {

// One factor per 250 rpm, 22 in all. The index tests pass 250 and 22 as literals, so a change to
// the table's length has to be matched there.
const std::vector<float> kEfficiency{0.6f,  0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f,  1.0f,
                                     1.0f,  0.95f, 0.8f, 0.7f,  0.6f, 0.5f,  0.45f, 0.4f,
                                     0.36f, 0.33f, 0.3f, 0.2f,  0.1f, 0.05f};
constexpr int kGears = 6;  // -10, 9, 6, 4.5, 3, 2.5

// Owns the values a shift works on. The shift functions get a temporary from state(), yet the
// tests read the outcome here, so GearState has to refer to these fields and not copy them.
struct Gearbox {
  int gear = 0;
  bool neutral = false;
  float delay = 0;
  float hold = 0;
  GearState state() { return {gear, neutral, delay, hold}; }
};

// delay is a point on the same clock as now: at 5, a delay of 5.5 refuses the shift and a delay of
// 5 lets it through. Manual mode has neutral as a stop between reverse and first, held as gear 0
// with the flag set; automatic mode goes straight from 0 to 1.
TEST(Gearbox, ShiftRequests) {
  struct Case {
    const char* what;
    bool up, automatic;
    int gear;
    bool neutral;
    float now, delay;
    bool accepted;
    int gearAfter;
    bool neutralAfter;
  } cases[] = {
      {"auto up", true, true, 1, false, 5, 0, true, 2, false},
      {"auto up from reverse", true, true, 0, false, 5, 0, true, 1, false},
      {"auto up at top gear", true, true, 5, false, 5, 0, false, 5, false},
      {"up inside the delay", true, true, 2, false, 5, 5.5f, false, 2, false},
      {"up at the end of the delay", true, true, 2, false, 5, 5, true, 3, false},
      {"manual neutral to first", true, false, 0, true, 5, 0, true, 1, false},
      {"manual reverse to neutral", true, false, 0, false, 5, 0, true, 0, true},
      {"auto down", false, true, 3, false, 5, 0, true, 2, false},
      {"auto down in reverse", false, true, 0, false, 5, 0, false, 0, false},
      {"manual neutral to reverse", false, false, 0, true, 5, 0, true, 0, false},
      {"manual first to neutral", false, false, 1, false, 5, 0, true, 0, true},
      {"manual second to first", false, false, 2, false, 5, 0, true, 1, false},
      {"manual down in reverse", false, false, 0, false, 5, 0, false, 0, false},
      {"down inside the delay", false, true, 3, false, 5, 5.01f, false, 3, false},
  };
  for (const Case& c : cases) {
    Gearbox g{c.gear, c.neutral, c.delay, 0};
    bool accepted = c.up ? ShiftUp(g.state(), c.automatic, kGears, c.now)
                         : ShiftDown(g.state(), c.automatic, c.now);
    EXPECT_EQ(accepted, c.accepted) << c.what;
    EXPECT_EQ(g.gear, c.gearAfter) << c.what;
    EXPECT_EQ(g.neutral, c.neutralAfter) << c.what;
    if (accepted) {
      // An up-shift holds the box for 1 s, a down-shift for 0.1 s.
      EXPECT_FLOAT_EQ(g.hold, c.up ? 1 : 2) << c.what;
      EXPECT_FLOAT_EQ(g.delay, c.now + (c.up ? 1.0f : 0.1f)) << c.what;
    } else {
      // A refused request must change nothing. If it moved delay on, repeated requests would keep
      // the box locked.
      EXPECT_FLOAT_EQ(g.hold, 0) << c.what;
      EXPECT_FLOAT_EQ(g.delay, c.delay) << c.what;
    }
  }
}

// One box carries its delay from call to call, so the order matters. The up-shift at 10 blocks
// until 11, and the down-shift accepted at 11 blocks until 11.1.
TEST(Gearbox, RequestsWithinOneSecond) {
  Gearbox g{1, false, 0, 0};
  ASSERT_TRUE(ShiftUp(g.state(), true, kGears, 10));
  EXPECT_FALSE(ShiftDown(g.state(), true, 10.9f));  // up-shift blocks for 1 s
  EXPECT_TRUE(ShiftDown(g.state(), true, 11.0f));
  EXPECT_FALSE(ShiftUp(g.state(), true, kGears, 11.05f));  // down-shift blocks for 0.1 s
  EXPECT_TRUE(ShiftUp(g.state(), true, kGears, 11.1f));
}

// With six gears, manual mode accepts an up-shift from reverse to neutral. With one gear even that
// is refused, so the gear count matters in both modes.
TEST(Gearbox, FewerThanTwoGearsNeverShiftUp) {
  Gearbox g{0, false, 0, 0};
  EXPECT_FALSE(ShiftUp(g.state(), true, 1, 5));
  EXPECT_FALSE(ShiftUp(g.state(), false, 1, 5));
}

// Rows sit close to the limits to pin their sides: rule C refuses a speed of exactly 10, and at
// 1400 rpm without throttle rule D drops out of second but leaves first alone.
TEST(AutomaticGearbox, RulesAToD) {
  struct Case {
    const char* what;
    int gear;
    float accel, speed, rpm;
    bool brake;
    GearChange expected;
  } cases[] = {
      {"A: first, back, standing", 1, -1, 0.5f, 3000, false, GearChange::Down},
      {"A: first, back, moving: stop", 1, -1, 3, 500, false, GearChange::None},
      {"B: reverse, throttle, slow", 0, 1, 4, 0, false, GearChange::Up},
      {"B: reverse, throttle, fast: stop", 0, 1, 6, 4500, false, GearChange::None},
      {"C: high rpm", 2, 1, 40, 4100, false, GearChange::Up},
      {"C needs speed above 10", 2, 1, 10, 4100, false, GearChange::None},
      {"C not under the hand brake", 2, 1, 40, 4100, true, GearChange::None},
      {"C needs throttle", 2, 0, 40, 4100, false, GearChange::None},
      {"D: low rpm in second", 2, 0, 5, 1400, false, GearChange::Down},
      {"D never below second", 1, 0, 5, 1400, false, GearChange::None},
      {"D with throttle", 4, 1, 40, 1000, false, GearChange::Down},
      {"none between the thresholds", 3, 1, 50, 3000, false, GearChange::None},
  };
  for (const Case& c : cases) {
    // 4000 and 1500 are the up-shift and down-shift engine speeds. In third with throttle, 3000
    // lies between them and the gear stays.
    EXPECT_EQ(AutomaticGearChange(c.gear, c.accel, c.speed, c.rpm, c.brake, 4000, 1500), c.expected)
        << c.what;
  }
}

// The call has two results: it updates the flag in place and returns the throttle to use. In
// reverse a back input of -1 comes out as 1 and drives, while a forward input of 1 comes out as -1
// and brakes. At speed 100 the back input stays -1 although the flag is still set.
TEST(ReverseState, InversionAndFlag) {
  struct Case {
    const char* what;
    bool backward;
    int gear;
    float speed, accel;
    bool backwardAfter;
    float accelAfter;
  } cases[] = {
      {"standing in reverse: back becomes throttle", false, 0, 0.5f, -1, true, 1},
      {"reversing, forward input brakes", true, 0, 20, 1, true, -1},
      {"reverse flag kept but too fast", true, 0, 100, -1, true, -1},
      {"gear 0 rolling forward, flag clear", false, 0, 20, 1, false, 1},
      {"a forward gear clears the flag", true, 1, 0.5f, 1, false, 1},
  };
  for (const Case& c : cases) {
    bool backward = c.backward;
    float accel = ReverseState(backward, c.gear, c.speed, -10, c.accel);
    EXPECT_EQ(backward, c.backwardAfter) << c.what;
    EXPECT_FLOAT_EQ(accel, c.accelAfter) << c.what;
  }
}

// The index is rpm / 250 without its fraction, held to 0..21: 249 gives 0, 250 gives 1, and 5500
// gives 21 where the division says 22. For 1e30 the limit has to come before the conversion to
// int, as a float too large for the type is undefined behaviour.
TEST(EngineSpeed, EfficiencyIndexIsClampedToTheTable) {
  struct Case {
    float rpm;
    int index;
  } cases[] = {{-5000, 0}, {-1, 0},    {0, 0},     {249, 0},   {250, 1},
               {2000, 8},  {5450, 21}, {5500, 21}, {1e9f, 21}, {1e30f, 21}};
  for (const Case& c : cases) {
    EXPECT_EQ(EfficiencyIndex(c.rpm, 250, 22), c.index) << c.rpm;
  }
}

// The torque is base x ratio x table factor. In the reverse case 1000 rpm picks entry 4 (0.8), so
// 120 x -10 x 0.8 = -960, of which the sign is checked.
TEST(EngineSpeed, TorqueFromTheTable) {
  // 2000 rpm in first with the base 120: entry 8 (1.0), 120 x 9 = 1080.
  EXPECT_FLOAT_EQ(DriveTorque(120, 9, kEfficiency, 250, 2000), 1080);
  // 5450 rpm: entry 21, factor 0.05.
  EXPECT_FLOAT_EQ(DriveTorque(120, 9, kEfficiency, 250, 5450), 120 * 9 * 0.05f);
  // Reverse gives negative torque.
  EXPECT_LT(DriveTorque(120, -10, kEfficiency, 250, 1000), 0);
}

TEST(EngineSpeed, LimiterInNeutralAtFullThrottle) {
  // Neutral at rest, full throttle negated to -1: the sample 2 x 700 x -1 = -1400 with the
  // reverse ratio drives the engine into the limiter; passing 5500 drops it to 5200.
  float sample = DriveSample(true, false, 0, -1, 700, 0);
  EXPECT_FLOAT_EQ(sample, -1400);
  // Sample times ratio is -1400 x -10 = 14000, and 5450 is 5000 moved 5 % of the way there. The
  // same move from 5400 gives 5830, past 5500, hence 5200.
  EXPECT_FLOAT_EQ(EngineSpeed(5000, sample, -10), 5450);
  EXPECT_FLOAT_EQ(EngineSpeed(5400, sample, -10), 5200);
  float rpm = 0, peak = 0;
  for (int step = 0; step < 500; ++step) {
    rpm = EngineSpeed(rpm, sample, -10);
    peak = std::max(peak, rpm);
  }
  // The speed rests at 5200 because a further step would reach 5640 and be dropped to 5200 again.
  EXPECT_FLOAT_EQ(rpm, 5200);
  EXPECT_LE(peak, 5500);
}

TEST(EngineSpeed, DriveSamples) {
  // The wheel's 900 is ignored in neutral, where 2 x 700 x 0.5 = 700. The hand brake in first
  // gives the plain 700, without the throttle's scaling, which would make 1400.
  EXPECT_FLOAT_EQ(DriveSample(true, false, 0, 0.5f, 700, 900), 700);  // neutral
  EXPECT_FLOAT_EQ(DriveSample(false, true, 1, 1, 700, 900), 700);     // hand brake in first
  EXPECT_FLOAT_EQ(DriveSample(false, true, 2, 1, 700, 900), 900);     // hand brake higher up
  EXPECT_FLOAT_EQ(DriveSample(false, false, 3, 1, 700, -120), -120);  // the wheel's rpm
}

TEST(EngineSpeed, WantedRPMSettlesAtThrottleTimes5500) {
  float wanted = 0;
  for (int i = 0; i < 200; ++i) wanted = WantedRPM(wanted, 0.5f);
  EXPECT_NEAR(wanted, 2750, 0.5f);
}

// In base the motor pulls: this step's 1080 plus 0.9 of the last 1000. The rows then take away one
// condition at a time. Wheel speed counts by magnitude, as -6000 against a wanted 5000 cuts the
// torque. The speed limits are not set here, so 220 forward and 60 in reverse come from the code
// under test.
TEST(MotorTorque, Cases) {
  MotorInput base;
  base.wheelRPM = 100;
  base.wantedRPM = 5000;
  base.accel = 1;
  base.speed = 50;
  base.currentGear = 2;
  base.driveTorque = 1080;
  base.currentMotorTorque = 1000;
  struct Case {
    const char* what;
    MotorInput in;
    float torque;
    bool limitBrake;
  };
  // Changes a copy, so base stays as it is and the rows cannot affect one another.
  auto with = [&](auto change) {
    MotorInput in = base;
    change(in);
    return in;
  };
  Case cases[] = {
      {"builds on the last torque", base, 1080 + 900, false},
      {"wheel faster than wanted", with([](MotorInput& i) { i.wheelRPM = -6000; }), 0, false},
      {"hand brake", with([](MotorInput& i) { i.brake = true; }), 0, false},
      {"no throttle", with([](MotorInput& i) { i.accel = 0; }), 0, false},
      {"neutral", with([](MotorInput& i) { i.neutralGear = true; }), 0, false},
      {"at the forward limit", with([](MotorInput& i) { i.speed = 220; }), 0, true},
      {"reverse under its limit", with([](MotorInput& i) {
         i.currentGear = 0;
         i.speed = 59;
       }),
       1080 + 900, false},
      {"reverse at its limit", with([](MotorInput& i) {
         i.currentGear = 0;
         i.speed = 60;
       }),
       0, true},
  };
  for (const Case& c : cases) {
    MotorCommand out = MotorTorque(c.in);
    EXPECT_FLOAT_EQ(out.motorTorque, c.torque) << c.what;
    EXPECT_EQ(out.limitBrake, c.limitBrake) << c.what;
  }
}

// A step keeps 0.9 of the last torque and adds 1080, so it settles where T = 1080 + 0.9 x T, which
// is 10800. The first result relies on currentMotorTorque starting at 0.
TEST(MotorTorque, BuildsTowardsTenTimesTheStepTorque) {
  MotorInput in;
  in.wheelRPM = 0;
  in.wantedRPM = 5500;
  in.accel = 1;
  in.currentGear = 1;
  in.driveTorque = 1080;
  float first = MotorTorque(in).motorTorque;
  EXPECT_FLOAT_EQ(first, 1080);
  for (int i = 0; i < 300; ++i) {
    in.currentMotorTorque = MotorTorque(in).motorTorque;
  }
  EXPECT_NEAR(in.currentMotorTorque, 10800, 1);
}

struct Boost {
  bool shifting = false, shifmotor = false;
  float powerShift = 100, curTorque = 100, nitro = 0, e1 = 0, e2 = 0;
  BoostState state() {
    return {.shifting = shifting,
            .shifmotor = shifmotor,
            .powerShift = powerShift,
            .curTorque = curTorque,
            .nitroVolume = nitro,
            .emission1 = e1,
            .emission2 = e2};
  }
  // One physics step: the boost block runs in both wheels' passes.
  NitroSound Step(const BoostInput& in, float dt = 0.02f) {
    // The sound request of this first pass is dropped; callers see the second pass's. While
    // boosting, a pass of 0.02 s burns 0.2 of the reserve.
    BoostStep(state(), in, dt);
    return BoostStep(state(), in, dt);
  }
};

TEST(BoostCycle, ArmBurnExhaustRefillRearm) {
  Boost b;
  BoostInput held{true, 3, 80, 120, 150};
  // Boost starts cleared: the first wheel pass only arms it.
  BoostStep(b.state(), held, 0.02f);
  // shifmotor means armed, shifting means burning. The pass above is made directly because Step
  // would run two.
  EXPECT_TRUE(b.shifmotor);
  EXPECT_FALSE(b.shifting);
  EXPECT_FLOAT_EQ(b.curTorque, 120);

  int activeSteps = 0;
  while (b.shifmotor && activeSteps < 1000) {
    EXPECT_EQ(b.Step(held), NitroSound::EnsurePlaying);
    if (b.shifting) ++activeSteps;
    // The step that empties the reserve may already have put the torque back to 120, so 150 is
    // expected while some reserve is left.
    if (b.shifting && b.powerShift > 0) {
      EXPECT_FLOAT_EQ(b.curTorque, 150);
    }
  }
  // A full reserve lasts 5 s (20 per second over both passes); the step that finds it empty
  // disarms the boost.
  EXPECT_NEAR(activeSteps * 0.02f, 5.0f, 0.05f);
  EXPECT_NEAR(b.powerShift, 0, 0.2f);
  EXPECT_FLOAT_EQ(b.curTorque, 120);
  EXPECT_GT(b.e1, 0);  // emitters still fading

  // Still held but disarmed: refills at 10 per second and re-arms above 20.
  float t = 0;
  // The reserve gains 0.2 a step, so 20 takes about 100 steps. The bound on t ends the loop if the
  // boost stays disarmed.
  while (!b.shifmotor && t < 10) {
    b.Step(held);
    t += 0.02f;
  }
  EXPECT_NEAR(t, 2.0f, 0.05f);
  EXPECT_NEAR(b.powerShift, 20, 0.5f);
}

TEST(BoostCycle, ReleasingEarlyLeavesItArmed) {
  Boost b;
  // Armed by hand, so no pass is spent on arming. The 100 passes burn 0.2 each, 20 in total; one
  // pass lost would already miss the 0.01 tolerance.
  b.shifmotor = true;
  BoostInput held{true, 3, 80, 120, 150};
  for (int i = 0; i < 50; ++i) b.Step(held);  // 1 s: 20 used
  EXPECT_NEAR(b.powerShift, 80, 0.01f);
  BoostInput released{false, 3, 80, 120, 150};
  b.Step(released);
  EXPECT_FALSE(b.shifting);
  EXPECT_TRUE(b.shifmotor);
  EXPECT_FLOAT_EQ(b.curTorque, 120);
}

TEST(BoostCycle, NothingAtLowSpeedOrInFirst) {
  for (BoostInput in : {BoostInput{true, 3, 20, 120, 150}, BoostInput{true, 1, 80, 120, 150}}) {
    Boost b;
    b.shifmotor = true;
    b.powerShift = 50;
    b.Step(in);
    EXPECT_FALSE(b.shifting);
    EXPECT_FLOAT_EQ(b.curTorque, 120);
    EXPECT_FLOAT_EQ(b.powerShift, 50.2f);  // refills 10 per second
  }
}

TEST(BoostCycle, NitroStopsOnceSilent) {
  Boost b;
  b.nitro = 0.1f;
  BoostInput off{false, 3, 80, 120, 150};
  // The fade applies in both passes, 0.04 each, which takes 0.1 to 0.02. In the next step the
  // first pass uses that up and the second asks for Stop.
  EXPECT_EQ(b.Step(off), NitroSound::Keep);  // fades 2 per second: 0.02 left
  EXPECT_EQ(b.Step(off), NitroSound::Stop);
  EXPECT_FLOAT_EQ(b.nitro, 0);
}

struct Sound {
  float pitch = 0, pitchDelay = 0, hold = 0, idle = 0, low = 0, high = 0, lowPitch = 1,
        highPitch = 1;
  EngineSound state() {
    return {.Pitch = pitch,
            .PitchDelay = pitchDelay,
            .shiftTime = hold,
            .idleVolume = idle,
            .lowVolume = low,
            .highVolume = high,
            .lowPitch = lowPitch,
            .highPitch = highPitch};
  }
};

TEST(EngineSoundMix, IdleInReverseOrAtLowRPM) {
  for (auto [rpm, gear] : {std::pair{20.0f, 2}, std::pair{3000.0f, 0}}) {
    Sound s;
    // Starts away from the default of 1, so that a write to either pitch would show.
    s.lowPitch = s.highPitch = 1.7f;
    for (int i = 0; i < 200; ++i) EngineSoundStep(s.state(), rpm, 700, 4000, gear, 1);
    EXPECT_NEAR(s.idle, 1, 1e-3f);
    EXPECT_NEAR(s.low, 0.5f, 1e-3f);
    EXPECT_NEAR(s.high, 0, 1e-3f);
    EXPECT_FLOAT_EQ(s.lowPitch, 1.7f);  // pitches keep their values when idling
    EXPECT_FLOAT_EQ(s.pitchDelay, 0);
  }
}

TEST(EngineSoundMix, RevvingCoastingAndGearHold) {
  Sound s;
  // Revving up: pitch 1.2 + (2350 - 700) / 3300 = 1.7, high layer in.
  for (int i = 0; i < 100; ++i) EngineSoundStep(s.state(), 2350, 700, 4000, 2, 1);
  EXPECT_FLOAT_EQ(s.pitch, 1.7f);
  EXPECT_FLOAT_EQ(s.highPitch, 1.7f);
  EXPECT_NEAR(s.high, 1, 1e-3f);
  EXPECT_NEAR(s.low, 0, 1e-3f);
  EXPECT_NEAR(s.idle, 0.1f, 1e-3f);
  // Coasting at a steady pitch: the low layer takes over.
  for (int i = 0; i < 100; ++i) EngineSoundStep(s.state(), 2350, 700, 4000, 2, 0);
  EXPECT_NEAR(s.low, 1, 1e-3f);
  EXPECT_NEAR(s.high, 0, 1e-3f);
  // After a gear change the low layer holds until shiftTime has run down (0.1 per step).
  s.hold = 1;
  EngineSoundStep(s.state(), 2400, 700, 4000, 3, 1);
  EXPECT_NEAR(s.low, 1, 1e-3f);
  for (int i = 0; i < 9; ++i) EngineSoundStep(s.state(), 2400, 700, 4000, 3, 1);
  EXPECT_FLOAT_EQ(s.hold, 0);
  EXPECT_LT(s.low, 0.9f);
}

}  // namespace
}  // namespace bike

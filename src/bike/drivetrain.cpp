/*
 * Turns throttle, speed and gear into engine speed, motor torque, boost and sound levels. The
 * functions keep no state: lasting values arrive as arguments or through the reference members of
 * the state structs, which are written in place. EngineSpeed blends in the wheel sample, its rpm
 * selects the efficiency in DriveTorque, and MotorTorque turns that torque into a command. Boost
 * scales with dt, but the engine speed and sound smoothing use fixed fractions per call, so their
 * timing depends on the step rate.
 */
#include "bike/drivetrain.h"

#include <cmath>

#include "platform/core/math.h"

namespace bike {

using mb::math::Lerp;
using mb::math::MoveTowards;

namespace {
constexpr float kUpShiftHoldSeconds = 1.0f;
constexpr float kDownShiftHoldSeconds = 0.1f;
constexpr float kWantedRPMTarget = 5500;  // per unit of throttle
constexpr float kBoostReserveMax = 100;
constexpr float kBoostRearmReserve = 20;
constexpr float kBoostMinSpeed = 20;
constexpr float kBoostDrainPerSecond = 10;  // per wheel pass: 20 per second in all
constexpr float kBoostRefillPerSecond = 5;  // per wheel pass: 10 per second in all
constexpr float kBoostEmission = 50;        // particles per second at full boost
constexpr float kNitroFadeOutPerSecond = 2;
}  // namespace

// The struct is passed by value but holds references, so the caller's fields change. A refused
// request leaves all of them untouched, timers included.
bool ShiftUp(GearState g, bool automaticGear, int gearCount, float now) {
  if (now < g.shiftDelay) return false;
  if (g.currentGear >= gearCount - 1) return false;
  // In a manual gearbox reverse and neutral share index 0 and differ by NeutralGear, so going from
  // reverse to first takes two accepted requests.
  if (!automaticGear && g.currentGear == 0) {
    if (g.NeutralGear) {
      g.NeutralGear = false;  // neutral -> first
      g.currentGear = 1;
    } else {
      g.NeutralGear = true;  // reverse -> neutral
    }
  } else {
    g.currentGear += 1;
  }
  g.shiftTime = 1;
  g.shiftDelay = now + kUpShiftHoldSeconds;
  return true;
}

bool ShiftDown(GearState g, bool automaticGear, float now) {
  if (now < g.shiftDelay) return false;
  if (g.currentGear <= 0 && !g.NeutralGear) return false;
  if (automaticGear) {
    g.currentGear -= 1;
  } else if (g.currentGear == 0) {
    g.NeutralGear = false;  // neutral -> reverse
  } else if (g.currentGear == 1) {
    g.NeutralGear = true;  // first -> neutral
    g.currentGear = 0;
  } else {
    g.currentGear -= 1;
  }
  g.shiftTime = 2;
  g.shiftDelay = now + kDownShiftHoldSeconds;
  return true;
}

GearChange AutomaticGearChange(int currentGear, float accel, float speed, float motorRPM,
                               bool brake, float shiftUpRPM, float shiftDownRPM) {
  if (currentGear == 1 && accel < 0) return speed < 1 ? GearChange::Down : GearChange::None;  // A
  // Returning here keeps rule C from shifting up out of reverse when the bike rolls at speed 20
  // with high revs and forward input.
  if (currentGear == 0 && accel > 0) return speed < 5 ? GearChange::Up : GearChange::None;    // B
  if (motorRPM > shiftUpRPM && accel > 0 && speed > 10 && !brake) return GearChange::Up;      // C
  // There is no throttle test, so gears also drop while coasting; starting from 2, the lowest
  // result is first gear.
  if (motorRPM < shiftDownRPM && currentGear >= 2) return GearChange::Down;                   // D
  return GearChange::None;
}

float ReverseState(bool& Backward, int currentGear, float speed, float reverseRatio, float accel) {
  // Backward latches near standstill and holds while gear 0 gains speed; another gear clears it,
  // even in this same call. With a ratio of -10 the inversion applies below speed 100.
  if (speed < 1) Backward = true;
  if (currentGear != 0) {
    Backward = false;
  } else if (Backward && speed < reverseRatio * -10) {
    accel = -accel;
  }
  return accel;
}

float WantedRPM(float wantedRPM, float accel) {
  // Each call covers a tenth of the gap: full throttle from 0 gives 550, then 1045. Negative
  // throttle gives a negative value, so MotorTorque compares magnitudes.
  return kWantedRPMTarget * accel * 0.1f + wantedRPM * 0.9f;
}

float DriveSample(bool neutralGear, bool brake, int currentGear, float accel, float idleRPM,
                  float wheelRPM) {
  // In neutral the throttle sets the revs instead of the wheel: idle 700 at full throttle samples
  // 1400.
  if (neutralGear) return 2 * idleRPM * accel;
  if (brake && currentGear <= 1) return accel * idleRPM;
  return wheelRPM;
}

float EngineSpeed(float motorRPM, float sample, float gearRatio) {
  // The magnitude keeps revs positive with reverse's negative ratio. From 3000 rpm, a sample of
  // 400 at ratio 9 gives 2850 + 180 = 3030.
  float rpm = 0.95f * motorRPM + 0.05f * std::fabs(sample * gearRatio);
  // The limiter drops the engine back by 300 rather than holding it at the top.
  if (rpm > kLimiterRPM) rpm = kLimiterDropRPM;
  return rpm;
}

int EfficiencyIndex(float motorRPM, float tableStep, int tableLength) {
  if (tableLength <= 0) return 0;
  float q = tableStep != 0 ? motorRPM / tableStep : 0;
  // Clamp before converting: huge or non-finite speeds must not overflow the integer.
  if (!(q < float(tableLength))) return tableLength - 1;
  int k = int(q);  // truncated towards zero
  if (k >= tableLength) k = tableLength - 1;
  if (k <= 0) k = 0;
  return k;
}

float DriveTorque(float curTorque, float gearRatio, const std::vector<float>& table,
                  float tableStep, float motorRPM) {
  if (table.empty()) return 0;
  int k = EfficiencyIndex(motorRPM, tableStep, int(table.size()));
  // With the default table, 2000 rpm at step 250 picks entry 8, efficiency 1.0, so base 120 in
  // ratio 9 gives 1080.
  return curTorque * gearRatio * table[size_t(k)];
}

MotorCommand MotorTorque(const MotorInput& in) {
  MotorCommand out;
  // A wheel already turning faster than the throttle's ceiling gets zero torque and no limit
  // brake, whatever the bike's speed.
  if (std::fabs(in.wheelRPM) > std::fabs(in.wantedRPM)) return out;
  if (in.brake || in.accel == 0 || in.neutralGear) return out;
  bool underLimit = (in.speed < in.limitForwardSpeed && in.currentGear > 0) ||
                    (in.speed < in.limitBackwardSpeed && in.currentGear == 0);
  if (underLimit) {
    // Builds up towards ten times the step's torque.
    out.motorTorque = in.driveTorque + 0.9f * in.currentMotorTorque;
  } else {
    out.limitBrake = true;
  }
  return out;
}

NitroSound BoostStep(BoostState b, const BoostInput& in, float dt) {
  bool active = in.shift && in.currentGear >= 2 && in.speed > kBoostMinSpeed && b.shifmotor;
  if (active) {
    b.shifting = true;
    // Disarms on the pass after the reserve ran out. Boost then stays off until the reserve
    // refills past 20, which prevents flickering around zero while shift is held.
    if (b.powerShift == 0) b.shifmotor = false;
    b.powerShift = MoveTowards(b.powerShift, 0, kBoostDrainPerSecond * dt);
    b.nitroVolume = Lerp(b.nitroVolume, 1, 10 * dt);
    b.curTorque = b.powerShift > 0 ? in.shiftPower : in.bikePower;
    float target = b.powerShift > 0 ? kBoostEmission : 0;
    b.emission1 = Lerp(b.emission1, target, 10 * dt);
    b.emission2 = Lerp(b.emission2, target, 10 * dt);
    return NitroSound::EnsurePlaying;
  }
  b.shifting = false;
  if (b.powerShift > kBoostRearmReserve) b.shifmotor = true;
  b.nitroVolume = MoveTowards(b.nitroVolume, 0, kNitroFadeOutPerSecond * dt);
  b.powerShift = MoveTowards(b.powerShift, kBoostReserveMax, kBoostRefillPerSecond * dt);
  b.curTorque = in.bikePower;
  b.emission1 = Lerp(b.emission1, 0, 10 * dt);
  b.emission2 = Lerp(b.emission2, 0, 10 * dt);
  // The exact comparison can succeed because MoveTowards lands on its target, where a Lerp would
  // only approach it.
  return b.nitroVolume == 0 ? NitroSound::Stop : NitroSound::Keep;
}

void EngineSoundStep(EngineSound s, float motorRPM, float idleRPM, float shiftUpRPM,
                     int currentGear, float accel) {
  float span = shiftUpRPM - idleRPM;
  // Gives 1.2 at idle and 2.2 at the up-shift speed. With 700 and 4000 the lower clamp is reached
  // at about 40 rpm.
  float raw = 1.2f + (span != 0 ? (motorRPM - idleRPM) / span : 0);
  s.Pitch = mb::math::Clamp(raw, 1, 10);
  // Drops by 0.1 per call, so the hold lasts about 10 calls after an up-shift and 20 after a
  // down-shift.
  s.shiftTime = MoveTowards(s.shiftTime, 0, 0.1f);
  if (s.Pitch == 1 || currentGear == 0) {
    // Idle: pitches and PitchDelay keep their values.
    s.idleVolume = Lerp(s.idleVolume, 1, 0.1f);
    s.lowVolume = Lerp(s.lowVolume, 0.5f, 0.1f);
    s.highVolume = Lerp(s.highVolume, 0, 0.1f);
    return;
  }
  s.idleVolume = Lerp(s.idleVolume, 1.8f - s.Pitch, 0.1f);
  // PitchDelay still holds an earlier call's pitch here, so the first test detects rising revs; it
  // must be updated after this.
  if ((s.Pitch > s.PitchDelay || accel > 0) && s.shiftTime == 0) {
    s.lowVolume = Lerp(s.lowVolume, 0, 0.2f);  // revving up
    s.highVolume = Lerp(s.highVolume, 1, 0.2f);
  } else {
    s.lowVolume = Lerp(s.lowVolume, 1, 0.2f);  // coasting, or holding after a gear change
    s.highVolume = Lerp(s.highVolume, 0, 0.2f);
  }
  s.highPitch = s.Pitch;
  s.lowPitch = s.Pitch;
  s.PitchDelay = s.Pitch;
}

}  // namespace bike

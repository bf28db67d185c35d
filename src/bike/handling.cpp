#include "bike/handling.h"

#include <algorithm>

#include "platform/core/math.h"

namespace bike {

using mb::math::Clamp;
using mb::math::Lerp;
using mb::math::LerpAngle;
using mb::math::MoveTowards;

namespace {
constexpr float kBrakeLightOn = 8;

// Full brake of one wheel: the grip divisor creeps back to 1 (slowly while moving), the wheel
// is held at its last unbraked angle so it looks locked.
void FullBrake(BrakeState s, const BrakeInput& in) {
  s.slip = Lerp(s.slip, 1, in.speed > 1 ? 0.002f : 0.02f);
  s.wantedRPM = 0;
  s.brakeTorque = in.brakePower;
  s.rotation = s.w_rotate;
}
}  // namespace

void IntakeInput(ControlState s, int controlMode, bool activeControl, bool crash,
                 const TouchInput& touch, const KeyboardInput& keys) {
  if (!activeControl) {
    s.steer = 0;
    s.accel = 0;
    s.shift = false;
    s.brake = false;
  } else if (controlMode == kControlTouch) {
    // Forward wins whenever it is not 0; brake and boost keep what the on-screen controls wrote.
    s.accel = touch.accelFwd != 0 ? touch.accelFwd : touch.accelBack;
    s.steer = MoveTowards(s.steer, touch.steerAmount, kTouchSteerStep);
  } else if (controlMode == kControlSimple) {
    s.shift = false;
    s.brake = false;
    s.accel = 0;
    if (crash) {
      s.steer = 0;
      return;
    }
    s.steer = MoveTowards(s.steer, keys.horizontal, kKeyboardSteerStep);
    s.accel = keys.vertical;
    s.brake = keys.jump;
    s.shift = keys.shiftKey;
  }
  // Any other mode leaves the fields as they were.
}

float BrakeLightIntensity(float intensity, float accel, float speed) {
  return Lerp(intensity, (accel < 0 || speed < 1) ? kBrakeLightOn : 0.0f, 0.1f);
}

void BrakeAndGrip(BrakeState s, const BrakeInput& in) {
  if (!in.brake && in.accel >= 0) {
    s.brakeTorque = in.accel == 0 ? kCoastBrakeTorque : 0;
    s.slip = Lerp(s.slip, 1, 0.02f);
    s.w_rotate = s.rotation;
  } else if (in.accel < 0) {
    FullBrake(s, in);
  } else if (in.rearWheel) {
    // Hand brake: the front wheel keeps its brake torque; the rear locks, and with throttle it
    // loses grip towards 1 / slipBrake (a power slide).
    if (in.accel == 0) {
      FullBrake(s, in);
    } else {
      s.slip = Lerp(s.slip, in.slipBrake, in.accel * 0.01f);
      s.wantedRPM = 0;
      s.brakeTorque = in.brakePower;
      s.rotation = s.w_rotate;
    }
  }
}

float SteerAngle(float steer, float maxSteer, float speed, float maxSteerAngle) {
  // clamp(speed / maxSteerAngle, 1, maxSteerAngle); a lock below 1 would divide by less than 1.
  float hi = std::max(1.0f, maxSteerAngle);
  float divisor = maxSteerAngle != 0 ? Clamp(speed / maxSteerAngle, 1, hi) : 1.0f;
  return steer * maxSteer / divisor;
}

float SmoothSteer(float steer2, float steer, float maxSteerAngle, float dt) {
  return LerpAngle(steer2, -steer * maxSteerAngle, dt * 10);
}

float SmoothLean(float MotorRotation, float steer2, float maxTurn, float speed, float dt) {
  return LerpAngle(MotorRotation, steer2 * maxTurn * Clamp(speed / 100, 0, 1), dt * 5);
}

float FlipRotate(float rollDegrees) { return (rollDegrees > 90 && rollDegrees < 270) ? 180 : 0; }

float WheelieStep(float Wheelie, bool shifting, float speed, float speedWheelie, float maxWheelie,
                  float dt) {
  // The clamp comes before the rise, so for one frame the value may pass maxWheelie.
  Wheelie = Clamp(Wheelie, 0, maxWheelie);
  if (shifting) {
    // Boost needs speed above 20, so the divisor is never near 0 while shifting.
    Wheelie += speedWheelie * dt / (std::max(speed, 1.0f) / 50);
  } else {
    Wheelie = MoveTowards(Wheelie, 0, speedWheelie * 2 * dt * 1.3f);
  }
  return Wheelie;
}

}  // namespace bike

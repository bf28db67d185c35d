// Handling rules of the bike: input intake, brake lights, braking and rear grip, the speed-
// dependent steering lock, the smoothed steering and lean, flip detection and the wheelie.
// Plain functions over plain values; BikeControl applies their results to its wheel colliders,
// lights and body nodes.
//
// Angles are degrees; `speed` is the HUD unit (metres per second x 2.7); steering steps are per
// physics step (0.07 touch, 0.1 keyboard), not per second.
#pragma once

namespace bike {

// Where a step's input comes from; mirrors ControlMode (simple = 1, touch = 2).
inline constexpr int kControlSimple = 1;
inline constexpr int kControlTouch = 2;

// The control fields the input intake writes.
struct ControlState {
  float& steer;  // -1 (left) ... +1 (right), smoothed
  float& accel;  // +1 full throttle ... -1 full brake or reverse
  bool& brake;   // hand brake
  bool& shift;   // boost button
};

// What the keyboard and gamepad give in simple mode.
struct KeyboardInput {
  float horizontal = 0;   // named axis "Horizontal"
  float vertical = 0;     // named axis "Vertical"
  bool jump = false;      // button "Jump" held: hand brake
  bool shiftKey = false;  // either shift key held: boost
};

// What the on-screen controls wrote (touch mode).
struct TouchInput {
  float accelFwd = 0;     // 0 ... 1
  float accelBack = 0;    // -1 ... 0
  float steerAmount = 0;  // -1 ... +1
};

inline constexpr float kTouchSteerStep = 0.07f;    // per physics step
inline constexpr float kKeyboardSteerStep = 0.1f;  // per physics step

// Input intake of one physics step. `keys` is read only in simple mode.
void IntakeInput(ControlState s, int controlMode, bool activeControl, bool crash,
                 const TouchInput& touch, const KeyboardInput& keys);

// Brake-light intensity after one step: towards 8 while braking or standing, else towards 0.
float BrakeLightIntensity(float intensity, float accel, float speed);

// Braking and grip of one wheel's pass. Returns what to do with the wheel; `slip`, `wantedRPM`
// and `w_rotate` are BikeControl's fields and `rotation` the wheel's spin angle.
struct BrakeState {
  float& slip;  // rear grip divisor
  float& wantedRPM;
  float& w_rotate;     // spin angle recorded in the last unbraked pass, degrees
  float& rotation;     // this wheel's spin angle, degrees
  float& brakeTorque;  // this wheel collider's brake torque, N·m
};
struct BrakeInput {
  bool rearWheel = false;
  bool brake = false;
  float accel = 0;
  float speed = 0;
  float brakePower = 8000;  // N·m
  float slipBrake = 3;
};
inline constexpr float kCoastBrakeTorque = 3000;  // N·m with no throttle
void BrakeAndGrip(BrakeState s, const BrakeInput& in);

// Front-wheel steering angle (degrees) for a wheel whose largest angle is `maxSteer`: full lock
// up to speed = maxSteerAngle, then falling as 1 / speed down to a floor at maxSteerAngle^2.
float SteerAngle(float steer, float maxSteer, float speed, float maxSteerAngle);

// Frame smoothing: `steer2` towards -steer x maxSteerAngle, then the lean `MotorRotation`
// towards steer2 x maxTurn x clamp(speed / 100, 0, 1). `dt` is the frame time.
float SmoothSteer(float steer2, float steer, float maxSteerAngle, float dt);
float SmoothLean(float MotorRotation, float steer2, float maxTurn, float speed, float dt);

// 180 when the roll (0 ... 360) lies strictly between 90 and 270, else 0.
float FlipRotate(float rollDegrees);

// Wheelie angle after one frame: clamped to 0 ... maxWheelie, then rising at
// speedWheelie x 50 / speed degrees per second while boosting, else falling at
// speedWheelie x 2.6 degrees per second.
float WheelieStep(float Wheelie, bool shifting, float speed, float speedWheelie, float maxWheelie,
                  float dt);

}  // namespace bike

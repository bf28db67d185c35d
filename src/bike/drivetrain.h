// Drivetrain rules of the bike: gearbox, automatic gear choice, reverse state, engine speed,
// drive torque through the efficiency table, the rear-wheel motor command, the boost reserve and
// the engine sound mix. Plain functions over plain values so that every rule can be checked
// without a physics world; BikeControl wires them to its wheel colliders and sources.
//
// Units: engine and wheel speeds in revolutions per minute, torques in newton-metres, `speed` in
// the bike's HUD unit (metres per second x 2.7), times in seconds, `dt` = physics step length.
#pragma once

#include <vector>

namespace bike {

// Fields of BikeControl the gearbox changes.
struct GearState {
  int& currentGear;   // index into gears; 0 is reverse (or neutral with NeutralGear)
  bool& NeutralGear;  // manual gearbox in neutral
  float& shiftDelay;  // time since level load before which a change is refused
  float& shiftTime;   // gear-change sound hold: 1 after an up-shift, 2 after a down-shift
};

// Gear requests. Each returns true when the change was accepted (the caller then plays the
// gear-change sound). An up-shift blocks further requests for 1 s, a down-shift for 0.1 s.
bool ShiftUp(GearState g, bool automaticGear, int gearCount, float now);
bool ShiftDown(GearState g, bool automaticGear, float now);

enum class GearChange { None, Up, Down };

// Automatic gearbox rules A-D, first that applies decides (A and B end the choice even when
// their speed test fails). `accel` is the input before the reverse inversion.
GearChange AutomaticGearChange(int currentGear, float accel, float speed, float motorRPM,
                               bool brake, float shiftUpRPM, float shiftDownRPM);

// Reverse state: sets or clears `Backward` and returns the throttle, negated while reversing
// below `reverseRatio` x -10 (so backward input drives the negative ratio and forward input
// brakes).
float ReverseState(bool& Backward, int currentGear, float speed, float reverseRatio, float accel);

// Wheel-speed ceiling from the throttle: settles at 5500 x accel.
float WantedRPM(float wantedRPM, float accel);

// One driven wheel's contribution to the engine-speed sample.
float DriveSample(bool neutralGear, bool brake, int currentGear, float accel, float idleRPM,
                  float wheelRPM);

// Engine speed after one step from the averaged sample, with the limiter (above 5500 it drops
// back to 5200).
float EngineSpeed(float motorRPM, float sample, float gearRatio);

inline constexpr float kLimiterRPM = 5500;
inline constexpr float kLimiterDropRPM = 5200;

// Index into the efficiency table for an engine speed, clamped to the table.
int EfficiencyIndex(float motorRPM, float tableStep, int tableLength);

// Drive torque of the step: torque base x gear ratio x efficiency (negative in reverse).
float DriveTorque(float curTorque, float gearRatio, const std::vector<float>& table,
                  float tableStep, float motorRPM);

// The rear wheel's motor command for one step.
struct MotorCommand {
  float motorTorque = 0;    // N·m
  bool limitBrake = false;  // over the gear's speed limit: brake torque 2000 instead
};
inline constexpr float kOverLimitBrakeTorque = 2000;

struct MotorInput {
  float wheelRPM = 0;  // the driven collider's signed rpm
  float wantedRPM = 0;
  bool brake = false;
  float accel = 0;
  bool neutralGear = false;
  float speed = 0;
  int currentGear = 0;
  float limitForwardSpeed = 220;
  float limitBackwardSpeed = 60;
  float driveTorque = 0;         // T of the step
  float currentMotorTorque = 0;  // the collider's motor torque from the last step
};
MotorCommand MotorTorque(const MotorInput& in);

// Boost reserve and torque base. Runs once per wheel pass (twice a step).
struct BoostState {
  bool& shifting;      // boost active this step
  bool& shifmotor;     // boost armed
  float& powerShift;   // reserve 0 ... 100
  float& curTorque;    // torque base of the step
  float& nitroVolume;  // boost loop volume 0 ... 1
  float& emission1;    // boost emitter rates, particles per second
  float& emission2;
};
struct BoostInput {
  bool shift = false;
  int currentGear = 0;
  float speed = 0;
  float bikePower = 120;
  float shiftPower = 150;
};
enum class NitroSound { Keep, EnsurePlaying, Stop };
NitroSound BoostStep(BoostState b, const BoostInput& in, float dt);

// Engine sound layers: volumes of the idle, low and high loops and the pitch of the low and high
// loops. Runs once a step, last.
struct EngineSound {
  float& Pitch;
  float& PitchDelay;
  float& shiftTime;
  float& idleVolume;
  float& lowVolume;
  float& highVolume;
  float& lowPitch;
  float& highPitch;
};
void EngineSoundStep(EngineSound s, float motorRPM, float idleRPM, float shiftUpRPM,
                     int currentGear, float accel);

}  // namespace bike

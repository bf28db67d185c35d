// BikeControl: turns a bike model into a drivable two-wheeled vehicle on the engine's rigid body
// and two wheel colliders it builds for itself at creation.
//
// Control contract: other components drive the bike only by writing accelFwd, accelBack,
// steerAmount, brake, shift (touch controls, camera handlers), crash (the rider) and
// activeControl (the bike switch); the next physics step reads them. Camera, HUD and rider read
// speed, currentGear, NeutralGear, motorRPM, powerShift, Backward, steer, crash and grounded.
//
// The rigid body never rolls: its roll is frozen and corrected every frame; the visible lean
// and wheelie are rotations of bikeSetting.MainBody. `speed` is the body's velocity in metres
// per second x 2.7, the unit of every bike speed threshold.
//
// Frame (Update): manual gear keys; steering and lean smoothing; handlebar; roll keeping, flip,
// wheelie and body lean (or the crash pose). Physics step (FixedUpdate): see FixedUpdate's phase
// list in bike_control.cpp.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {
class AudioSource;
class Light;
class ParticleSystem;
class RigidBody;
class WheelCollider;
}  // namespace mb

// Where a step's input comes from. Stored as an integer; there is no value 0.
enum class ControlMode : int32_t {
  simple = 1,  // named input axes, button and keys
  touch = 2,   // accelFwd, accelBack, steerAmount written by the on-screen controls
};

// In files: "simple", "touch", 1 or 2.
template <>
struct mb::FieldCodec<ControlMode> {
  static void Read(const Json& j, ControlMode& out, ReadContext& ctx);
  static Json Write(const ControlMode& v);
};

struct ConnectWheel {
  mb::Ref<mb::Transform> wheelFront;  // visual wheel nodes that spin
  mb::Ref<mb::Transform> wheelBack;
  mb::Ref<mb::Transform> AxleFront;  // nodes that carry the wheels, moved by the suspension
  mb::Ref<mb::Transform> AxleBack;
  static void Reflect(mb::Reflector& r);
};

struct WheelSetting {
  float Radius = 0.3f;    // metres
  float Weight = 1000;    // kg, mass of each wheel collider
  float Distance = 0.2f;  // suspension travel, metres
  // Share of the brake torques (3000 coasting, brakePower braking) the wheels' brakes apply:
  // the rules' torques are kept, and a bike whose wheels they would lock at once brakes less.
  float BrakeScale = 1;
  static void Reflect(mb::Reflector& r);
};

struct BikeWheels {
  ConnectWheel wheels;
  WheelSetting setting;
  static void Reflect(mb::Reflector& r);
};

struct BikeLights {
  std::vector<mb::Ref<mb::Light>> brakeLights;  // intensity follows braking
  static void Reflect(mb::Reflector& r);
};

struct BikeSounds {
  mb::Ref<mb::AudioSource> IdleEngine;  // engine layers
  mb::Ref<mb::AudioSource> LowEngine;
  mb::Ref<mb::AudioSource> HighEngine;
  mb::Ref<mb::AudioSource> lowCrash;    // played on every collision
  mb::Ref<mb::AudioSource> nitro;       // boost loop
  mb::Ref<mb::AudioSource> switchGear;  // played on every accepted gear change
  static void Reflect(mb::Reflector& r);
};

struct BikeParticles {
  // Template with a particle emitter, cloned once per wheel for dust, smoke and surface sounds.
  mb::Ref<mb::GameObject> brakeParticlePrefab;
  mb::Ref<mb::ParticleSystem> shiftParticle1;  // boost emitters
  mb::Ref<mb::ParticleSystem> shiftParticle2;
  static void Reflect(mb::Reflector& r);
};

// One ground surface kind, matched by the scene tag of the collider a wheel touches.
struct HitGround {
  std::string tag = "street";
  bool grounded = false;             // throws dust and plays its rolling sound (loose ground)
  mb::AudioClipPtr brakeSound;       // skid sound on this surface
  mb::AudioClipPtr groundSound;      // rolling sound on this surface
  mb::Color brakeColor{0, 0, 0, 0};  // start colour of the wheel's particles here
  static void Reflect(mb::Reflector& r);
};

struct BikeSetting {
  bool showNormalGizmos = false;  // draw the outline in the debug view
  std::vector<HitGround> hitGround;
  mb::Ref<mb::Transform> bikerMan;                       // rider root (camera, rider)
  std::vector<mb::Ref<mb::Transform>> cameraSwitchView;  // fixed camera viewpoints
  mb::Ref<mb::Transform> MainBody;                       // visual body: lean and wheelie
  mb::Ref<mb::Transform> bikeSteer;      // handlebar and fork, turned with the front wheel
  float maxWheelie = 40;                 // degrees
  float speedWheelie = 30;               // degrees per second of rise at speed 50 while boosting
  float slipBrake = 3;                   // rear grip divisor reached when braking under throttle
  float springs = 35000;                 // N/m
  float dampers = 4000;                  // N·s/m
  float bikePower = 120;                 // torque base without boost
  float shiftPower = 150;                // torque base while boosting
  float brakePower = 8000;               // N·m
  mb::Vector3 shiftCentre{0, -0.6f, 0};  // centre of mass, bike frame, while riding
  float maxSteerAngle = 30;              // degrees; also the speed divisor of steering
  float maxTurn = 1.5f;                  // lean factor at speed 100 and above
  float shiftDownRPM = 1500;
  float shiftUpRPM = 4000;
  float idleRPM = 700;
  float stiffness = 1.0f;  // tyre friction stiffness, both directions
  bool automaticGear = true;
  std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};  // entry 0 is reverse
  float LimitBackwardSpeed = 60;                       // no drive at or above this speed in gear 0
  float LimitForwardSpeed = 220;  // no drive at or above this speed in forward gears
  static void Reflect(mb::Reflector& r);
};

// Runtime record of one wheel, built at creation.
struct WheelComponent {
  mb::Ref<mb::Transform> wheel;  // visual wheel node (spins)
  mb::Ref<mb::Transform> axle;   // axle node (moves with the suspension)
  mb::Ref<mb::WheelCollider> collider;
  mb::Vector3 startPos{0};  // axle's local rest position
  float rotation = 0;       // spin angle, degrees 0 ... 360
  float maxSteer = 0;       // degrees: maxSteerAngle front, 0 rear
  bool drive = false;       // rear wheel
  float pos_y = 0;          // collider node's local height at creation
};

class BikeControl : public mb::Component {
  MB_COMPONENT(BikeControl)
 public:
  static void Reflect(mb::Reflector& r);

  // Editor data and the control contract, in declaration order.
  ControlMode controlMode = ControlMode::simple;
  bool activeControl = false;
  BikeWheels bikeWheels;
  BikeLights bikeLights;
  BikeSounds bikeSounds;
  BikeParticles bikeParticles;

 private:
  std::array<mb::Ref<mb::GameObject>, 4> Particle;  // ground-effect object per wheel

 public:
  BikeSetting bikeSetting;

 private:
  mb::Quaternion SteerRotation{1, 0, 0, 0};

 public:
  bool grounded = true;  // the rear wheel's contact after the step

 private:
  float MotorRotation = 0;  // smoothed lean, degrees

 public:
  bool crash = false;
  float steer = 0;
  bool brake = false;

 private:
  float slip = 0;

 public:
  bool Backward = false;
  float steer2 = 0;  // smoothed steering angle, degrees

 private:
  float accel = 0;
  bool shifmotor = false;

 public:
  float curTorque = 100;
  float powerShift = 100;
  bool shift = false;

 private:
  float flipRotate = 0;

 public:
  float speed = 0;

 private:
  std::vector<float> efficiencyTable{0.6f,  0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f,  1.0f,
                                     1.0f,  0.95f, 0.8f, 0.7f,  0.6f, 0.5f,  0.45f, 0.4f,
                                     0.36f, 0.33f, 0.3f, 0.2f,  0.1f, 0.05f};
  float efficiencyTableStep = 250;  // rpm per table entry
  float shiftDelay = 0;
  float Pitch = 0;
  float PitchDelay = 0;
  float shiftTime = 0;

 public:
  int currentGear = 0;
  bool NeutralGear = true;
  float motorRPM = 0;

 private:
  float wantedRPM = 0;
  float w_rotate = 0;
  mb::Ref<mb::RigidBody> myRigidbody;
  bool shifting = false;
  float Wheelie = 0;
  mb::Quaternion deltaRotation1{1, 0, 0, 0};
  mb::Quaternion deltaRotation2{1, 0, 0, 0};

 public:
  float accelFwd = 0;     // 0 ... 1
  float accelBack = 0;    // -1 ... 0
  float steerAmount = 0;  // -1 ... +1

 private:
  std::array<WheelComponent, 2> wheels;  // [0] front, [1] rear

 public:
  // Builds the collider object and record of one wheel.
  WheelComponent SetWheelComponent(mb::Transform* wheel, mb::Transform* axle, bool drive,
                                   float maxSteer);
  void ShiftUp();
  void ShiftDown();

  // Read-outs for the headless outcome line, tests and the HUD.
  float wheelieAngle() const { return Wheelie; }
  bool boosting() const { return shifting; }
  float throttle() const { return accel; }
  float rearGripDivisor() const { return slip; }
  const WheelComponent& wheel(int i) const { return wheels[size_t(i)]; }
  mb::GameObject* groundEffect(int i) const { return Particle[size_t(i)].get(); }

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnCollisionEnter(const mb::Collision& collision) override;

 private:
  void WheelPass(int index, float& driveSum, int& driveCount);
  void WheelContact(int index, float dt);
  void GroundEffects(int index, const mb::Collider* touched, float sidewaysSlip, float dt);
  void DrawOutline();
};

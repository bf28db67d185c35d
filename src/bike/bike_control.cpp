#include "bike/bike_control.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "bike/drivetrain.h"
#include "bike/handling.h"
#include "bike/wheel_contact.h"
#include "bike/wheel_skidmarks.h"
#include "platform/audio/audio_source.h"
#include "platform/core/debug_draw.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/loop/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/scene/game_object.h"

using namespace mb;

namespace {

// A bike at 10 m/s reads 27. The gear, torque, steering and surface rules get speed in this unit
// too, so a change here shifts their thresholds and not just the display. It comes from the length
// of the velocity, so falling counts and it is never negative.
constexpr float kSpeedFactor = 2.7f;  // HUD speed per metre per second
// The collider objects carry the wheel's name plus this suffix (nothing looks them up by it).
constexpr const char* kColliderSuffix = " Collider";
// Forward and sideways friction curve shapes given to both wheels (slips and asymptote values;
// the extremum values stay as the collider has them).
constexpr float kForwardExtremumSlip = 0.4f, kForwardAsymptoteSlip = 0.8f,
                kForwardAsymptoteValue = 0.5f;
constexpr float kSidewaysExtremumSlip = 0.2f, kSidewaysAsymptoteSlip = 0.5f,
                kSidewaysAsymptoteValue = 0.75f;
// While both wheels are in the air the bike falls harder and turns more freely.
constexpr float kAirborneDownForce = 10000;  // newtons, per airborne wheel pass
// Replaces shiftCentre only until the next step, when FixedUpdate sets the riding centre again.
const Vector3 kAirborneCentre{0, 0.2f, 0};
constexpr float kAirborneAngularDrag = 1;
// The drag is not reset at the start of a step: the airborne value stays until a wheel pass finds
// ground.
constexpr float kGroundAngularDrag = 10;
// Outline drawn in the debug view.
constexpr Color kOutlineColor{1, 0, 0, 0.5f};
const Vector3 kOutlineBoxCentre{0, 1 / 1.6f, 0};
const Vector3 kOutlineBoxSize{0.5f, 1, 2.5f};
constexpr float kOutlineSphereRadius = 0.2f;
// Roll (degrees) below which the body is left as it is.
constexpr float kRollTolerance = 0.01f;

}  // namespace

// Takes the mode by name or by number. On anything else it reports through ctx and leaves out as
// it was, so a default set beforehand survives.
void FieldCodec<ControlMode>::Read(const Json& j, ControlMode& out, ReadContext& ctx) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "simple") {
      out = ControlMode::simple;
    } else if (s == "touch") {
      out = ControlMode::touch;
    } else {
      ctx.Fail("\"simple\" or \"touch\"");
    }
    return;
  }
  // A fraction such as 1.5 is not an integer and is turned down, and the range is tested before
  // the cast so that no other number becomes a ControlMode.
  if (j.is_number_integer() && (j.get<int>() == 1 || j.get<int>() == 2)) {
    out = ControlMode(j.get<int>());
    return;
  }
  ctx.Fail("\"simple\", \"touch\", 1 or 2");
}

// Writes the name even if the mode was read as a number; Read accepts both forms.
Json FieldCodec<ControlMode>::Write(const ControlMode& v) {
  return v == ControlMode::touch ? "touch" : "simple";
}

// The strings here and in the Reflect functions below are the names under which the fields are
// found, so renaming one cuts off data that still uses the former name.
void ConnectWheel::Reflect(Reflector& r) {
  r.Field("wheelFront", &ConnectWheel::wheelFront);
  r.Field("wheelBack", &ConnectWheel::wheelBack);
  r.Field("AxleFront", &ConnectWheel::AxleFront);
  r.Field("AxleBack", &ConnectWheel::AxleBack);
}

void WheelSetting::Reflect(Reflector& r) {
  r.Field("Radius", &WheelSetting::Radius);
  r.Field("Weight", &WheelSetting::Weight);
  r.Field("Distance", &WheelSetting::Distance);
  r.Field("BrakeScale", &WheelSetting::BrakeScale);
}

void BikeWheels::Reflect(Reflector& r) {
  r.Field("wheels", &BikeWheels::wheels);
  r.Field("setting", &BikeWheels::setting);
}

void BikeLights::Reflect(Reflector& r) { r.Field("brakeLights", &BikeLights::brakeLights); }

void BikeSounds::Reflect(Reflector& r) {
  r.Field("IdleEngine", &BikeSounds::IdleEngine);
  r.Field("LowEngine", &BikeSounds::LowEngine);
  r.Field("HighEngine", &BikeSounds::HighEngine);
  r.Field("lowCrash", &BikeSounds::lowCrash);
  r.Field("nitro", &BikeSounds::nitro);
  r.Field("switchGear", &BikeSounds::switchGear);
}

void BikeParticles::Reflect(Reflector& r) {
  r.Field("brakeParticlePrefab", &BikeParticles::brakeParticlePrefab);
  r.Field("shiftParticle1", &BikeParticles::shiftParticle1);
  r.Field("shiftParticle2", &BikeParticles::shiftParticle2);
}

void HitGround::Reflect(Reflector& r) {
  r.Field("tag", &HitGround::tag);
  r.Field("grounded", &HitGround::grounded);
  r.Field("brakeSound", &HitGround::brakeSound);
  r.Field("groundSound", &HitGround::groundSound);
  r.Field("brakeColor", &HitGround::brakeColor);
}

void BikeSetting::Reflect(Reflector& r) {
  r.Field("showNormalGizmos", &BikeSetting::showNormalGizmos);
  r.Field("hitGround", &BikeSetting::hitGround);
  r.Field("bikerMan", &BikeSetting::bikerMan);
  r.Field("cameraSwitchView", &BikeSetting::cameraSwitchView);
  r.Field("MainBody", &BikeSetting::MainBody);
  r.Field("bikeSteer", &BikeSetting::bikeSteer);
  r.Field("maxWheelie", &BikeSetting::maxWheelie);
  r.Field("speedWheelie", &BikeSetting::speedWheelie);
  r.Field("slipBrake", &BikeSetting::slipBrake);
  r.Field("springs", &BikeSetting::springs);
  r.Field("dampers", &BikeSetting::dampers);
  r.Field("bikePower", &BikeSetting::bikePower);
  r.Field("shiftPower", &BikeSetting::shiftPower);
  r.Field("brakePower", &BikeSetting::brakePower);
  r.Field("shiftCentre", &BikeSetting::shiftCentre);
  r.Field("maxSteerAngle", &BikeSetting::maxSteerAngle);
  r.Field("maxTurn", &BikeSetting::maxTurn);
  r.Field("shiftDownRPM", &BikeSetting::shiftDownRPM);
  r.Field("shiftUpRPM", &BikeSetting::shiftUpRPM);
  r.Field("idleRPM", &BikeSetting::idleRPM);
  r.Field("stiffness", &BikeSetting::stiffness);
  r.Field("automaticGear", &BikeSetting::automaticGear);
  r.Field("gears", &BikeSetting::gears);
  r.Field("LimitBackwardSpeed", &BikeSetting::LimitBackwardSpeed);
  r.Field("LimitForwardSpeed", &BikeSetting::LimitForwardSpeed);
}

void BikeControl::Reflect(Reflector& r) {
  // Editor data and the control contract; private state is runtime only.
  r.Field("controlMode", &BikeControl::controlMode);
  r.Field("activeControl", &BikeControl::activeControl);
  r.Field("bikeWheels", &BikeControl::bikeWheels);
  r.Field("bikeLights", &BikeControl::bikeLights);
  r.Field("bikeSounds", &BikeControl::bikeSounds);
  r.Field("bikeParticles", &BikeControl::bikeParticles);
  r.Field("bikeSetting", &BikeControl::bikeSetting);
  r.Field("grounded", &BikeControl::grounded);
  r.Field("crash", &BikeControl::crash);
  r.Field("steer", &BikeControl::steer);
  r.Field("brake", &BikeControl::brake);
  r.Field("Backward", &BikeControl::Backward);
  r.Field("steer2", &BikeControl::steer2);
  r.Field("curTorque", &BikeControl::curTorque);
  r.Field("powerShift", &BikeControl::powerShift);
  r.Field("shift", &BikeControl::shift);
  r.Field("speed", &BikeControl::speed);
  r.Field("currentGear", &BikeControl::currentGear);
  r.Field("NeutralGear", &BikeControl::NeutralGear);
  r.Field("motorRPM", &BikeControl::motorRPM);
  r.Field("accelFwd", &BikeControl::accelFwd);
  r.Field("accelBack", &BikeControl::accelBack);
  r.Field("steerAmount", &BikeControl::steerAmount);
  r.Method("ShiftUp", &BikeControl::ShiftUp);
  r.Method("ShiftDown", &BikeControl::ShiftDown);
}

// ---------------------------------------------------------------------------------------------
// Rig set-up

WheelComponent BikeControl::SetWheelComponent(Transform* wheel, Transform* axle, bool drive,
                                              float maxSteer) {
  WheelComponent w;
  // The node's name comes from the wheel's, so the two wheel objects need different names; with
  // equal ones the second call would take over the first wheel's node.
  const std::string name = wheel->gameObject().name() + kColliderSuffix;
  // A copy of a bike that had built its rig carries the collider objects already: they are
  // taken over rather than doubled.
  GameObject* node = nullptr;
  WheelCollider* collider = nullptr;
  if (Transform* existing = transform().Find(name)) {
    node = &existing->gameObject();
    collider = node->GetComponent<WheelCollider>();
  }
  if (!node) {
    node = GameObject::Create(name);
    // Hangs on the bike and not on the wheel model, which is spun each step; the collider must not
    // turn with it.
    node->transform().SetParent(&transform(), false);
  }
  node->transform().setPosition(wheel->position());
  node->transform().setEulerAngles(transform().eulerAngles());
  w.wheel = wheel;
  w.axle = axle;
  w.drive = drive;
  w.maxSteer = maxSteer;
  w.collider = collider ? collider : node->AddComponent<WheelCollider>();
  w.pos_y = node->transform().localPosition().y;
  // The axle's rest position, read before the suspension moves it. WheelContact passes its height
  // to the axle rules in each step, so it must not be taken again later.
  w.startPos = axle ? axle->localPosition() : Vector3(0);
  w.rotation = 0;
  return w;
}

void BikeControl::Awake() {
  if (bikeSetting.automaticGear) NeutralGear = false;
  myRigidbody = GetComponent<RigidBody>();
  if (Transform* steerNode = bikeSetting.bikeSteer.get()) {
    SteerRotation = steerNode->localRotation();
  }

  const ConnectWheel& cw = bikeWheels.wheels;
  Transform* front = cw.wheelFront.get();
  Transform* back = cw.wheelBack.get();
  if (!front || !back || !cw.AxleFront || !cw.AxleBack || !myRigidbody) {
    // Every bike template provides these; a bike without them gets no wheel rig.
    Log::Error("BikeControl on '" + gameObject().name() +
               "': needs bikeWheels.wheels (wheelFront, wheelBack, AxleFront, AxleBack) and a "
               "RigidBody on the same object; no wheel rig built");
    return;
  }
  wheels[0] = SetWheelComponent(front, cw.AxleFront.get(), false, bikeSetting.maxSteerAngle);
  wheels[1] = SetWheelComponent(back, cw.AxleBack.get(), true, 0);

  for (WheelComponent& w : wheels) {
    WheelCollider* col = w.collider.get();
    Transform& node = col->transform();
    Vector3 p = node.localPosition();
    node.setLocalPosition({0, p.y, p.z});  // both colliders in the bike's mid-plane

    col->suspensionDistance = bikeWheels.setting.Distance;
    JointSpring spring = col->suspensionSpring;
    spring.spring = bikeSetting.springs;
    spring.damper = bikeSetting.dampers;
    col->suspensionSpring = spring;
    col->radius = bikeWheels.setting.Radius;
    col->mass = bikeWheels.setting.Weight;
    col->brakeTorqueScale = bikeWheels.setting.BrakeScale;
    // The tyres push at the height of the riding centre of mass: drive and brake forces then
    // neither pitch the body nor move load between the wheels. Pushing at the resting wheel's
    // base, below it, a released throttle moved load onto the front, and the bike went on
    // turning by itself after a steering tap.
    const float base = p.y + col->center.y -
                       col->suspensionDistance * (1 - col->suspensionSpring.targetPosition) -
                       col->radius;
    col->forceAppPointDistance = bikeSetting.shiftCentre.y - base;

    WheelFrictionCurve fwd = col->forwardFriction;
    fwd.extremumSlip = kForwardExtremumSlip;
    fwd.asymptoteSlip = kForwardAsymptoteSlip;
    fwd.asymptoteValue = kForwardAsymptoteValue;
    fwd.stiffness = bikeSetting.stiffness;
    col->forwardFriction = fwd;

    WheelFrictionCurve side = col->sidewaysFriction;
    side.extremumSlip = kSidewaysExtremumSlip;
    side.asymptoteSlip = kSidewaysAsymptoteSlip;
    side.asymptoteValue = kSidewaysAsymptoteValue;
    side.stiffness = bikeSetting.stiffness;
    col->sidewaysFriction = side;
  }
}

// ---------------------------------------------------------------------------------------------
// Gearbox

void BikeControl::ShiftUp() {
  float now = Time::timeSinceLevelLoad();
  int count = int(bikeSetting.gears.size());
  // The gearbox rule works on the gear, the neutral flag and the shift times, and may turn the
  // request down; the sound plays only when it reports a shift. Update calls this for the manual
  // key, FixedUpdate for the automatic gearbox.
  if (bike::ShiftUp({currentGear, NeutralGear, shiftDelay, shiftTime}, bikeSetting.automaticGear,
                    count, now)) {
    if (AudioSource* s = bikeSounds.switchGear.get()) s->Play();
  }
}

void BikeControl::ShiftDown() {
  float now = Time::timeSinceLevelLoad();
  if (bike::ShiftDown({currentGear, NeutralGear, shiftDelay, shiftTime}, bikeSetting.automaticGear,
                      now)) {
    if (AudioSource* s = bikeSounds.switchGear.get()) s->Play();
  }
}

// ---------------------------------------------------------------------------------------------
// Frame update

void BikeControl::Update() {
  const float dt = Time::deltaTime();

  // 1. Manual gear keys.
  if (activeControl && !bikeSetting.automaticGear) {
    // Read here and not in FixedUpdate because a key press lasts one frame: a frame may hold two
    // physics steps or none, which would shift twice or miss the press.
    if (Input::GetKeyDown(KeyCode::PageUp)) ShiftUp();
    if (Input::GetKeyDown(KeyCode::PageDown)) ShiftDown();
  }

  // 2. Smoothed steering angle and lean.
  steer2 = bike::SmoothSteer(steer2, steer, bikeSetting.maxSteerAngle, dt);
  // Has to follow the line above, as the lean is worked out from this frame's smoothed steering.
  // The raw steer value is the one from the last physics step.
  MotorRotation = bike::SmoothLean(MotorRotation, steer2, bikeSetting.maxTurn, speed, dt);

  // 3. The handlebar follows the front wheel's steering angle, about its own up axis.
  if (Transform* steerNode = bikeSetting.bikeSteer.get()) {
    float angle = 0;
    if (WheelCollider* front = wheels[0].collider.get()) angle = front->steerAngle;
    // Starts from the rest rotation saved in Awake and not from the present one, so the steering
    // angle does not add up from frame to frame.
    steerNode->setLocalRotation(SteerRotation * math::AngleAxis(angle, math::kUp));
  }

  // 4. Roll keeping, flip, wheelie and body lean; or the crash pose.
  Transform* body = bikeSetting.MainBody.get();
  if (!crash) {
    // The roll of the pose the body takes at the next step, the pose the correction turns: in
    // a frame without a step, a righting or a placement asked earlier is kept, not turned back
    // to the old pose.
    RigidBody* rb = myRigidbody.get();
    float roll = rb ? math::ToEuler(rb->rotation()).z : transform().localEulerAngles().z;
    flipRotate = bike::FlipRotate(roll);
    Wheelie = bike::WheelieStep(Wheelie, shifting, speed, bikeSetting.speedWheelie,
                                bikeSetting.maxWheelie, dt);
    // Poses the visible body only, on top of the rigid body: pitched by the wheelie, and rolled by
    // the lean plus the roll that is still to be corrected.
    deltaRotation1 = math::Euler(-Wheelie, 0, flipRotate - roll + MotorRotation);
    // DeltaAngle brings the difference within half a turn: with flipRotate 0 and a roll of 350,
    // the raw -350 becomes 10 and the bike turns the short way.
    const float correction = math::DeltaAngle(0, flipRotate - roll);
    deltaRotation2 = math::Euler(0, 0, correction);
    // A correction of nothing is skipped: it would only replace a pose that game code has just
    // written to the transform (a placement at the start or a revive) with the body's old one.
    if (rb && std::fabs(correction) > kRollTolerance) {
      rb->MoveRotation(rb->rotation() * deltaRotation2);
    }
    if (body) body->setLocalRotation(deltaRotation1);
  } else {
    if (body) body->setLocalRotation(Quaternion(1, 0, 0, 0));
    // Besides ending the pose, this lets the front wheel count as grounded again, since
    // WheelContact requires a Wheelie of exactly 0.
    Wheelie = 0;
  }
}

void BikeControl::LateUpdate() {
  if (bikeSetting.showNormalGizmos && DebugDraw::Enabled()) DrawOutline();
}

void BikeControl::DrawOutline() {
  // In the bike's own frame (position and rotation, unit scale).
  Vector3 origin = transform().position();
  Quaternion rot = transform().rotation();
  DebugDraw::WireBox(origin + rot * kOutlineBoxCentre, kOutlineBoxSize, rot, kOutlineColor);
  // The sphere marks shiftCentre, the centre of mass in use while riding.
  DebugDraw::WireSphere(origin + rot * bikeSetting.shiftCentre, kOutlineSphereRadius,
                        kOutlineColor);
}

// Sounds at each new contact, whatever was hit and however hard. The crash state is not set from
// here.
void BikeControl::OnCollisionEnter(const Collision&) {
  if (AudioSource* s = bikeSounds.lowCrash.get()) s->Play();
}

// ---------------------------------------------------------------------------------------------
// Physics step

void BikeControl::FixedUpdate() {
  RigidBody* rb = myRigidbody.get();
  if (!rb || !wheels[0].collider || !wheels[1].collider) return;  // no rig (logged at creation)

  // 1. Speed in the HUD unit.
  speed = glm::length(rb->velocity()) * kSpeedFactor;

  // 2. Body constraints and centre of mass: no roll and a low centre while riding.
  if (!crash) {
    // Set in each step because crash can change in between and because WheelContact moves the
    // centre of mass during a flight. With roll frozen, collisions cannot tip the bike over; its
    // roll is changed by MoveRotation, as in Update.
    rb->setConstraints(RigidbodyConstraints::FreezeRotationZ);
    rb->setCenterOfMass(bikeSetting.shiftCentre);
  } else {
    rb->setConstraints(RigidbodyConstraints::None);
    rb->setCenterOfMass(Vector3(0));
  }

  // 3. Input intake.
  bike::KeyboardInput keys;
  // In the other cases keys keeps its initial values, and the UI values accelFwd, accelBack and
  // steerAmount are still passed on. IntakeInput sets steer, accel, brake and shift in place, so
  // the steps below have to come after it.
  if (controlMode == ControlMode::simple && activeControl && !crash) {
    keys.horizontal = Input::GetAxis("Horizontal");
    keys.vertical = Input::GetAxis("Vertical");
    keys.jump = Input::GetButton("Jump");
    keys.shiftKey = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
  }
  bike::IntakeInput({steer, accel, brake, shift}, int(controlMode), activeControl, crash,
                    {accelFwd, accelBack, steerAmount}, keys);

  // 4. Brake lights.
  for (const Ref<Light>& ref : bikeLights.brakeLights) {
    if (Light* light = ref.get()) {
      // The light's present intensity goes back in as input, so the lamp itself holds the state
      // between steps.
      light->intensity = bike::BrakeLightIntensity(light->intensity, accel, speed);
    }
  }

  // 5. Automatic gear change (reads the throttle before the reverse inversion).
  if (bikeSetting.automaticGear) {
    // motorRPM is still the previous step's value, as the engine speed is worked out in step 9. A
    // shift made here already counts for the reverse state and the gear ratio below.
    switch (bike::AutomaticGearChange(currentGear, accel, speed, motorRPM, brake,
                                      bikeSetting.shiftUpRPM, bikeSetting.shiftDownRPM)) {
      case bike::GearChange::Up:
        ShiftUp();
        break;
      case bike::GearChange::Down:
        ShiftDown();
        break;
      case bike::GearChange::None:
        break;
    }
  }

  // 6. Reverse state and throttle inversion.
  const float reverseRatio = bikeSetting.gears.empty() ? 0 : bikeSetting.gears[0];
  // Entry 0 of the gear list serves as the reverse ratio. From here on accel is the returned
  // value: the wheel passes, the torque and the sounds see the throttle after reverse handling,
  // the brake lights and the gear change saw it before.
  accel = bike::ReverseState(Backward, currentGear, speed, reverseRatio, accel);

  // 7. Wheel-speed ceiling.
  wantedRPM = bike::WantedRPM(wantedRPM, accel);

  // 8. Per-wheel pass, front then rear.
  float driveSum = 0;
  // Counts the driven wheels so that step 9 can average their samples. In the rig built by Awake
  // only the rear one is driven, so the count is 1 and the sum is used undivided.
  int driveCount = 0;
  // Front before rear matters: both passes write grounded, so the rear wheel's result is the one
  // left for readers after the step.
  for (int i = 0; i < 2; ++i) WheelPass(i, driveSum, driveCount);

  // 9. Engine speed and drive torque.
  if (driveCount >= 2) driveSum /= float(driveCount);
  // The gear index is held inside the list: with five gears the entries are 0 to 4, and a higher
  // gear would use entry 4. An empty list is handled apart because the clamp needs an upper bound
  // of at least 0.
  const float ratio =
      bikeSetting.gears.empty()
          ? 0
          : bikeSetting
                .gears[size_t(std::clamp(currentGear, 0, int(bikeSetting.gears.size()) - 1))];
  // Needs the finished wheel passes, which supply driveSum and, through the boost, curTorque. The
  // torque after it is then looked up with the new motorRPM.
  motorRPM = bike::EngineSpeed(motorRPM, driveSum, ratio);
  const float torque =
      bike::DriveTorque(curTorque, ratio, efficiencyTable, efficiencyTableStep, motorRPM);

  // 10. Motor torque under the speed limits, and the steering angle.
  for (WheelComponent& w : wheels) {
    WheelCollider* col = w.collider.get();
    if (w.drive) {
      bike::MotorInput in;
      in.wheelRPM = col->rpm();
      in.wantedRPM = wantedRPM;
      in.brake = brake;
      in.accel = accel;
      in.neutralGear = NeutralGear;
      in.speed = speed;
      in.currentGear = currentGear;
      in.limitForwardSpeed = bikeSetting.LimitForwardSpeed;
      in.limitBackwardSpeed = bikeSetting.LimitBackwardSpeed;
      in.driveTorque = torque;
      in.currentMotorTorque = col->motorTorque;
      bike::MotorCommand cmd = bike::MotorTorque(in);
      col->motorTorque = cmd.motorTorque;
      // Over the limit this replaces the brake torque that WheelPass has just set on the same
      // collider, so it has to stay behind the passes. The next pass starts from the value left
      // here.
      if (cmd.limitBrake) col->brakeTorque = bike::kOverLimitBrakeTorque;
    }
    // For the rear wheel w.maxSteer is 0. The front wheel's result is also what Update turns the
    // handlebar by.
    col->steerAngle = bike::SteerAngle(steer, w.maxSteer, speed, bikeSetting.maxSteerAngle);
  }

  // 11. Engine sounds.
  AudioSource* idle = bikeSounds.IdleEngine.get();
  AudioSource* low = bikeSounds.LowEngine.get();
  AudioSource* high = bikeSounds.HighEngine.get();
  // A missing source is represented by volume 0 and pitch 1, so that EngineSoundStep still runs
  // and keeps Pitch, PitchDelay and shiftTime going; the results are written only to sources that
  // exist.
  float idleVol = idle ? idle->volume() : 0, lowVol = low ? low->volume() : 0,
        highVol = high ? high->volume() : 0;
  float lowPitch = low ? low->pitch() : 1, highPitch = high ? high->pitch() : 1;
  bike::EngineSoundStep({.Pitch = Pitch,
                         .PitchDelay = PitchDelay,
                         .shiftTime = shiftTime,
                         .idleVolume = idleVol,
                         .lowVolume = lowVol,
                         .highVolume = highVol,
                         .lowPitch = lowPitch,
                         .highPitch = highPitch},
                        motorRPM, bikeSetting.idleRPM, bikeSetting.shiftUpRPM, currentGear, accel);
  if (idle) idle->setVolume(idleVol);
  if (low) {
    low->setVolume(lowVol);
    low->setPitch(lowPitch);
  }
  if (high) {
    high->setVolume(highVol);
    high->setPitch(highPitch);
  }
}

// Does one wheel's share of the step and adds to driveSum and driveCount, which the caller has to
// start at 0. It uses the collider without a test, so it may run only after FixedUpdate has
// checked both.
void BikeControl::WheelPass(int index, float& driveSum, int& driveCount) {
  WheelComponent& w = wheels[size_t(index)];
  WheelCollider* col = w.collider.get();
  const bool rear = index == 1;
  const float dt = Time::fixedDeltaTime();

  // Drive-wheel speed sample.
  if (w.drive) {
    driveSum +=
        bike::DriveSample(NeutralGear, brake, currentGear, accel, bikeSetting.idleRPM, col->rpm());
    ++driveCount;
  }

  // Crash: the wheel collider gives way to the wheel model's own collider.
  Collider* solid = w.wheel ? w.wheel->gameObject().GetComponent<Collider>() : nullptr;
  // Rolling contact and the solid wheel shape take turns. Setting both in each step means that
  // clearing crash is enough to get the rolling wheel back.
  col->setEnabled(!crash);
  if (solid) solid->setEnabled(crash);

  // Braking and grip.
  float brakeTorque = col->brakeTorque;
  bike::BrakeInput in{rear, brake, accel, speed, bikeSetting.brakePower, bikeSetting.slipBrake};
  // slip, wantedRPM and w_rotate belong to the bike and not to the wheel, so the rear pass starts
  // from what the front pass left in them.
  bike::BrakeAndGrip({slip, wantedRPM, w_rotate, w.rotation, brakeTorque}, in);
  col->brakeTorque = brakeTorque;
  if (rear) {
    // slip is raised towards a positive target before this, so it is never 0 here.
    float stiffness = bikeSetting.stiffness / slip;
    // A slip of 2 halves the rear grip in both directions, a slip of 1 leaves it as set. The
    // division starts from bikeSetting.stiffness and not from the curve's last value, so the
    // change does not build up over the steps.
    WheelFrictionCurve fwd = col->forwardFriction;
    fwd.stiffness = stiffness;
    col->forwardFriction = fwd;
    WheelFrictionCurve side = col->sidewaysFriction;
    side.stiffness = stiffness;
    col->sidewaysFriction = side;
  }

  // Boost (runs in each wheel's pass).
  ParticleSystem* p1 = bikeParticles.shiftParticle1.get();
  ParticleSystem* p2 = bikeParticles.shiftParticle2.get();
  AudioSource* nitro = bikeSounds.nitro.get();
  float nitroVol = nitro ? nitro->volume() : 0;
  float e1 = p1 ? p1->emission.rateOverTime : 0, e2 = p2 ? p2->emission.rateOverTime : 0;
  // Both passes hand over the full dt, which makes 0.04 s for a step of 0.02 s, so whatever moves
  // with time here moves twice per step. Calling it for one wheel only would halve those rates.
  bike::NitroSound sound = bike::BoostStep(
      {.shifting = shifting,
       .shifmotor = shifmotor,
       .powerShift = powerShift,
       .curTorque = curTorque,
       .nitroVolume = nitroVol,
       .emission1 = e1,
       .emission2 = e2},
      {shift, currentGear, speed, bikeSetting.bikePower, bikeSetting.shiftPower}, dt);
  if (p1) p1->emission.rateOverTime = e1;
  if (p2) p2->emission.rateOverTime = e2;
  if (nitro) {
    nitro->setVolume(nitroVol);
    // The isPlaying test keeps a running clip from being started afresh in each pass.
    if (sound == bike::NitroSound::EnsurePlaying && !nitro->isPlaying()) nitro->Play();
    if (sound == bike::NitroSound::Stop && nitro->isPlaying()) nitro->Stop();
  }

  // Wheel spin, contact, airborne forces, surface effects and the axle.
  WheelContact(index, dt);
}

void BikeControl::WheelContact(int index, float dt) {
  WheelComponent& w = wheels[size_t(index)];
  WheelCollider* col = w.collider.get();
  RigidBody* rb = myRigidbody.get();
  const bool rear = index == 1;
  const float travel = bikeWheels.setting.Distance;

  // 1. Spin.
  w.rotation = bike::SpinAngle(w.rotation, col->rpm(), dt);
  if (Transform* wheelNode = w.wheel.get()) {
    wheelNode->setLocalRotation(math::Euler(w.rotation, 0, 0));
  }

  // 2. Axle rest.
  Transform* axle = w.axle.get();
  Vector3 p = axle ? axle->localPosition() : Vector3(0);

  // 3. Contact. During a wheelie the front wheel counts as airborne even on the ground.
  WheelHit hit;
  bool touching = col->GetGroundHit(hit);
  // The wheelie tilts only the body model, so the front collider can still touch the road while
  // the wheel appears lifted.
  bool onGround = rear ? touching : (touching && Wheelie == 0);
  WheelSkidmarks* marks = col->gameObject().GetComponent<WheelSkidmarks>();
  float y = p.y;

  if (!onGround) {
    // 4. Airborne wheel.
    grounded = false;
    if (marks) marks->setEnabled(false);
    if (GameObject* fx = Particle[size_t(index)].get()) {
      // The effect object is kept and merely stops emitting, so the next landing can use it again.
      if (auto* ps = fx->GetComponent<ParticleSystem>()) ps->emission.enabled = false;
    }
    y = bike::AirborneAxleHeight(w.startPos.y, travel);
    // Asks the colliders and not onGround, so a wheelie with the rear wheel on the road gets no
    // extra force. With both wheels in the air each pass adds its 10000 N, 20000 N for the step.
    if (!wheels[0].collider->isGrounded() && !wheels[1].collider->isGrounded()) {
      rb->setCenterOfMass(kAirborneCentre);
      rb->setAngularDrag(kAirborneAngularDrag);
      rb->AddForce({0, -kAirborneDownForce, 0}, ForceMode::Force);
    }
  } else {
    // 5. Grounded wheel.
    GroundEffects(index, hit.collider, hit.sidewaysSlip, dt);
    // The physics pose, not the interpolated transform: the contact is from this step.
    Quaternion bodyRot = rb->rotation();
    // Takes the wheel's place in the bike's local frame and sets it into the body's physics pose,
    // so that it fits hit.point. Without a wheel model the contact point is used, which makes
    // above 0.
    Vector3 wheelPos =
        w.wheel ? rb->position() + bodyRot * transform().InverseTransformPoint(w.wheel->position())
                : hit.point;
    // Only the part along the bike's own up axis counts: a wheel centre 0.4 above the contact and
    // 0.1 ahead of it gives 0.4, and the same holds for a bike on a slope.
    float above = glm::dot(wheelPos - hit.point, bodyRot * math::kUp);
    y = bike::GroundedAxleHeight(p.y, above, col->radius, w.startPos.y, travel);
    // Also ends the low drag left from a flight. In a crash it is 0, so that drag does not slow
    // the tumbling.
    rb->setAngularDrag(crash ? 0 : kGroundAngularDrag);
    grounded = true;
    if (marks) marks->setEnabled(true);
  }

  // 6. Axle.
  if (axle) axle->setLocalPosition({p.x, y, p.z});
}

// Works in two stages: the surface's tag picks the clip, the colour and the dust flag, then
// ChooseGroundEffect starts, fades or keeps the effect. Without a prefab there is no surface sound
// either, as the source is added to the prefab's copy.
void BikeControl::GroundEffects(int index, const Collider* touched, float sidewaysSlip, float dt) {
  GameObject* prefab = bikeParticles.brakeParticlePrefab.get();
  if (!prefab) return;
  const WheelComponent& w = wheels[size_t(index)];
  Ref<GameObject>& slot = Particle[size_t(index)];
  // Filled at the wheel's first ground contact and used again afterwards. Each wheel has its own
  // copy, a child of the bike so that it travels along.
  if (!slot) {
    Vector3 at = w.wheel ? w.wheel->position() : transform().position();
    GameObject* fx = Instantiate(prefab, at, Quaternion(1, 0, 0, 0), &transform());
    fx->setName("WheelParticle");
    AudioSource* src = fx->AddComponent<AudioSource>();
    // Looped, so one Play is enough and the volume decides afterwards how much is heard.
    src->setLoop(true);
    slot = fx;
  }
  GameObject* fx = slot.get();
  ParticleSystem* ps = fx->GetComponent<ParticleSystem>();
  AudioSource* src = fx->GetComponent<AudioSource>();
  if (!src) return;

  bool dust = false;
  const std::string* tag = touched ? &touched->gameObject().tag() : nullptr;
  for (const HitGround& g : bikeSetting.hitGround) {
    // The loop does not stop at a match, so of two entries with the same tag the later one decides
    // dust and colour. An unlisted surface or a missing collider leaves dust false and the clip
    // unchanged.
    if (!tag || g.tag != *tag) continue;
    dust = g.grounded;
    switch (bike::ChooseSurfaceClip(brake, sidewaysSlip, speed, src->clip() == g.groundSound,
                                    src->isPlaying())) {
      case bike::SurfaceClip::Brake:
        src->setClip(g.brakeSound);
        break;
      case bike::SurfaceClip::Ground:
        src->setClip(g.groundSound);
        break;
      case bike::SurfaceClip::Keep:
        break;
    }
    if (ps) ps->startColor = g.brakeColor;
  }

  switch (bike::ChooseGroundEffect(dust, speed, brake, sidewaysSlip, accel, index == 1)) {
    case bike::GroundEffect::Dust:
      if (ps) ps->emission.enabled = true;
      src->setVolume(bike::kDustVolume);
      if (!src->isPlaying()) src->Play();
      break;
    case bike::GroundEffect::Stop:
      if (ps) ps->emission.enabled = false;
      // Fades out and leaves the source running: at a step of 0.02 s a fifth goes each time, from
      // 0.5 to 0.4 to 0.32.
      src->setVolume(math::Lerp(src->volume(), 0, 10 * dt));
      break;
    case bike::GroundEffect::Skid:
      if (!src->isPlaying()) src->Play();
      if (ps) ps->emission.enabled = true;
      src->setVolume(bike::SkidVolume(speed));
      break;
    case bike::GroundEffect::Keep:
      break;
  }
}

#include "input/input_controls.h"

#include "bike/bike_control.h"
#include "bike/heading.h"
#include "bike/hud_readout.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/loop/time.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"

using namespace mb;

namespace {

constexpr float kThrottleRise = 2;        // accelFwd per second while accelerate is held
constexpr float kSteerRate = 2;           // steerAmount per second towards a held side
constexpr float kSteerReturnRate = 30;    // steerAmount per second back to centre
constexpr float kRightingForce = 500000;  // newtons for one physics step (10000 N·s)
constexpr float kRightingCooldown = 2;    // seconds of game time

// Reads scalar fields into a component by name; it resolves no references.
class ScalarContext final : public ReadContext {
 public:
  GameObject* ResolvePath(const std::string&) override { return nullptr; }
  GameObject* ResolveTemplate(const std::string&) override { return nullptr; }
};

// The police lights are one of the bike's extras; only their flag is needed here, so they are
// reached by type and field name.
void SetActiveLight(Component& lights, bool on) {
  const FieldInfo* field = lights.typeInfo().FindField("activeLight");
  if (!field) return;
  ScalarContext ctx;
  field->read(Json(on), static_cast<void*>(&lights), ctx);
}

}  // namespace

void InputControls::BikeUIClass::Reflect(Reflector& r) {
  r.Field("tachometerNeedle", &BikeUIClass::tachometerNeedle);
  r.Field("barShiftGUI", &BikeUIClass::barShiftGUI);
  r.Field("speedText", &BikeUIClass::speedText);
  r.Field("GearText", &BikeUIClass::GearText);
}

void InputControls::Reflect(Reflector& r) {
  r.Field("target", &InputControls::target);
  r.Field("accelPress", &InputControls::accelPress);
  r.Field("rightSteer", &InputControls::rightSteer);
  r.Field("leftSteer", &InputControls::leftSteer);
  r.Field("BikeUI", &InputControls::BikeUI);
  r.Field("gearst", &InputControls::gearst);
  r.Field("thisAngle", &InputControls::thisAngle);
  r.Field("restTime", &InputControls::restTime);
  r.Field("PLValue", &InputControls::PLValue);
  r.Method("BikeAccelForward", &InputControls::BikeAccelForward);
  r.Method("BikeAccelFwdStop", &InputControls::BikeAccelFwdStop);
  r.Method("BikeAccelBackward", &InputControls::BikeAccelBackward);
  r.Method("BikeAccelBackStop", &InputControls::BikeAccelBackStop);
  r.Method("BikeSteerLeft", &InputControls::BikeSteerLeft);
  r.Method("BikeSteerRight", &InputControls::BikeSteerRight);
  r.Method("BikeSteerStop", &InputControls::BikeSteerStop);
  r.Method("BikeHandBrake", &InputControls::BikeHandBrake);
  r.Method("BikeNosPress", &InputControls::BikeNosPress);
  r.Method("BikeNosRelease", &InputControls::BikeNosRelease);
  r.Method("ChangeCamera", &InputControls::ChangeCamera);
  r.Method("PoliceLightSwitch", &InputControls::PoliceLightSwitch);
  r.Method("RestBike", &InputControls::RestBike);
  r.Method("ShowBikeUI", &InputControls::ShowBikeUI);
}

void InputControls::Start() {
  target = GameObject::FindWithTag("Player");
  if (GameObject* bike = target.get()) {
    bikeScript = bike->GetComponent<BikeControl>();
    myRigidbody = bike->GetComponent<RigidBody>();
    if (!bikeScript) Log::Warn("InputControls: the object tagged \"Player\" has no BikeControl");
  } else {
    // The buttons still take presses; they just have nothing to drive.
    Log::Warn("InputControls: no object tagged \"Player\"; the on-screen controls drive nothing");
  }
  accelPress = false;
  rightSteer = false;
  leftSteer = false;
}

void InputControls::BikeAccelForward() { accelPress = true; }
void InputControls::BikeAccelFwdStop() { accelPress = false; }
void InputControls::BikeAccelBackward() {
  if (BikeControl* b = bikeScript.get()) b->accelBack = -1;
}
void InputControls::BikeAccelBackStop() {
  if (BikeControl* b = bikeScript.get()) b->accelBack = 0;
}
void InputControls::BikeSteerLeft() { leftSteer = true; }
void InputControls::BikeSteerRight() { rightSteer = true; }
void InputControls::BikeSteerStop() {
  // Either steering button's release lets go of both.
  leftSteer = false;
  rightSteer = false;
}
void InputControls::BikeHandBrake(bool HBrakeing) {
  if (BikeControl* b = bikeScript.get()) b->brake = HBrakeing;
}
void InputControls::BikeNosPress() {
  if (BikeControl* b = bikeScript.get()) b->shift = true;
}
void InputControls::BikeNosRelease() {
  if (BikeControl* b = bikeScript.get()) b->shift = false;
}

void InputControls::ChangeCamera() {
  GameObject* camera = GameObject::FindWithTag("MainCamera");
  if (!camera) {
    Log::Warn("InputControls: no object tagged \"MainCamera\" to switch views");
    return;
  }
  SendMessage(camera, "CameraSwitch");  // logs when nothing there answers
}

void InputControls::PoliceLightSwitch() {
  GameObject* bike = target.get();
  Component* lights = bike ? bike->GetComponent("PoliceLights") : nullptr;
  if (!lights) return;
  PLValue = PLValue + 1 > 1 ? 0 : PLValue + 1;
  SetActiveLight(*lights, PLValue == 1);
}

void InputControls::RestBike() {
  if (restTime != 0) return;
  RigidBody* rb = myRigidbody.get();
  if (!rb) return;
  rb->AddForce({0, kRightingForce, 0}, ForceMode::Force);
  // Upright, keeping the bike's own heading: the object carrying the controls is a UI node
  // whose yaw is always 0, and turning to it spun every righted bike round to face +z.
  rb->MoveRotation(bike::Upright(rb->rotation()));
  restTime = kRightingCooldown;
}

void InputControls::ShowBikeUI() {
  BikeControl* bike = bikeScript.get();
  if (!bike) return;
  gearst = bike->currentGear;
  if (Text* t = BikeUI.speedText.get()) t->text = bike::SpeedText(bike->speed);
  if (Text* t = BikeUI.GearText.get()) {
    bike::GearReadout g = bike::GearDisplay(bike->bikeSetting.automaticGear, bike->currentGear,
                                            bike->NeutralGear, bike->speed);
    t->text = g.text;
    t->color = g.color;
  }
}

void InputControls::Update() {
  const float dt = Time::deltaTime();  // scaled: 0 while paused

  // 1. Righting cool-down.
  if (restTime != 0) restTime = math::MoveTowards(restTime, 0, dt);

  if (BikeControl* bike = bikeScript.get()) {
    // 2. Throttle.
    bike->accelFwd = accelPress ? math::MoveTowards(bike->accelFwd, 1, kThrottleRise * dt) : 0;

    // 3. Steering: left, then right; re-centre only when neither is held.
    if (leftSteer) bike->steerAmount = math::MoveTowards(bike->steerAmount, -1, kSteerRate * dt);
    if (rightSteer) bike->steerAmount = math::MoveTowards(bike->steerAmount, 1, kSteerRate * dt);
    if (!leftSteer && !rightSteer) {
      bike->steerAmount = math::MoveTowards(bike->steerAmount, 0, kSteerReturnRate * dt);
    }
  }

  // 4. Read-outs.
  ShowBikeUI();
}

void InputControls::OnDisable() {
  // A hidden overlay (the HUD hides while a menu is open) cannot be let go of: its buttons
  // drop their presses without calling the release handlers. Let go of everything here so the
  // bike does not come back from a pause with the throttle or boost stuck on.
  accelPress = false;
  leftSteer = false;
  rightSteer = false;
  if (BikeControl* b = bikeScript.get()) {
    b->accelFwd = 0;
    b->accelBack = 0;
    b->brake = false;
    b->shift = false;
  }
}

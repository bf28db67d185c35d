/*
 * Runs the camera, the dashboard and a few keys from one pass per frame, LateUpdate, which returns
 * at once while target is empty. The pass first looks up the bike's controller and body again,
 * because the key handlers, the dashboard and the view placement after it work on those cached
 * references. The UI handlers write input values into the same controller, whose own physics step
 * takes them up. The crash view goes before the view chosen by Switch.
 */
#include "bike/bike_camera.h"

#include <algorithm>
#include <cmath>

#include "bike/bike_control.h"
#include "bike/hud_readout.h"
#include "platform/input/input.h"
#include "platform/loop/scene_manager.h"
#include "platform/loop/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

using namespace mb;

namespace {

constexpr float kRightingForce = 500000;  // newtons for one step: an impulse of 10000 N·s
constexpr float kRightingCooldown = 2;    // seconds
constexpr float kFixedViewTurnRate = 5;   // share of the way per second
constexpr float kShiftImageSpeed = 20;
// Landing shake: only after a real jump, growing with the landing speed.
constexpr float kShakeMinAirSeconds = 0.25f;
constexpr float kShakeSeconds = 0.35f;
constexpr float kShakePerAirSecond = 0.12f;  // world units of amplitude per second of flight
constexpr float kShakeMaxAmplitude = 0.12f;  // world units
constexpr float kShakeFrequency = 23;        // wobbles per second

// Reads scalar fields into a component by name; it resolves no references.
class ScalarContext final : public ReadContext {
 public:
  GameObject* ResolvePath(const std::string&) override { return nullptr; }
  GameObject* ResolveTemplate(const std::string&) override { return nullptr; }
};

// The police lights belong to the bike's extras; they are reached by type and field name so
// that the camera needs nothing of them but the flag.
bool SetActiveLight(GameObject& bike, bool on) {
  Component* lights = bike.GetComponent("PoliceLights");
  if (!lights) return false;
  const FieldInfo* field = lights->typeInfo().FindField("activeLight");
  if (!field) return false;
  ScalarContext ctx;
  // Uses the reader that fills fields from JSON, hence the wrapped bool; a value the field cannot
  // take shows up through ctx.failed().
  field->read(Json(on), static_cast<void*>(lights), ctx);
  return !ctx.failed();
}

}  // namespace

void BikeUIClass::Reflect(Reflector& r) {
  r.Field("tachometerNeedle", &BikeUIClass::tachometerNeedle);
  r.Field("barShiftGUI", &BikeUIClass::barShiftGUI);
  r.Field("speedText", &BikeUIClass::speedText);
  r.Field("GearText", &BikeUIClass::GearText);
}

void BikeCamera::Reflect(Reflector& r) {
  r.Field("target", &BikeCamera::target);
  r.Field("BikerMan", &BikeCamera::BikerMan);
  r.Field("smooth", &BikeCamera::smooth);
  r.Field("distance", &BikeCamera::distance);
  r.Field("height", &BikeCamera::height);
  r.Field("Angle", &BikeCamera::Angle);
  r.Field("cameraSwitchView", &BikeCamera::cameraSwitchView);
  r.Field("BikeUI", &BikeCamera::BikeUI);
  r.Field("lineOfSightMask", &BikeCamera::lineOfSightMask);
  r.Field("ShiftImage", &BikeCamera::ShiftImage);
  r.Method("StopCamera", &BikeCamera::StopCamera);
  r.Method("CameraSwitch", &BikeCamera::CameraSwitch);
  r.Method("BikeAccelForward", &BikeCamera::BikeAccelForward);
  r.Method("BikeAccelBack", &BikeCamera::BikeAccelBack);
  r.Method("BikeSteer", &BikeCamera::BikeSteer);
  r.Method("BikeHandBrake", &BikeCamera::BikeHandBrake);
  r.Method("BikeShift", &BikeCamera::BikeShift);
  r.Method("RestBike", &BikeCamera::RestBike);
  r.Method("PoliceLightSwitch", &BikeCamera::PoliceLightSwitch);
  r.Method("ShowBikeUI", &BikeCamera::ShowBikeUI);
}

// Keeps the controller once found, so the UI handlers work even before the first LateUpdate. A
// newly set target is not seen here until LateUpdate refreshes the cache. Returns null when
// nothing is cached and the target is empty or has no BikeControl, so callers must test the
// result.
BikeControl* BikeCamera::Bike() {
  if (!bikeScript) {
    if (Transform* t = target.get()) bikeScript = t->gameObject().GetComponent<BikeControl>();
  }
  return bikeScript.get();
}

void BikeCamera::Start() {
  instance = this;
  Transform* t = target.get();
  if (!t) return;  // nothing to follow until a bike switch sets a target
  bikeScript = t->gameObject().GetComponent<BikeControl>();
  myRigidbody = t->gameObject().GetComponent<RigidBody>();
  if (BikeControl* bike = bikeScript.get()) {
    // The viewpoints and the rider are taken over from the bike here only; LateUpdate refreshes
    // the controller and the body, not these two.
    cameraSwitchView = bike->bikeSetting.cameraSwitchView;
    BikerMan = bike->bikeSetting.bikerMan;
  }
}

void BikeCamera::OnDestroy() {
  // Another camera may have taken the place since; only the current holder clears it.
  if (instance.get() == this) instance = nullptr;
}

void BikeCamera::StopCamera() { target = nullptr; }

void BikeCamera::CameraSwitch() { Switch = bike::NextView(Switch, int(cameraSwitchView.size())); }

void BikeCamera::BikeAccelForward(float amount) {
  if (BikeControl* b = Bike()) b->accelFwd = amount;
}
void BikeCamera::BikeAccelBack(float amount) {
  if (BikeControl* b = Bike()) b->accelBack = amount;
}
void BikeCamera::BikeSteer(float amount) {
  if (BikeControl* b = Bike()) b->steerAmount = amount;
}
void BikeCamera::BikeHandBrake(bool HBrakeing) {
  if (BikeControl* b = Bike()) b->brake = HBrakeing;
}
void BikeCamera::BikeShift(bool Shifting) {
  if (BikeControl* b = Bike()) b->shift = Shifting;
}

void BikeCamera::RestBike() {
  // The exact comparison works because MoveTowards in LateUpdate stops at 0 without passing it.
  if (restTime != 0) return;
  RigidBody* rb = myRigidbody.get();
  if (!rb && target) rb = target->gameObject().GetComponent<RigidBody>();
  if (!rb) return;
  rb->AddForce({0, kRightingForce, 0}, ForceMode::Force);
  // Pitch and roll become 0, and the bike is turned to the camera's heading rather than keeping
  // its own.
  rb->MoveRotation(math::Euler(0, transform().eulerAngles().y, 0));
  restTime = kRightingCooldown;
}

void BikeCamera::PoliceLightSwitch() {
  Transform* t = target.get();
  if (!t || !t->gameObject().GetComponent("PoliceLights")) return;
  // Toggles: 0 + 1 is not above 1 and gives 1, 1 + 1 is and gives 0.
  PLValue = PLValue + 1 > 1 ? 0 : PLValue + 1;
  SetActiveLight(t->gameObject(), PLValue == 1);
}

void BikeCamera::ShowBikeUI() {
  BikeControl* bike = Bike();
  if (!bike) return;
  gearst = bike->currentGear;
  if (Text* t = BikeUI.speedText.get()) t->text = bike::SpeedText(bike->speed);
  if (Image* img = ShiftImage.get()) img->setEnabled(bike->speed > kShiftImageSpeed);
  if (Text* t = BikeUI.GearText.get()) {
    bike::GearReadout g =
        bike::GearDisplay(bike->bikeSetting.automaticGear, gearst, bike->NeutralGear, bike->speed);
    t->text = g.text;
    t->color = g.color;
  }
  thisAngle = bike::TachometerAngle(bike->motorRPM);
  if (Image* needle = BikeUI.tachometerNeedle.get()) {
    needle->transform().setRotation(math::Euler(0, 0, -thisAngle));
  }
  if (Image* bar = BikeUI.barShiftGUI.get()) {
    // powerShift counts as a percentage here: 50 gives a scale of 0.5, half the bar's width.
    bar->transform().setLocalScale({bike->powerShift / 100, 1, 1});
  }
}

// Called from the chase view only, so flight time is counted only while that view is in use. Time
// adds up until bike->grounded is set again, and that frame turns it into a shake if the flight
// was long enough. The result is an offset along the camera's sideways and up axes, zero once the
// shake has run out.
Vector3 BikeCamera::LandingShake(const BikeControl* bike, float dt) {
  const bool airborne = bike && !bike->grounded;
  if (airborne) {
    airborneSeconds_ += dt;
  } else {
    if (airborneSeconds_ >= kShakeMinAirSeconds) {
      // The shortest flight that counts, 0.25 s, gives 0.03; 0.5 s gives 0.06; from 1 s on the cap
      // of 0.12 holds.
      shakeAmplitude_ = std::min(kShakeMaxAmplitude, airborneSeconds_ * kShakePerAirSecond);
      shakeLeft_ = kShakeSeconds;
    }
    // Cleared on each grounded frame, so a landing starts one shake and a row of small hops does
    // not add up.
    airborneSeconds_ = 0;
  }
  if (shakeLeft_ <= 0) return Vector3(0);
  shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
  // A fading wobble; the same every run (no random numbers drawn).
  const float fade = shakeLeft_ / kShakeSeconds;
  // Elapsed shake time in turns: 0.1 s gives 2.3 of them. The sideways part runs at 0.7 of that
  // rate, so the wobble does not stay on one diagonal.
  const float phase = (kShakeSeconds - shakeLeft_) * kShakeFrequency * 2 * math::kPi;
  return Vector3(std::sin(phase * 0.7f), std::sin(phase), 0) * (shakeAmplitude_ * fade);
}

float BikeCamera::AdjustLineOfSight(const Vector3& from, const Vector3& direction) const {
  RaycastHit hit;
  if (Physics::Raycast(from, direction, hit, distance, lineOfSightMask)) return hit.distance;
  return distance;
}

void BikeCamera::LateUpdate() {
  Transform* t = target.get();
  if (!t) return;  // none, destroyed, or stopped: the camera does nothing at all
  const float dt = Time::deltaTime();

  // 1. The bike's controller and body, as the target may have changed.
  bikeScript = t->gameObject().GetComponent<BikeControl>();
  myRigidbody = t->gameObject().GetComponent<RigidBody>();
  BikeControl* bike = bikeScript.get();

  // 2. Keys.
  if (Input::GetKeyDown(KeyCode::G)) RestBike();
  if (Input::GetKeyDown(KeyCode::R)) {
    int index = SceneManager::GetActiveSceneBuildIndex();
    if (index >= 0) {
      SceneManager::LoadScene(index);
    } else if (!SceneManager::activeSceneFile().empty()) {
      SceneManager::LoadSceneFile(SceneManager::activeSceneFile());
    }
  }
  if (Input::GetKeyDown(KeyCode::E)) PoliceLightSwitch();

  // 3. Righting cool-down.
  if (restTime != 0) restTime = math::MoveTowards(restTime, 0, dt);

  // 4. Dashboard.
  ShowBikeUI();

  // 5. Field of view from speed.
  const float speed = bike ? bike->speed : 0;
  if (Camera* cam = GetComponent<Camera>()) cam->fieldOfView = bike::ChaseFieldOfView(speed);

  // 6. View key.
  if (Input::GetKeyDown(KeyCode::C)) CameraSwitch();

  // 7. View placement.
  Transform& self = transform();
  // Tested before Switch, so a crash overrides a fixed view too. Switch keeps its value, and the
  // chosen view returns once crash is cleared.
  if (bike && bike->crash) {
    // Watch the rider (or the bike when it has none) from where the camera is.
    Vector3 look = (BikerMan ? BikerMan->position() : t->position()) - self.position();
    self.setRotation(math::LookRotation(look, math::kUp));
  } else if (Switch == 0 || Switch > int(cameraSwitchView.size())) {
    // yVelocity carries the turning speed from frame to frame and must not be reset in between.
    // The angle version goes the short way round, from 350 to 10 through 0.
    float yaw =
        math::SmoothDampAngle(self.eulerAngles().y, t->eulerAngles().y, yVelocity, smooth, dt);
    Quaternion rot = math::Euler(Angle, yaw, 0);
    // With the defaults (Angle 20, distance 5, height 1) the camera ends 4.70 units behind and
    // 1.71 above the pivot, so 2.71 above the bike's origin. An obstacle on the ray shortens both
    // in proportion.
    Vector3 back = rot * Vector3(0, 0, -1);
    Vector3 pivot = t->position() + Vector3(0, height, 0);
    float d = AdjustLineOfSight(pivot, back);
    self.SetPositionAndRotation(pivot + back * d + rot * LandingShake(bike, dt), rot);
  } else if (Transform* view = cameraSwitchView[size_t(Switch - 1)].get()) {
    // The position is taken over at once so the camera cannot trail the bike; the rotation covers
    // 5 * dt of the remaining turn, a tenth at 0.02 s.
    self.setPosition(view->position());
    self.setRotation(math::Lerp(self.rotation(), view->rotation(), kFixedViewTurnRate * dt));
  }
}

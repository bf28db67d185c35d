/*
 * Registers the bike's components and supplies the bike entry of the outcome. FillOutcome picks
 * one bike through RunBike, reads its state, asks Crashes for the count kept by that bike's rider
 * and adds the skid sections. Nothing is cached, so each call searches the scene afresh.
 */
#include "bike/bike_types.h"

#include <cmath>

#include "bike/bike_animation.h"
#include "bike/bike_camera.h"
#include "bike/bike_control.h"
#include "bike/bike_switch.h"
#include "bike/gizmo_object.h"
#include "bike/police_lights.h"
#include "bike/rear_look_at.h"
#include "bike/skidmarks.h"
#include "bike/wheel_skidmarks.h"
#include "platform/anim/animator.h"
#include "platform/loop/outcome.h"
#include "platform/scene/game_object.h"

using namespace mb;

namespace {

// The bike of the run: the one tagged "Player", else the first in the scene.
BikeControl* RunBike() {
  if (GameObject* player = GameObject::FindWithTag("Player")) {
    // A tagged object without a BikeControl does not end the search; the scene-wide lookup below
    // still runs.
    if (auto* bike = player->GetComponent<BikeControl>()) return bike;
  }
  return GameObject::FindObjectOfType<BikeControl>();
}

// Roll in -180 ... 180 degrees, so that upright reads 0 either side.
float SignedRoll(const Transform& t) {
  float z = t.eulerAngles().z;
  // For example 350 becomes -10, while exactly 180 stays 180.
  return z > 180 ? z - 360 : z;
}

// Times the run bike's rider was thrown off.
int Crashes(const BikeControl& bike) {
  for (BikeAnimation* rider : GameObject::FindObjectsOfType<BikeAnimation>()) {
    // Matching by BikeScript keeps another bike's rider out of the count; a bike without a rider
    // reports 0.
    if (rider->BikeScript.get() == &bike) return rider->crashes;
  }
  return 0;
}

void FillOutcome(nlohmann::json& out) {
  // Stays null when the scene has no bike, so the key is still written and the section count is
  // left out.
  nlohmann::json bike = nullptr;
  if (BikeControl* b = RunBike()) {
    Vector3 p = b->transform().position();
    bike = {
        {"name", b->gameObject().name()},
        {"speed", b->speed},
        {"currentGear", b->currentGear},
        {"motorRPM", b->motorRPM},
        {"position", {p.x, p.y, p.z}},
        {"yaw", math::ToEuler(b->transform().rotation()).y},  // degrees, 0 = +z, 90 = +x
        {"roll", SignedRoll(b->transform())},
        {"grounded", b->grounded},
        {"Wheelie", b->wheelieAngle()},
        {"powerShift", b->powerShift},
        {"crash", b->crash},
        {"crashes", Crashes(*b)},
    };
  }
  int sections = 0;
  // The count comes from the first Skidmarks object found and is not tied to the chosen bike.
  if (Skidmarks* marks = GameObject::FindObjectOfType<Skidmarks>()) sections = marks->numMarks;
  if (bike.is_object()) bike["skidSections"] = sections;
  out["bike"] = bike;
}

}  // namespace

void RegisterBikeTypes() {
  RegisterAnimTypes();
  BikeControl::StaticType();
  BikeAnimation::StaticType();
  PoliceLights::StaticType();
  BikeSwitch::StaticType();
  RearLookAt::StaticType();
  GizmoObject::StaticType();
  BikeCamera::StaticType();
  Skidmarks::StaticType();
  WheelSkidmarks::StaticType();
  Outcome::AddProvider("bike", FillOutcome);
}

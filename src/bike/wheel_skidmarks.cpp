#include "bike/wheel_skidmarks.h"

#include "bike/skidmark_buffer.h"
#include "bike/skidmarks.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"

using namespace mb;

namespace {
// The mark is laid this many steps ahead of the contact, so that it appears under the drawn
// wheel rather than behind it.
constexpr float kLeadSteps = 2;
}  // namespace

void WheelSkidmarks::Reflect(Reflector& r) {
  r.Field("skidCaller", &WheelSkidmarks::skidCaller);
  r.Field("startSlipValue", &WheelSkidmarks::startSlipValue);
  r.Field("skidmarks", &WheelSkidmarks::skidmarks);
}

void WheelSkidmarks::Start() {
  skidCaller = &transform().root().gameObject();
  wheel_col = GetComponent<WheelCollider>();
  Skidmarks* store = GameObject::FindObjectOfType<Skidmarks>();
  if (store) {
    skidmarks = store;
  } else {
    Log::Info("No skidmarks object found. Skidmarks will not be drawn");
  }
}

void WheelSkidmarks::FixedUpdate() {
  Skidmarks* store = skidmarks.get();
  WheelCollider* wheel = wheel_col.get();
  if (!store || !wheel) return;
  WheelHit hit;  // all zero when the wheel touches nothing
  wheel->GetGroundHit(hit);
  float intensity = bike::SkidIntensity(hit.sidewaysSlip, startSlipValue);
  if (intensity >= 0) {
    Vector3 velocity{0};
    if (GameObject* caller = skidCaller.get()) {
      if (RigidBody* body = caller->GetComponent<RigidBody>()) velocity = body->velocity();
    }
    Vector3 p = hit.point + velocity * kLeadSteps * Time::fixedDeltaTime();
    lastSkidmark = store->AddSkidMark(p, hit.normal, intensity, lastSkidmark);
  } else {
    lastSkidmark = -1;
  }
}

/*
 * Each frame, turns the object to face along the parent-space vector from the target to itself
 * plus an offset; without a target the rotation stays unchanged.
 */
#include "bike/rear_look_at.h"

#include "platform/scene/game_object.h"

using namespace mb;

void RearLookAt::Reflect(Reflector& r) {
  r.Field("target", &RearLookAt::target);
  r.Field("position", &RearLookAt::position);
}

void RearLookAt::Update() {
  Transform* t = target.get();
  if (!t) return;
  Vector3 d = transform().localPosition() - t->localPosition() + position;
  // LookRotation gives the identity for a zero direction.
  transform().setLocalRotation(math::LookRotation(d, math::kUp));
}

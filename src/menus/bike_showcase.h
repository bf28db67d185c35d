// The character screen's stand: a display copy of a bike and the turntable it turns on.
//
// BikeShowcase builds, under its own object, a copy of a bike template that only looks like the
// bike: its objects with their meshes and materials, in the template's local poses, and nothing
// else (no rigid body, colliders, controller, rider animation or sounds), so the bike neither
// falls nor drives off nor revs on the stand.
//
// Turntable turns its object about its up axis at a steady rate.
#pragma once

#include "platform/scene/component.h"

class BikeShowcase : public mb::Component {
  MB_COMPONENT(BikeShowcase)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::GameObject> bike;  // template: the bike to show

  void Awake() override;

  // Copies the look of `original` (and its active children) as a child of `parent`.
  static mb::GameObject* BuildDisplayCopy(const mb::GameObject& original, mb::Transform& parent);

 private:
  bool built_ = false;
};

class Turntable : public mb::Component {
  MB_COMPONENT(Turntable)
 public:
  static void Reflect(mb::Reflector& r);

  float degreesPerSecond = 24;  // positive: clockwise seen from above

  void Update() override;
};

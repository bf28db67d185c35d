// The character screen's stand: a display copy of a bike and the turntable it turns on.
//
// BikeShowcase builds, under its own object, a copy of a bike template that only looks like the
// bike: its objects with their meshes and materials, in the template's local poses, and nothing
// else (no rigid body, colliders, controller, rider animation or sounds), so the bike neither
// falls nor drives off nor revs on the stand. The rider is seated as he rides in a level: his
// copy keeps the Animator (its riding pose) and a ShowroomRider pins his hands and feet to the
// copies of the grips and pegs that the bike's BikeAnimation names (the bones alone stood him
// up inside the bike).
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
  // Seats the copy's rider as the original's BikeAnimation seats him.
  static void SeatRider(const mb::GameObject& original, mb::GameObject& copy);
  bool built_ = false;
};

// The seated rider of a display copy: the riding pose, hands and feet on the grips and pegs.
class ShowroomRider : public mb::Component {
  MB_COMPONENT(ShowroomRider)
 public:
  static void Reflect(mb::Reflector& r);

  static constexpr float kPoseSpeed = 40;  // bike speed units: the "Ride" pose, both feet up

  mb::Ref<mb::Transform> rightHand, leftHand, rightFoot, leftFoot;

  void Update() override;
  void OnAnimatorIK(int layerIndex) override;
};

class Turntable : public mb::Component {
  MB_COMPONENT(Turntable)
 public:
  static void Reflect(mb::Reflector& r);

  float degreesPerSecond = 24;  // positive: clockwise seen from above

  void Update() override;
};

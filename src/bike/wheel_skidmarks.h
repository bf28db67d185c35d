// WheelSkidmarks: the mark emitter on one wheel collider's object. Every physics step, while the
// wheel slides sideways by more than startSlipValue, it adds a section to the scene's
// Skidmarks, two steps ahead of the contact, linking the sections of one slide into a strip.
// The bike switches it off while its wheel is in the air (it keeps its strip then).
#pragma once

#include "platform/scene/component.h"

namespace mb {
class WheelCollider;
}
class Skidmarks;

class WheelSkidmarks : public mb::Component {
  MB_COMPONENT(WheelSkidmarks)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::GameObject> skidCaller;  // top of the wheel's hierarchy: its body gives the velocity
  float startSlipValue = 0.4f;         // sideways slip above which the wheel marks
  mb::Ref<Skidmarks> skidmarks;

 private:
  int lastSkidmark = -1;  // section added last, or -1 while not marking
  mb::Ref<mb::WheelCollider> wheel_col;

 public:
  int lastSection() const { return lastSkidmark; }

  void Start() override;
  void FixedUpdate() override;
};

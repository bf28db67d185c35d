// vPendulum: swings its object about its roll (forward) axis, every physics step, between
// +angle and -angle around the roll it had before its first frame.
//
// Each step: startTime += step length; orientation = normalised lerp from qStart (+angle) to
// qEnd (-angle) by (sin(startTime x speed + pi/2) + 1) / 2. It starts at the -angle extreme and
// swings with a period of 2 pi / speed seconds (4.19 s with the default speed).
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

class vPendulum : public mb::Component {
  MB_COMPONENT(vPendulum)
 public:
  static void Reflect(mb::Reflector& r);

  float angle = 90;    // degrees of swing to each side
  float speed = 1.5f;  // radians per second (angular frequency of the swing)

  void Start() override;
  void FixedUpdate() override;
  void resetTimer();

 private:
  // The object's current world orientation with `degrees` added to its roll, the roll wrapped
  // once into -180 ... 180.
  mb::Quaternion SwingRotation(float degrees) const;

  mb::Quaternion qStart{1, 0, 0, 0};
  mb::Quaternion qEnd{1, 0, 0, 0};
  float startTime = 0;  // seconds of swing
};

/*
 * Start works out the two end orientations once and FixedUpdate just blends between them, so a
 * later change of angle has no effect on the swing, while a change of speed does.
 */
#include "props/v_pendulum.h"

#include <cmath>

#include "platform/loop/time.h"
#include "platform/scene/transform.h"

void vPendulum::Reflect(mb::Reflector& r) {
  r.Field("angle", &vPendulum::angle);
  r.Field("speed", &vPendulum::speed);
  r.Method("resetTimer", &vPendulum::resetTimer);
}

mb::Quaternion vPendulum::SwingRotation(float degrees) const {
  mb::Vector3 e = transform().eulerAngles();
  float roll = e.z + degrees;
  if (roll > 180) {
    roll -= 360;
  } else if (roll < -180) {
    roll += 360;
  }
  return mb::math::Euler(e.x, e.y, roll);
}

void vPendulum::Start() {
  qStart = SwingRotation(angle);
  qEnd = SwingRotation(-angle);
}

void vPendulum::FixedUpdate() {
  startTime += mb::Time::deltaTime();  // the step's length inside a physics step
  // At startTime 0 the sine is 1, so f is 1 and gives qEnd; half a period later f is 0 and gives
  // qStart.
  float f = (std::sin(startTime * speed + mb::math::kPi / 2) + 1) / 2;
  transform().setRotation(mb::math::Lerp(qStart, qEnd, f));
}

void vPendulum::resetTimer() { startTime = 0; }

#include "props/spinners.h"

#include "platform/loop/time.h"
#include "platform/scene/transform.h"

namespace {

// Turns by Euler angles (degrees per second) x frame time, in the object's own frame.
void Spin(mb::Transform& t, const mb::Vector3& degreesPerSecond) {
  t.Rotate(degreesPerSecond * mb::Time::deltaTime(), mb::Space::Self);
}

}  // namespace

void MoveCylinder::Reflect(mb::Reflector& r) { r.Field("speed", &MoveCylinder::speed); }
void MoveCylinder::Update() { Spin(transform(), mb::math::kUp * float(speed)); }

void RingerMove::Reflect(mb::Reflector& r) { r.Field("speed", &RingerMove::speed); }
void RingerMove::Update() { Spin(transform(), mb::math::kUp * float(speed)); }

void CapsuleMove::Reflect(mb::Reflector& r) { r.Field("speed", &CapsuleMove::speed); }
void CapsuleMove::Update() { Spin(transform(), -mb::math::kUp * float(speed)); }

void Capsulemovement::Reflect(mb::Reflector& r) { r.Field("speed", &Capsulemovement::speed); }
void Capsulemovement::Update() { Spin(transform(), mb::math::kForward * float(speed)); }

void CylinderMovement::Reflect(mb::Reflector& r) { r.Field("speed", &CylinderMovement::speed); }
void CylinderMovement::Update() { Spin(transform(), mb::math::kRight * float(speed)); }

void RotatingBar::Reflect(mb::Reflector& r) {
  r.Field("speed", &RotatingBar::speed);
  r.Field("x", &RotatingBar::x);
  r.Field("y", &RotatingBar::y);
  r.Field("z", &RotatingBar::z);
}
void RotatingBar::Update() {
  Spin(transform(), mb::Vector3(float(x), float(y), float(z)) * float(speed));
}

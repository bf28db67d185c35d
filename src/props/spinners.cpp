/*
 * Each spinner's Update scales an axis or a weight vector by its integer speed and passes it to
 * Spin, which multiplies by the frame time and turns the transform. Nothing is kept between
 * frames, so a changed speed counts from the next Update.
 */
#include "props/spinners.h"

#include "platform/loop/time.h"
#include "platform/scene/transform.h"

namespace {

// Turns by Euler angles (degrees per second) x frame time, in the object's own frame.
void Spin(mb::Transform& t, const mb::Vector3& degreesPerSecond) {
  t.Rotate(degreesPerSecond * mb::Time::deltaTime(), mb::Space::Self);
}

mb::Vector3 AxisOf(SpinAxis axis) {
  switch (axis) {
    case SpinAxis::Up:
      return mb::math::kUp;
    case SpinAxis::Down:
      return -mb::math::kUp;
    case SpinAxis::Forward:
      return mb::math::kForward;
    case SpinAxis::Right:
      return mb::math::kRight;
  }
  // Reached just for a value outside the enumeration, since each case returns.
  return mb::math::kUp;
}

}  // namespace

template <SpinAxis A>
void AxisSpinner<A>::Update() {
  Spin(transform(), AxisOf(A) * float(speed));
}

// Update() is defined in this source file, so an axis used by a class in the header needs its
// instantiation here.
template class AxisSpinner<SpinAxis::Up>;
template class AxisSpinner<SpinAxis::Down>;
template class AxisSpinner<SpinAxis::Forward>;
template class AxisSpinner<SpinAxis::Right>;

void RotatingBar::Reflect(mb::Reflector& r) {
  r.Field("speed", &RotatingBar::speed);
  r.Field("x", &RotatingBar::x);
  r.Field("y", &RotatingBar::y);
  r.Field("z", &RotatingBar::z);
}
void RotatingBar::Update() {
  Spin(transform(), mb::Vector3(float(x), float(y), float(z)) * float(speed));
}

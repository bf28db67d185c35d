// Spinners: obstacles that turn their object at a constant rate, every frame, about one of its
// own axes. Rates are integers in degrees per second (so the turn does not depend on the frame
// rate); 0 stops a spinner and a negative rate reverses it. Whether touching one ends the run
// is up to the object's tag ("Hurdle"), not to these components.
#pragma once

#include <cstdint>

#include "platform/scene/component.h"

// The axis of its own frame a spinner turns about.
enum class SpinAxis { Up, Down, Forward, Right };

// The one spinner: about its own `A` axis at `speed`. The scene files name it by the classes
// below, one per axis, which add nothing but the name.
template <SpinAxis A>
class AxisSpinner : public mb::Component {
 public:
  static void Reflect(mb::Reflector& r) { r.Field("speed", &AxisSpinner::speed); }
  int32_t speed = 0;  // degrees per second
  void Update() override;
};
extern template class AxisSpinner<SpinAxis::Up>;
extern template class AxisSpinner<SpinAxis::Down>;
extern template class AxisSpinner<SpinAxis::Forward>;
extern template class AxisSpinner<SpinAxis::Right>;

// About its own up axis.
class MoveCylinder final : public AxisSpinner<SpinAxis::Up> {
  MB_COMPONENT(MoveCylinder)
};

// About its own up axis, as MoveCylinder (used for rings).
class RingerMove final : public AxisSpinner<SpinAxis::Up> {
  MB_COMPONENT(RingerMove)
};

// About its own down axis: the up axis, the opposite way round.
class CapsuleMove final : public AxisSpinner<SpinAxis::Down> {
  MB_COMPONENT(CapsuleMove)
};

// About its own forward axis.
class Capsulemovement final : public AxisSpinner<SpinAxis::Forward> {
  MB_COMPONENT(Capsulemovement)
};

// About its own right axis.
class CylinderMovement final : public AxisSpinner<SpinAxis::Right> {
  MB_COMPONENT(CylinderMovement)
};

// By the Euler angles (x, y, z) x speed per second, in its own frame: (0, 0, 1) with speed 90
// is a quarter turn per second about its forward axis.
class RotatingBar : public mb::Component {
  MB_COMPONENT(RotatingBar)
 public:
  static void Reflect(mb::Reflector& r);
  int32_t speed = 0;
  int32_t x = 0, y = 0, z = 0;  // Euler weights; degrees per second = weight x speed
  void Update() override;
};

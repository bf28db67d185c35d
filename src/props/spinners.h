// Spinners: obstacles that turn their object at a constant rate, every frame, about one of its
// own axes. Rates are integers in degrees per second (so the turn does not depend on the frame
// rate); 0 stops a spinner and a negative rate reverses it. Whether touching one ends the run
// is up to the object's tag ("Hurdle"), not to these components.
#pragma once

#include <cstdint>

#include "platform/scene/component.h"

// About its own up axis.
class MoveCylinder : public mb::Component {
  MB_COMPONENT(MoveCylinder)
 public:
  static void Reflect(mb::Reflector& r);
  int32_t speed = 0;  // degrees per second
  void Update() override;
};

// About its own up axis, as MoveCylinder (used for rings).
class RingerMove : public mb::Component {
  MB_COMPONENT(RingerMove)
 public:
  static void Reflect(mb::Reflector& r);
  int32_t speed = 0;  // degrees per second
  void Update() override;
};

// About its own down axis: the up axis, the opposite way round.
class CapsuleMove : public mb::Component {
  MB_COMPONENT(CapsuleMove)
 public:
  static void Reflect(mb::Reflector& r);
  int32_t speed = 0;  // degrees per second
  void Update() override;
};

// About its own forward axis.
class Capsulemovement : public mb::Component {
  MB_COMPONENT(Capsulemovement)
 public:
  static void Reflect(mb::Reflector& r);
  int32_t speed = 0;  // degrees per second
  void Update() override;
};

// About its own right axis.
class CylinderMovement : public mb::Component {
  MB_COMPONENT(CylinderMovement)
 public:
  static void Reflect(mb::Reflector& r);
  int32_t speed = 0;  // degrees per second
  void Update() override;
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

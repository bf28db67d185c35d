// WheelCollider: one wheel of a vehicle, on a child object of (or on) the vehicle's RigidBody.
//
// It has no shape: it touches the ground through its own ray down the suspension axis (the
// object's up), and raises no contact or trigger callbacks. Each internal substep it computes
// the suspension load, the tyre's slips and forces from the friction curves, and integrates
// the wheel's spin from the motor torque, the brake and the tyre's reaction; the forces push the
// body (and a dynamic ground body, the other way). README.md in this folder gives the model
// and its sources.
//
// Frame: the suspension's top (the wheel centre at full compression) is the object's position
// plus `center`; the wheel hangs up to suspensionDistance below it. The wheel rolls forward
// along the object's forward axis turned by steerAngle about its up axis (positive steers
// right).
#pragma once

#include "platform/physics/collider.h"

namespace mb {

// The suspension's spring: force = spring x (compression - targetPosition x distance)
//   + damper x compression speed, and never pulls.
struct JointSpring {
  static void Reflect(Reflector& r);
  float spring = 35000;         // newtons per metre
  float damper = 4000;          // newton seconds per metre
  float targetPosition = 0.5f;  // 0 = full extension, 1 = full compression
};

// Tyre friction coefficient by slip: rises from 0 to the extremum, eases to the asymptote,
// then stays there (cubic pieces with zero slope at both points). Values are coefficients
// (force = value x stiffness x load).
struct WheelFrictionCurve {
  static void Reflect(Reflector& r);
  float extremumSlip = 0.4f;
  float extremumValue = 1.0f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.0f;  // scales forces, not slips
  // Coefficient before stiffness at |slip|.
  float Evaluate(float slip) const;
  static WheelFrictionCurve Sideways();  // the default sideways curve (0.2, 1, 0.5, 0.75, 1)
};

struct WheelHit {
  Vector3 point{0};        // where the ray met the ground, world
  Vector3 normal{0};       // ground normal, world
  Vector3 forwardDir{0};   // rolling direction on the ground plane, world
  Vector3 sidewaysDir{0};  // to the right of forwardDir on the ground plane, world
  float force = 0;         // suspension load, newtons
  // Longitudinal slip: negative while the wheel spins faster than the ground passes
  // (accelerating), positive when slower (braking); +1 for a locked wheel.
  float forwardSlip = 0;
  // Sideways slip ratio v_side / (|v_forward| + 1 m/s): 0.4 is about a 22 degree slide.
  float sidewaysSlip = 0;
  float forwardForce = 0;  // tyre force along forwardDir, newtons (ours; not all engines report it)
  float sidewaysForce = 0;  // tyre force along sidewaysDir, newtons
  Collider* collider = nullptr;
};

namespace detail {
struct WheelState;
}

class WheelCollider : public Collider {
  MB_COMPONENT(WheelCollider)
 public:
  static void Reflect(Reflector& r);
  WheelCollider();
  ~WheelCollider() override;

  Vector3 center{0};                // object-local top of the suspension
  float radius = 0.3f;              // world units
  float mass = 1000;                // kilograms; spin inertia is a disc's, mass x radius^2 / 2
  float suspensionDistance = 0.2f;  // travel, world units
  JointSpring suspensionSpring;
  WheelFrictionCurve forwardFriction;
  WheelFrictionCurve sidewaysFriction = WheelFrictionCurve::Sideways();
  float wheelDampingRate = 0.25f;   // newton metre seconds per radian, > 0
  float forceAppPointDistance = 0;  // world units above the resting wheel's base

  // Inputs, read every substep.
  float motorTorque = 0;  // newton metres, positive drives forward
  float brakeTorque = 0;  // newton metres, >= 0
  // Share of brakeTorque the brake applies to the wheel (a property of the vehicle's brakes,
  // so that game code can keep its brake torques whatever wheel it runs on).
  float brakeTorqueScale = 1;
  float steerAngle = 0;  // degrees about the object's up, positive turns right

  // Outputs of the latest substep.
  float rpm() const;  // revolutions per minute, positive rolling forward
  bool isGrounded() const;
  float sprungMass() const;  // kilograms of the body this wheel carries at rest
  // False (leaving `hit` unchanged) while airborne.
  bool GetGroundHit(WheelHit& hit) const;
  // Centre and orientation of the wheel (steer and spin included), world, from the physics pose.
  void GetWorldPose(Vector3& position, Quaternion& rotation) const;

  bool isWheel() const override { return true; }
  void Describe(detail::ShapeDesc& out) const override;

 private:
  friend class detail::PhysicsWorld;
  friend struct detail::WheelState;
  std::unique_ptr<detail::WheelState> wheel_;
};

}  // namespace mb

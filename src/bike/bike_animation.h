// BikeAnimation: the rider on the bike. Every frame it feeds the rider's animator "speed"
// (signed), "right" (lean) and "grounded"; in the IK pass it pins hands and feet to the grips
// and pegs. A short probe ray ahead of the bike throws the rider off when the bike meets
// something above speed 50: he is detached, becomes a rag doll, the crash sound plays and the
// bike's `crash` is set. After `RestTime` seconds he is put back on the seat, the bike is lifted
// and set upright and `crash` cleared.
//
// Lives on the rider (`player`, which carries the Animator); the rider's bones below it carry the
// rag-doll bodies, colliders and joints, which never collide with the rider's own bike. Only
// this component writes the bike's `crash`.
//
// Put-back: the bike is righted through physics (an upward force, MovePosition and MoveRotation)
// onto its own heading, lifted so that its wheels hang just clear of the ground below it, and
// starts from rest. The righting can be lost when other frame code moves the same body before
// the next step, so one frame after a step has run the bike is checked, and a bike still tilted
// more than 10 degrees is set upright by writing its pose directly.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {
class Animator;
class AudioSource;
class RigidBody;
}  // namespace mb
class BikeControl;

struct IKPointsClass {
  mb::Ref<mb::Transform> rightHand, leftHand, rightFoot, leftFoot;
  static void Reflect(mb::Reflector& r);
};

class BikeAnimation : public mb::Component {
  MB_COMPONENT(BikeAnimation)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::Animator> animator;
  bool ikActive = false;
  float RestTime = 5;  // seconds as a rag doll
  IKPointsClass IKPoints;
  mb::Ref<mb::Transform> myBike;  // unset: the bike up the rider's parents
  mb::Ref<mb::Transform> player;
  mb::Ref<mb::Transform> eventPoint;  // where the crash probe starts
  mb::Ref<mb::AudioSource> crashSound;
  mb::Ref<mb::RigidBody> bikeRigidbody;
  mb::Ref<BikeControl> BikeScript;
  mb::Vector3 myPosition{0};
  mb::Quaternion myRotation{1, 0, 0, 0};
  float timer = 0;  // seconds of rag doll left; 0 seated
  float steer = 0;
  float speed = 0;
  float groundedTime = 0;
  bool grounded = true;
  int crashes = 0;  // times thrown off since creation (the run's count)

  static constexpr float kCrashSpeed = 50;  // bike speed units; strictly above throws off
  static constexpr float kProbeLength = 1;  // world units
  static constexpr float kSpeedUnitsPerMetrePerSecond = 2.7f;  // the bike's speed unit
  static constexpr float kLiftForce = 10000;                   // newtons, for one step
  static constexpr float kFootPegSpeed = 30;  // at or below, the left foot is left to the pose
  static constexpr float kGroundReach = 2;    // world units below the wheels the put-back looks
  static constexpr float kPutBackClearance = 0.05f;  // world units between wheels and ground

  void DisableRagdoll(bool active);

  void Awake() override;
  void Update() override;
  void OnAnimatorIK(int layerIndex) override;

 private:
  // The crash probe, and (at a low frame rate) the path the probe's start travelled since the
  // last frame; `thrownVelocity` gets the bike's velocity before the hit.
  bool ProbeHit(mb::Vector3& thrownVelocity);
  bool PathHit(const mb::Vector3& to, float speed) const;
  void PutBack(const BikeControl& bike, mb::RigidBody& rb);
  void CheckUpright();
  bool checkUpright_ = false;  // a put-back waits for its check
  mb::Vector3 putBackPosition_{0};
  mb::Quaternion putBackRotation_{1, 0, 0, 0};
  float putBackStepTime_ = 0;  // game time of the step before the put-back
  // The probe's start, the bike's speed and velocity at the last frame.
  bool lastProbeValid_ = false;
  mb::Vector3 lastProbeFrom_{0};
  float lastBikeSpeed_ = 0;
  mb::Vector3 lastBikeVelocity_{0};
};

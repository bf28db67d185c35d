#include "bike/bike_animation.h"

#include <algorithm>
#include <cmath>

#include "bike/bike_control.h"
#include "bike/heading.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/debug_draw.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"

using namespace mb;

namespace {
constexpr float kLeanReturnRate = 10;     // per second, lean back to 0
constexpr float kGroundedGraceRate = 10;  // per second off 2: 0.2 s
constexpr float kGroundedGrace = 2;
constexpr float kUprightToleranceDegrees = 10;
const Color kProbeColor(1, 0, 0);

// Every active object of a tree, depth first.
template <class F>
void EachActive(Transform& t, F&& call) {
  if (!t.gameObject().activeSelf()) return;
  call(t.gameObject());
  for (Transform* c : t.children()) EachActive(*c, call);
}
}  // namespace

void IKPointsClass::Reflect(Reflector& r) {
  r.Field("rightHand", &IKPointsClass::rightHand);
  r.Field("leftHand", &IKPointsClass::leftHand);
  r.Field("rightFoot", &IKPointsClass::rightFoot);
  r.Field("leftFoot", &IKPointsClass::leftFoot);
}

void BikeAnimation::Reflect(Reflector& r) {
  r.Field("ikActive", &BikeAnimation::ikActive);
  r.Field("RestTime", &BikeAnimation::RestTime);
  r.Field("IKPoints", &BikeAnimation::IKPoints);
  r.Field("myBike", &BikeAnimation::myBike);
  r.Field("player", &BikeAnimation::player);
  r.Field("eventPoint", &BikeAnimation::eventPoint);
  r.Field("crashSound", &BikeAnimation::crashSound);
  r.Method("DisableRagdoll", &BikeAnimation::DisableRagdoll);
}

void BikeAnimation::DisableRagdoll(bool active) {
  Transform* root = player.get();
  if (!root) return;
  EachActive(*root, [&](GameObject& o) {
    for (const auto& owned : o.components()) {
      Component* c = owned.get();
      if (auto* rb = ComponentCast<RigidBody>(c)) {
        if (rb->isKinematic() == active) rb->setIsKinematic(!active);
      } else if (auto* col = ComponentCast<Collider>(c)) {
        if (col->enabled() != active) col->setEnabled(active);
      }
    }
  });
}

void BikeAnimation::Awake() {
  // A bike template cannot name its own root: unset, the bike is the one the rider sits on.
  if (!myBike) {
    if (auto* bike = GetComponentInParent<BikeControl>()) myBike = &bike->transform();
  }
  if (Transform* bike = myBike.get()) BikeScript = bike->gameObject().GetComponent<BikeControl>();
  if (Transform* p = player.get()) {
    animator = p->gameObject().GetComponent<Animator>();
    myPosition = p->localPosition();
    myRotation = p->localRotation();
  }
  DisableRagdoll(true);
  if (Transform* bike = myBike.get()) bikeRigidbody = bike->gameObject().GetComponent<RigidBody>();
  // Thrown off in a fast crash, the rider starts inside his own bike's colliders: meeting them
  // he was squeezed between the bike and the wall and flung metres away. His bones never meet
  // his bike (other bikes and the world they still meet).
  RigidBody* bikeBody = bikeRigidbody.get();
  if (Transform* p = player.get(); p && bikeBody) {
    for (RigidBody* bone : p->gameObject().GetComponentsInChildren<RigidBody>(true)) {
      if (bone != bikeBody) Physics::IgnoreCollision(*bone, *bikeBody);
    }
  }
}

// The Part's probe: a ray 1 unit ahead of the event point (forward and slightly down in the air)
// at a bike speed above 50. Once a frame that misses what the physics steps met in between: at
// 15 frames per second a bike at speed 100 moves 2.5 m a frame, hits a wall between two probes
// and stands still against it (or its event point inside it) at the next, and the rider stayed
// on. So the path the event point travelled since the last frame is probed too, at the speed
// the bike had along it (the larger of the two frames'); at 60 frames per second and below speed
// 160 that path lies inside the last frame's probe, so nothing changes there.
bool BikeAnimation::ProbeHit(Vector3& thrownVelocity) {
  Transform* from = eventPoint.get();
  BikeControl* bike = BikeScript.get();
  if (!from || !bike) {
    lastProbeValid_ = false;
    return false;
  }
  RigidBody* bikeBody = bikeRigidbody.get();
  const Vector3 velocity = bikeBody ? bikeBody->velocity() : Vector3(0);
  Vector3 dir =
      bike->grounded ? from->forward() : glm::normalize(from->TransformDirection({0, -0.25f, 1}));
  const Vector3 origin = from->position();
  DebugDraw::Line(origin, origin + dir * kProbeLength, kProbeColor);

  bool hitNow = false;
  RaycastHit hit;
  if (bike->speed > kCrashSpeed && Physics::Raycast(origin, dir, hit, kProbeLength)) {
    // The bike does not crash into itself (nor into the rider lying on it).
    Transform* hitTransform = hit.transform();
    hitNow = hitTransform && &hitTransform->root() != &transform().root();
  }
  const float pathSpeed = std::max(bike->speed, lastBikeSpeed_);
  const bool hitOnTheWay =
      !hitNow && lastProbeValid_ && pathSpeed > kCrashSpeed && PathHit(origin, pathSpeed);
  thrownVelocity =
      glm::length(lastBikeVelocity_) > glm::length(velocity) ? lastBikeVelocity_ : velocity;

  lastProbeValid_ = true;
  lastProbeFrom_ = origin;
  lastBikeSpeed_ = bike->speed;
  lastBikeVelocity_ = velocity;
  return hitNow || hitOnTheWay;
}

bool BikeAnimation::PathHit(const Vector3& to, float speed) const {
  const Vector3 travel = to - lastProbeFrom_;
  const float length = glm::length(travel);
  if (length < 1e-4f) return false;
  // Farther than the bike could have gone in the frame: it was placed (a start, a put-back,
  // a revive), not ridden there.
  const float reach = speed / kSpeedUnitsPerMetrePerSecond * Time::deltaTime();
  if (length > reach * 1.5f + kProbeLength) return false;
  for (const RaycastHit& hit : Physics::RaycastAll(lastProbeFrom_, travel / length, length)) {
    Transform* t = hit.transform();
    if (t && &t->root() != &transform().root()) return true;
  }
  return false;
}

void BikeAnimation::Update() {
  const float dt = Time::deltaTime();
  BikeControl* bike = BikeScript.get();
  Transform* rider = player.get();
  Animator* anim = animator.get();

  // 1. Rest time.
  if (timer != 0) timer = math::MoveTowards(timer, 0, dt);

  // 2-3. Crash probe: thrown off.
  Vector3 thrownVelocity(0);
  if (ProbeHit(thrownVelocity)) {
    if (rider && rider->parent()) {
      if (AudioSource* s = crashSound.get()) s->Play();
      rider->SetParent(nullptr, true);
      ++crashes;
      DisableRagdoll(true);
      // He flies on with the bike's momentum from before the hit (at a low frame rate the wall
      // has already stopped the bike). The bones' own velocities are those of their kinematic
      // sweeps after the animation, which spike when a pose changes in a step.
      const Vector3 v = thrownVelocity;
      for (RigidBody* rb : rider->gameObject().GetComponentsInChildren<RigidBody>()) {
        rb->setVelocity(v);
        rb->setAngularVelocity(Vector3(0));
      }
    }
    DisableRagdoll(true);
    if (anim) anim->setEnabled(false);
    if (bike) bike->crash = true;
    timer = RestTime;
    checkUpright_ = false;
  }

  // 4. Seated (or back at the end of the rest): animation on, rag doll off, on the seat.
  if (timer == 0) {
    if (anim && !anim->enabled()) anim->setEnabled(true);
    DisableRagdoll(false);
    Transform* seat = bike ? bike->bikeSetting.MainBody.get() : nullptr;
    if (rider && seat) {
      if (rider->parent() != seat) rider->SetParent(seat, true);
      if (rider->localPosition() != myPosition) rider->setLocalPosition(myPosition);
      if (rider->localRotation() != myRotation) rider->setLocalRotation(myRotation);
    }
    if (bike && bike->crash) {
      if (RigidBody* rb = bikeRigidbody.get()) PutBack(*bike, *rb);
      lastProbeValid_ = false;  // lifted and set upright: not a path ridden
      bike->crash = false;
      checkUpright_ = true;
      putBackStepTime_ = Time::fixedTime();
    } else if (checkUpright_) {
      CheckUpright();
    }
  }

  // 5. Animation parameters.
  if (anim && anim->enabled() && bike) {
    if (bike->speed > kCrashSpeed && grounded) {
      steer = bike->steer;
    } else {
      steer = math::MoveTowards(steer, 0, kLeanReturnRate * dt);
    }
    if (bike->grounded) {
      groundedTime = kGroundedGrace;
      grounded = true;
    } else {
      groundedTime = math::MoveTowards(groundedTime, 0, kGroundedGraceRate * dt);
      if (groundedTime == 0) grounded = false;
    }
    speed = (bike->currentGear <= 0 && bike->Backward) ? -bike->speed : bike->speed;
    anim->SetFloat("speed", speed);
    anim->SetFloat("right", steer);
    anim->SetBool("grounded", grounded);
  }
}

// Upright on the bike's own heading (this component's object is the rider, who lay as a rag
// doll until now), and lifted so that its wheels hang just clear of what lies below: stood up
// where it lay, a bike on its side sank its wheels' suspension tops into the ground, where their
// rays find nothing, and it could not drive.
void BikeAnimation::PutBack(const BikeControl& bike, RigidBody& rb) {
  Transform& bikeT = rb.transform();
  putBackRotation_ = bike::Upright(rb.rotation());
  putBackPosition_ = rb.position();
  // Height of the bike's origin above its wheels' lowest point, suspension fully out.
  float standHeight = 0;
  for (int i = 0; i < 2; ++i) {
    const WheelCollider* col = bike.wheel(i).collider.get();
    if (!col) continue;
    const Transform& node = col->transform();
    const float bottom = bikeT.InverseTransformPoint(node.TransformPoint(col->center)).y -
                         col->suspensionDistance - col->radius;
    standHeight = std::max(standHeight, -bottom);
  }
  if (standHeight > 0) {
    const Vector3 from = putBackPosition_ + Vector3(0, standHeight, 0);
    const Transform* self = &bikeT.root();
    for (const RaycastHit& hit :
         Physics::RaycastAll(from, -math::kUp, standHeight + kGroundReach)) {
      Transform* t = hit.transform();
      if (!t || &t->root() == self) continue;
      putBackPosition_.y =
          std::max(putBackPosition_.y, hit.point.y + standHeight + kPutBackClearance);
      break;
    }
  }
  rb.AddForce({0, kLiftForce, 0}, ForceMode::Force);
  rb.MovePosition(putBackPosition_);
  rb.MoveRotation(putBackRotation_);
  // It starts from rest: a bike still tumbling when the rest ran out would tip over again.
  rb.setVelocity(Vector3(0));
  rb.setAngularVelocity(Vector3(0));
}

// Once a physics step has taken the put-back: a bike still tilted (the righting was lost to
// another move of the body in the same frame) is stood up by writing its pose.
void BikeAnimation::CheckUpright() {
  if (Time::fixedTime() == putBackStepTime_) return;  // no step yet
  checkUpright_ = false;
  RigidBody* rb = bikeRigidbody.get();
  if (!rb) return;
  Vector3 up = rb->rotation() * math::kUp;
  if (math::Angle(up, math::kUp) <= kUprightToleranceDegrees) return;
  Log::Info("BikeAnimation: the bike was still tilted after the put-back; set upright directly");
  Transform& t = rb->transform();
  Vector3 p = t.position();
  p.y = std::max(p.y, putBackPosition_.y);
  t.SetPositionAndRotation(p, putBackRotation_);
  rb->setAngularVelocity(Vector3(0));
}

void BikeAnimation::OnAnimatorIK(int) {
  Animator* anim = animator.get();
  if (!anim || !anim->enabled()) return;
  if (!ikActive) {
    anim->SetIKPositionWeight(AvatarIKGoal::RightHand, 0);
    anim->SetIKRotationWeight(AvatarIKGoal::RightHand, 0);
    return;
  }
  for (AvatarIKGoal g : {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand, AvatarIKGoal::RightFoot,
                         AvatarIKGoal::LeftFoot}) {
    anim->SetIKPositionWeight(g, 1);
    anim->SetIKRotationWeight(g, 1);
  }
  auto pin = [&](AvatarIKGoal g, Transform* point) {
    if (!point) return;
    anim->SetIKPosition(g, point->position());
    anim->SetIKRotation(g, point->rotation());
  };
  pin(AvatarIKGoal::LeftHand, IKPoints.leftHand.get());
  if (speed > -1) {
    pin(AvatarIKGoal::RightHand, IKPoints.rightHand.get());
    pin(AvatarIKGoal::RightFoot, IKPoints.rightFoot.get());
    BikeControl* bike = BikeScript.get();
    if (bike && bike->speed > kFootPegSpeed) pin(AvatarIKGoal::LeftFoot, IKPoints.leftFoot.get());
  }
}

/*
 * Builds a display-only double of a bike template under this object and seats its rider. The
 * recursive copy brings over names, local transforms and mesh rendering, but no other components,
 * so nothing in the double drives or simulates. Because names and nesting are kept, the seating
 * step can then find the rider and grip points in the double by their path in the template, which
 * is why the copy must come first. From then on ShowroomRider holds the animator's inputs steady
 * and pins hands and feet to those points, while Turntable separately rotates whatever object
 * carries it.
 */
#include "menus/bike_showcase.h"

#include <string>

#include "bike/bike_animation.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

void BikeShowcase::Reflect(mb::Reflector& r) { r.Field("bike", &BikeShowcase::bike); }

void BikeShowcase::Awake() {
  if (built_) return;
  // Set before the template check, so a missing template is reported once and not tried again.
  built_ = true;
  const mb::GameObject* original = bike.get();
  if (!original) {
    mb::Log::Error("BikeShowcase on '" + gameObject().name() + "': no bike template");
    return;
  }
  mb::GameObject* copy = BuildDisplayCopy(*original, transform());
  SeatRider(*original, *copy);
}

namespace {

// The path of `t` below `root` ("MainBody/Steer/GripR"), or "" when it is not below it.
std::string PathBelow(const mb::Transform* t, const mb::Transform& root) {
  std::string path;
  // Names are prepended on the way up: "GripR", then "Steer/GripR", then "MainBody/Steer/GripR".
  // Running out of parents before meeting the root leaves t null, which gives "".
  for (; t && t != &root; t = t->parent()) {
    path = path.empty() ? t->gameObject().name() : t->gameObject().name() + "/" + path;
  }
  return t == &root ? path : "";
}

}  // namespace

void BikeShowcase::SeatRider(const mb::GameObject& original, mb::GameObject& copy) {
  const BikeAnimation* rig = original.GetComponentInChildren<BikeAnimation>(true);
  if (!rig) return;  // a bike without a rider
  const mb::Transform& from = original.transform();
  auto copyOf = [&](const mb::Transform* t) -> mb::Transform* {
    const std::string path = PathBelow(t, from);
    // The root itself also has an empty path, so it maps to null like a point outside the
    // template.
    return path.empty() ? nullptr : copy.transform().Find(path);
  };
  const mb::Transform* riderFrom = rig->player.get();
  // A rig that names no player is taken to sit on the rider itself.
  if (!riderFrom) riderFrom = &rig->transform();
  mb::Transform* rider = copyOf(riderFrom);
  const auto* animFrom = riderFrom->gameObject().GetComponent<mb::Animator>();
  // The bike stays on show without an animated rider if any of these is missing.
  if (!rider || !animFrom || animFrom->controller.empty()) return;
  // Bound after the bones are copied: their template poses are the bind pose, as in a level.
  auto* anim = rider->gameObject().AddComponent<mb::Animator>();
  anim->controller = animFrom->controller;
  std::string error;
  std::shared_ptr<const mb::AnimController> controller =
      mb::AnimController::Load(anim->controller, error);
  if (!controller) {
    mb::Log::Error("BikeShowcase on '" + copy.name() + "': " + error);
    return;
  }
  anim->SetController(std::move(controller));
  auto* seat = rider->gameObject().AddComponent<ShowroomRider>();
  // A point with no counterpart in the copy stays null, and OnAnimatorIK then leaves that limb to
  // the animation.
  seat->rightHand = copyOf(rig->IKPoints.rightHand.get());
  seat->leftHand = copyOf(rig->IKPoints.leftHand.get());
  seat->rightFoot = copyOf(rig->IKPoints.rightFoot.get());
  seat->leftFoot = copyOf(rig->IKPoints.leftFoot.get());
}

void ShowroomRider::Reflect(mb::Reflector& r) {
  r.Field("rightHand", &ShowroomRider::rightHand);
  r.Field("leftHand", &ShowroomRider::leftHand);
  r.Field("rightFoot", &ShowroomRider::rightFoot);
  r.Field("leftFoot", &ShowroomRider::leftFoot);
}

void ShowroomRider::Update() {
  if (auto* anim = GetComponent<mb::Animator>()) {
    anim->SetFloat("speed", kPoseSpeed);
    anim->SetFloat("right", 0);
    anim->SetBool("grounded", true);
  }
}

void ShowroomRider::OnAnimatorIK(int) {
  auto* anim = GetComponent<mb::Animator>();
  if (!anim) return;
  auto pin = [anim](mb::AvatarIKGoal g, const mb::Transform* point) {
    if (!point) return;
    // Full weight puts the limb on its point instead of blending with the clip. The pose is read
    // again on each IK pass, so the limbs follow the bike as it turns.
    anim->SetIKPositionWeight(g, 1);
    anim->SetIKRotationWeight(g, 1);
    anim->SetIKPosition(g, point->position());
    anim->SetIKRotation(g, point->rotation());
  };
  pin(mb::AvatarIKGoal::RightHand, rightHand.get());
  pin(mb::AvatarIKGoal::LeftHand, leftHand.get());
  pin(mb::AvatarIKGoal::RightFoot, rightFoot.get());
  pin(mb::AvatarIKGoal::LeftFoot, leftFoot.get());
}

mb::GameObject* BikeShowcase::BuildDisplayCopy(const mb::GameObject& original,
                                               mb::Transform& parent) {
  mb::GameObject* copy = mb::GameObject::Create(original.name());
  mb::Transform& t = copy->transform();
  // Parented without keeping the world pose, since the template's local values are written right
  // after.
  t.SetParent(&parent, /*keepWorld=*/false);
  const mb::Transform& from = original.transform();
  t.setLocalPosition(from.localPosition());
  t.setLocalRotation(from.localRotation());
  t.setLocalScale(from.localScale());
  const auto* filter = original.GetComponent<mb::MeshFilter>();
  const auto* renderer = original.GetComponent<mb::MeshRenderer>();
  // A node without a complete mesh setup is still created, empty: its children need its transform,
  // and the path lookup needs its name.
  if (filter && renderer && filter->mesh) {
    copy->AddComponent<mb::MeshFilter>()->mesh = filter->mesh;
    auto* r = copy->AddComponent<mb::MeshRenderer>();
    r->material = renderer->material;
    r->castShadows = renderer->castShadows;
    r->receiveShadows = renderer->receiveShadows;
  }
  for (const mb::Transform* child : from.children()) {
    // Inactive children are left out with everything below them. The template's root isn't tested,
    // so an inactive template can still be shown.
    if (child->gameObject().activeSelf()) BuildDisplayCopy(child->gameObject(), t);
  }
  return copy;
}

void Turntable::Reflect(mb::Reflector& r) {
  r.Field("degreesPerSecond", &Turntable::degreesPerSecond);
}

void Turntable::Update() {
  // Scaling by frame time keeps the speed independent of frame rate: 30 degrees per second over a
  // 0.02 s frame turns 0.6 degrees.
  transform().Rotate(mb::Vector3{0, degreesPerSecond * mb::Time::deltaTime(), 0});
}

/*
 * Builds a look-only copy of a bike template under this object and turns objects at a steady rate.
 * Awake starts the copy, which walks the template's hierarchy and takes over just names, local
 * transforms and mesh rendering, so no scripts or physics come along.
 */
#include "menus/bike_showcase.h"

#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

void BikeShowcase::Reflect(mb::Reflector& r) { r.Field("bike", &BikeShowcase::bike); }

void BikeShowcase::Awake() {
  if (built_) return;
  // Set before the template check, so a second Awake neither builds another copy nor logs the
  // error again.
  built_ = true;
  const mb::GameObject* original = bike.get();
  if (!original) {
    mb::Log::Error("BikeShowcase on '" + gameObject().name() + "': no bike template");
    return;
  }
  BuildDisplayCopy(*original, transform());
}

mb::GameObject* BikeShowcase::BuildDisplayCopy(const mb::GameObject& original,
                                               mb::Transform& parent) {
  mb::GameObject* copy = mb::GameObject::Create(original.name());
  mb::Transform& t = copy->transform();
  t.SetParent(&parent, /*keepWorld=*/false);
  const mb::Transform& from = original.transform();
  t.setLocalPosition(from.localPosition());
  t.setLocalRotation(from.localRotation());
  t.setLocalScale(from.localScale());
  const auto* filter = original.GetComponent<mb::MeshFilter>();
  const auto* renderer = original.GetComponent<mb::MeshRenderer>();
  // A node without something to draw is still created, as its transform places the children below
  // it.
  if (filter && renderer && filter->mesh) {
    copy->AddComponent<mb::MeshFilter>()->mesh = filter->mesh;
    auto* r = copy->AddComponent<mb::MeshRenderer>();
    r->material = renderer->material;
    r->castShadows = renderer->castShadows;
    r->receiveShadows = renderer->receiveShadows;
  }
  for (const mb::Transform* child : from.children()) {
    // An inactive child is left out with its whole subtree; the template's root is copied whatever
    // its own state.
    if (child->gameObject().activeSelf()) BuildDisplayCopy(child->gameObject(), t);
  }
  return copy;
}

void Turntable::Reflect(mb::Reflector& r) {
  r.Field("degreesPerSecond", &Turntable::degreesPerSecond);
}

void Turntable::Update() {
  // Scaling by frame time keeps the speed independent of frame rate: 30 degrees per second over
  // 0.02 s turns 0.6 degrees.
  transform().Rotate(mb::Vector3{0, degreesPerSecond * mb::Time::deltaTime(), 0});
}

/*
 * Turns a camera's fields and its object's pose into view and projection matrices, and converts
 * points between pixels and world space. The pixel viewport sets the aspect ratio, which feeds the
 * projection; both directions of conversion combine that projection with the view matrix. These
 * results are recomputed on every call, so a changed field or pose shows at once. Enabling puts
 * the camera in the render world's shared list, and disabling or destruction takes it out.
 */
#include "platform/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/screen.h"
#include "platform/render/render_world.h"
#include "platform/scene/game_object.h"

namespace mb {

void Camera::Reflect(Reflector& r) {
  r.Field("fieldOfView", &Camera::fieldOfView);
  r.Field("nearClipPlane", &Camera::nearClipPlane);
  r.Field("farClipPlane", &Camera::farClipPlane);
  r.Field("clearFlags", &Camera::clearFlags);
  r.Field("backgroundColor", &Camera::backgroundColor);
  r.Field("depth", &Camera::depth);
  r.Field("rect", &Camera::rect);
}

Camera::~Camera() { detail::RenderWorld::Remove(detail::RenderWorld::Get().cameras, this); }

Camera* Camera::main() {
  for (GameObject* o : GameObject::FindGameObjectsWithTag("MainCamera")) {
    for (Camera* c : o->GetComponents<Camera>()) {
      if (c->isActiveAndEnabled()) return c;
    }
  }
  return nullptr;
}

Vector4 Camera::pixelRect() const {
  float w = float(Screen::width()), h = float(Screen::height());
  // The one-pixel floor keeps aspect() and ScreenPointToRay from dividing by zero when the screen
  // or rect is empty.
  return {rect.x * w, rect.y * h, std::max(1.0f, rect.z * w), std::max(1.0f, rect.w * h)};
}

float Camera::aspect() const {
  Vector4 r = pixelRect();
  return r.z / r.w;
}

Matrix4 Camera::worldToCameraMatrix() const {
  // Rigid part of the camera's pose only: a scaled camera object does not zoom.
  Matrix4 pose = math::TRS(transform().position(), transform().rotation(), Vector3(1));
  // The flip acts after the inverse: a point 5 units ahead has z = 5 in camera space and leaves as
  // -5, as glm::perspective expects.
  return glm::scale(Matrix4(1), Vector3(1, 1, -1)) * glm::inverse(pose);
}

Matrix4 Camera::projectionMatrix() const {
  float fov = math::Clamp(fieldOfView, 1, 179);
  float n = std::max(1e-4f, nearClipPlane);
  // Keeps far beyond near, since equal planes would make the projection divide by zero.
  float f = std::max(n * 1.001f, farClipPlane);
  return glm::perspective(fov * math::kDeg2Rad, aspect(), n, f);
}

Ray Camera::ScreenPointToRay(const Vector2& pixel) const {
  Vector4 r = pixelRect();
  Vector2 ndc{(pixel.x - r.x) / r.z * 2 - 1, (pixel.y - r.y) / r.w * 2 - 1};
  Matrix4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
  Vector4 nearP = inv * Vector4(ndc, -1, 1);
  Vector4 farP = inv * Vector4(ndc, 1, 1);
  Vector3 a = Vector3(nearP) / nearP.w, b = Vector3(farP) / farP.w;
  return {a, glm::normalize(b - a)};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  Vector4 view = worldToCameraMatrix() * Vector4(world, 1);
  Vector4 clip = projectionMatrix() * view;
  Vector4 r = pixelRect();
  // w is the distance in front: zero in the camera's plane and negative behind it, where x and y
  // come out mirrored, so callers must check the returned z.
  float w = clip.w != 0 ? clip.w : 1e-6f;
  Vector2 ndc = Vector2(clip) / w;
  return {r.x + (ndc.x + 1) * 0.5f * r.z, r.y + (ndc.y + 1) * 0.5f * r.w, -view.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& pixel) const {
  Ray ray = ScreenPointToRay(Vector2(pixel));
  // Along the ray until the point is `pixel.z` in front of the camera.
  Vector3 fwd = transform().forward();
  Vector3 camPos = transform().position();
  float along = glm::dot(ray.direction, fwd);
  float startDepth = glm::dot(ray.origin - camPos, fwd);
  // The ray starts on the near plane and may slant: with startDepth 0.3, along 0.8 and pixel.z 10,
  // t = 9.7 / 0.8 = 12.125.
  float t = along > 1e-6f ? (pixel.z - startDepth) / along : 0;
  return ray.GetPoint(t);
}

void Camera::OnEnable() { detail::RenderWorld::Add(detail::RenderWorld::Get().cameras, this); }
void Camera::OnDisable() { detail::RenderWorld::Remove(detail::RenderWorld::Get().cameras, this); }
void Camera::OnDestroy() { detail::RenderWorld::Remove(detail::RenderWorld::Get().cameras, this); }

}  // namespace mb

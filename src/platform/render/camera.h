// A perspective camera. Every enabled camera draws, in order of `depth`; the game's main camera
// is the first enabled one on an active object tagged "MainCamera".
//
// Screen points are pixels with the origin at the bottom-left (as Input reports touches).
// The engine's axes are left-handed (x right, y up, z forward): the camera looks along its
// object's +z with +x to the right of the screen; the renderer converts to GL's clip space.
#pragma once

#include <array>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {

enum class CameraClear { Skybox, SolidColor, Depth, Nothing };
template <>
struct EnumNames<CameraClear> {
  static constexpr std::array<const char*, 4> names{"skybox", "solidColor", "depth", "nothing"};
};

class Camera : public Component {
  MB_COMPONENT(Camera)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);
  ~Camera() override;

  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;  // world units
  float farClipPlane = 1000;   // world units
  CameraClear clearFlags = CameraClear::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  float depth = 0;           // lower draws first
  Vector4 rect{0, 0, 1, 1};  // viewport: x, y, width, height as shares of the screen

  static Camera* main();

  // Viewport in pixels (x, y from the bottom-left, width, height) and its aspect ratio.
  Vector4 pixelRect() const;
  float aspect() const;

  // GL conventions (right-handed view space looking down -z): the z flip of the engine's
  // left-handed space is part of the view matrix.
  Matrix4 worldToCameraMatrix() const;
  Matrix4 projectionMatrix() const;

  // A ray from the camera through a screen pixel (origin on the near plane).
  Ray ScreenPointToRay(const Vector2& pixel) const;
  Ray ScreenPointToRay(const Vector3& pixel) const { return ScreenPointToRay(Vector2(pixel)); }
  // Pixel position of a world point; z is its distance in front of the camera (world units,
  // negative behind it).
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  // The world point at pixel (x, y) and z world units in front of the camera.
  Vector3 ScreenToWorldPoint(const Vector3& pixel) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace mb

// Debug drawing: lines, wire boxes and spheres, drawn only in the debug view (off by default).
// Shapes are queued by frame code and read by the renderer; a shape with a duration stays
// for that many seconds of unscaled time.
#pragma once

#include <vector>

#include "platform/core/math.h"

namespace mb {

struct DebugShape {
  enum class Kind { Line, WireBox, WireSphere } kind = Kind::Line;
  Vector3 a{0};                     // line start; box or sphere centre
  Vector3 b{0};                     // line end; box size (world units)
  Quaternion rotation{1, 0, 0, 0};  // box orientation
  float radius = 0;                 // sphere radius (world units)
  Color color;
  float secondsLeft = 0;  // 0: this frame only
};

class DebugDraw {
 public:
  static void Line(const Vector3& from, const Vector3& to, const Color& color = Color::White(),
                   float durationSeconds = 0);
  static void WireBox(const Vector3& centre, const Vector3& size, const Quaternion& rotation,
                      const Color& color = Color::White(), float durationSeconds = 0);
  static void WireSphere(const Vector3& centre, float radius, const Color& color = Color::White(),
                         float durationSeconds = 0);

  static bool Enabled();
  static void SetEnabled(bool on);
  static const std::vector<DebugShape>& Shapes();
  // Called once per frame after rendering: drops shapes whose time is over.
  static void EndFrame(float unscaledDeltaSeconds);
  static void Clear();
};

}  // namespace mb

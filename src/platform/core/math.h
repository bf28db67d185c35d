// Engine math conventions on top of GLM.
//
// Axes: x right, y up, z forward (left-handed, as the game's numbers assume).
// Angles are degrees everywhere in the engine's public API.
// Euler (x, y, z) applies z about forward, then x about right, then y about up:
// R = Ry(y) * Rx(x) * Rz(z). A rotation from Euler (0, 90, 0) turns forward into right;
// a positive x pitches the nose down; a positive z turns right into up.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace mb {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;  // glm stores (w, x, y, z); construct with Quaternion(w, x, y, z)
using Matrix4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// A half-line from `origin` along the unit vector `direction` (world units).
struct Ray {
  Vector3 origin{0};
  Vector3 direction{0, 0, 1};
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline constexpr Vector3 kRight{1, 0, 0};
inline constexpr Vector3 kUp{0, 1, 0};
inline constexpr Vector3 kForward{0, 0, 1};

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
// a + (b - a) * clamp(f, 0, 1).
float Lerp(float a, float b, float f);
Vector3 Lerp(const Vector3& a, const Vector3& b, float f);
// Unclamped f.
float LerpUnclamped(float a, float b, float f);
float InverseLerp(float a, float b, float v);
// Lerp along the shorter arc: the difference is wrapped into -180 ... 180 first (degrees).
float LerpAngle(float a, float b, float f);
// A step of at most maxDelta towards target that never passes it.
float MoveTowards(float current, float target, float maxDelta);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance);
// MoveTowards along the shorter arc (degrees).
float MoveTowardsAngle(float current, float target, float maxDelta);
// t wrapped into [0, length).
float Repeat(float t, float length);
// t bounced between 0 and length.
float PingPong(float t, float length);
// Signed shortest difference target - current, in -180 ... 180 (degrees).
float DeltaAngle(float current, float target);
// Critically damped smoothing of an angle (degrees): the target is first moved to within
// 180 degrees of current. With T = max(0.0001, smoothTime), w = 2 / T, x = w * dt and
// e = 1 / (1 + x + 0.48 x^2 + 0.235 x^3): c = current - target; t1 = (velocity + w * c) * dt;
// velocity = (velocity - w * t1) * e; result = target + (c + t1) * e. A result past the
// target snaps to it with velocity (result - target) / dt = 0. No speed limit.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime);
// The same smoothing for a plain value (no wrapping).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);
float Sign(float v);  // 1 for v >= 0, else -1 (as the game's code expects)
bool Approximately(float a, float b);

// Rotations.
Quaternion Euler(const Vector3& eulerDegrees);
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
// Euler angles of a rotation: x in -90 ... 90 reported as 0 ... 90 or 270 ... 360,
// y and z in 0 ... 360.
Vector3 ToEuler(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
// A zero forward gives the identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = kUp);
// Normalised interpolation along the shorter way; t clamped to 0 ... 1.
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
// Angle between two rotations in degrees.
float Angle(const Quaternion& a, const Quaternion& b);
// Angle between two vectors in degrees (0 ... 180).
float Angle(const Vector3& a, const Vector3& b);
// Signed angle from a to b about axis, degrees.
float SignedAngle(const Vector3& a, const Vector3& b, const Vector3& axis);
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
// Length-limited copy of v.
Vector3 ClampMagnitude(const Vector3& v, float maxLength);
// Translation * rotation * scale.
Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

}  // namespace math
}  // namespace mb

/*
 * Implements degree-based scalar, vector and rotation helpers that keep no state between calls;
 * SmoothDamp hands its running velocity back to the caller. Angle code brings a difference into
 * the half turn around zero with Repeat and DeltaAngle, then leaves the work to the plain-number
 * functions. Euler and axis-angle rotations are computed in double and narrowed to float at the
 * end. Degenerate rotation input, such as a zero quaternion or axis, mostly ends as the identity,
 * through NormalizedOrIdentity or an early return.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace mb::math {

namespace {

// Double versions of the header's float constants, so that converting an angle does not lose
// digits before the sine and cosine.
constexpr double kPiD = 3.14159265358979323846;
constexpr double kDeg2RadD = kPiD / 180.0;
constexpr double kRad2DegD = 180.0 / kPiD;

// Wraps degrees into [0, 360) and makes sure float rounding cannot report 360.
float Wrap360(double degrees) {
  // fmod keeps the sign of its input: -30 stays -30 here and becomes 330 after the next line.
  double w = std::fmod(degrees, 360.0);
  if (w < 0) w += 360.0;
  float f = static_cast<float>(w);
  // A tiny negative input such as -1e-9 becomes 359.999999999 in double, which rounds to 360 as a
  // float and is reported as 0. The negated comparison turns NaN into 0 too.
  if (!(f < 360.0f) || f < 0.0f) f = 0.0f;
  return f;
}

// unitAxis must have length 1, or the result is not a unit quaternion.
glm::dquat AngleAxisD(double radians, const glm::dvec3& unitAxis) {
  double h = radians * 0.5;
  double s = std::sin(h);
  return glm::dquat(std::cos(h), unitAxis.x * s, unitAxis.y * s, unitAxis.z * s);
}

// Zero, NaN and infinite squared lengths give the identity; the negated comparison is what catches
// NaN.
Quaternion NormalizedOrIdentity(const Quaternion& q) {
  float len2 = glm::dot(q, q);
  if (!(len2 > 0.0f) || !std::isfinite(len2)) return Quaternion(1, 0, 0, 0);
  return q * (1.0f / std::sqrt(len2));
}

}  // namespace

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

float Lerp(float a, float b, float f) { return a + (b - a) * Clamp01(f); }

Vector3 Lerp(const Vector3& a, const Vector3& b, float f) { return a + (b - a) * Clamp01(f); }

float LerpUnclamped(float a, float b, float f) { return a + (b - a) * f; }

// Also works for a falling range: from 10 to 0, the value 2.5 gives -7.5 / -10 = 0.75. Equal ends
// give 0 instead of a division by zero.
float InverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  return Clamp01((v - a) / (b - a));
}

// floor rounds down for negatives too, so Repeat(-30, 360) is -30 + 360 = 330. A zero, negative or
// NaN length gives 0.
float Repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  float r = t - std::floor(t / length) * length;
  if (r < 0.0f) r = 0.0f;
  if (r >= length) r = 0.0f;  // float rounding of a value just below a multiple of length
  return r;
}

// Folds a sawtooth of twice the length: for t = 5 and length = 3, Repeat gives 5 and the result is
// 3 - |5 - 3| = 1.
float PingPong(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  float r = Repeat(t, length * 2.0f);
  return length - std::fabs(r - length);
}

// From 350 to 10 the raw difference -340 wraps to 20; from 10 to 350 it is 340, which becomes -20.
// Exactly half a turn stays +180.
float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// The result is not wrapped back: going from 350 to 10 with f = 1 gives 370.
float LerpAngle(float a, float b, float f) { return a + DeltaAngle(a, b) * Clamp01(f); }

float MoveTowards(float current, float target, float maxDelta) {
  float diff = target - current;
  if (std::fabs(diff) <= maxDelta) return target;
  return current + Sign(diff) * maxDelta;
}

// The zero-distance test protects the division when maxDistance is negative, since the first test
// does not hold then.
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
  Vector3 diff = target - current;
  float dist = glm::length(diff);
  if (dist <= maxDistance || dist == 0.0f) return target;
  return current + diff * (maxDistance / dist);
}

// Within reach it returns target as given, not current + delta. A partial step is not wrapped:
// from 350 towards 10 by 15 gives 365. With maxDelta exactly 20 the strict test fails and
// MoveTowards returns 370, the same direction as 10.
float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

// velocity is both input and output, so a caller keeps one per smoothed value and passes it back
// each step. From 0 towards 10 at rest, with smoothTime 1 and deltaTime 0.1: w = 2, x = 0.2, e is
// about 0.819, t1 = -2, velocity becomes about 3.28 and the result about 0.17.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  float T = std::max(0.0001f, smoothTime);
  float w = 2.0f / T;
  float x = w * deltaTime;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float c = current - target;
  float t1 = (velocity + w * c) * deltaTime;
  velocity = (velocity - w * t1) * e;
  float result = target + (c + t1) * e;
  // Past the target is judged from the side where current started. When current equals target
  // neither test holds, so leftover velocity still carries the value on.
  if ((target > current && result > target) || (target < current && result < target)) {
    result = target;
    velocity = 0.0f;  // (result - target) / dt
  }
  return result;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime) {
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, deltaTime);
}

float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

// The relative part serves large values (at 1000 the tolerance is 0.001); the fixed floor of 8 *
// FLT_EPSILON serves values near zero, where a relative one would shrink to nothing.
bool Approximately(float a, float b) {
  return std::fabs(b - a) <
         std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), FLT_EPSILON * 8.0f);
}

// ---- Rotations ----

Quaternion Euler(const Vector3& e) {
  // R = Ry(y) * Rx(x) * Rz(z); computed in double so that right angles come out clean.
  glm::dquat qy = AngleAxisD(e.y * kDeg2RadD, glm::dvec3(0, 1, 0));
  glm::dquat qx = AngleAxisD(e.x * kDeg2RadD, glm::dvec3(1, 0, 0));
  glm::dquat qz = AngleAxisD(e.z * kDeg2RadD, glm::dvec3(0, 0, 1));
  glm::dquat q = qy * qx * qz;
  return Quaternion(static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y),
                    static_cast<float>(q.z));
}

Vector3 ToEuler(const Quaternion& qf) {
  glm::dquat q(qf.w, qf.x, qf.y, qf.z);
  double len2 = glm::dot(q, q);
  if (!(len2 > 0.0) || !std::isfinite(len2)) return Vector3(0);
  // The matrix elements below equal the sine and cosine products only for a unit quaternion.
  q = q * (1.0 / std::sqrt(len2));
  // glm matrices are column-major: m[col][row]. R(row, col) below is the row-major element.
  glm::dmat3 m = glm::mat3_cast(q);
  auto R = [&m](int row, int col) { return m[col][row]; };
  // R(1,2) = -sin x, R(1,0) = cos x sin z, R(1,1) = cos x cos z,
  // R(0,2) = sin y cos x, R(2,2) = cos y cos x.
  double cx = std::hypot(R(1, 0), R(1, 1));
  // atan2 form of asin(-R(1,2)): the same angle in -90 ... 90, well conditioned near 90.
  double x = std::atan2(-R(1, 2), cx);
  double y, z;
  if (cx < 1e-5) {
    // Gimbal lock: y and z turn about the same axis. Put it all in y.
    // With z = 0: R(0,0) = cos y, R(2,0) = -sin y.
    z = 0.0;
    y = std::atan2(-R(2, 0), R(0, 0));
  } else {
    y = std::atan2(R(0, 2), R(2, 2));
    z = std::atan2(R(1, 0), R(1, 1));
  }
  return Vector3(Wrap360(x * kRad2DegD), Wrap360(y * kRad2DegD), Wrap360(z * kRad2DegD));
}

// The axis may have any non-zero length; it is scaled to 1 before the sine is spread over it.
Quaternion AngleAxis(float degrees, const Vector3& axis) {
  float len = glm::length(axis);
  if (!(len > 0.0f)) return Quaternion(1, 0, 0, 0);
  glm::dvec3 unit = glm::dvec3(axis) / static_cast<double>(len);
  glm::dquat q = AngleAxisD(degrees * kDeg2RadD, unit);
  return NormalizedOrIdentity(Quaternion(static_cast<float>(q.w), static_cast<float>(q.x),
                                         static_cast<float>(q.y), static_cast<float>(q.z)));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
  float lf = glm::length(from), lt = glm::length(to);
  if (!(lf > 0.0f) || !(lt > 0.0f)) return Quaternion(1, 0, 0, 0);
  Vector3 f = from / lf, t = to / lt;
  float d = glm::dot(f, t);
  // Near opposite directions both 1 + d and the cross product shrink to zero, so normalising them
  // would give an arbitrary axis.
  if (d < -0.999999f) {
    // Opposite: half a turn about any axis perpendicular to `from`.
    Vector3 axis = glm::cross(kRight, f);
    // The first cross product vanishes when f lies along x; up is then perpendicular to f.
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(kUp, f);
    axis = glm::normalize(axis);
    return Quaternion(0, axis.x, axis.y, axis.z);
  }
  Vector3 c = glm::cross(f, t);
  // (1 + cos, sin * axis) points along the half-angle quaternion, so normalising is enough and no
  // trigonometry is needed. Right to up gives (1, 0, 0, 1), a 90 degree turn about z.
  return NormalizedOrIdentity(Quaternion(1.0f + d, c.x, c.y, c.z));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  float lf = glm::length(forward);
  if (!(lf > 1e-9f)) return Quaternion(1, 0, 0, 0);
  Vector3 f = forward / lf;
  // Left-handed basis: right = up x forward, up' = forward x right.
  Vector3 right = glm::cross(up, f);
  float lr = glm::length(right);
  // The cross product grows with the length of up, so the threshold does too.
  if (!(lr > 1e-6f * std::max(1.0f, glm::length(up)))) {
    // Up parallel to forward (or zero): use the up that the shortest turn from the default
    // forward brings along (looking straight up has its top towards the back).
    Vector3 fallbackUp = FromToRotation(kForward, f) * kUp;
    // The shortest turn takes kForward to f, so the up it carries is perpendicular to f and this
    // product cannot vanish.
    right = glm::cross(fallbackUp, f);
    lr = glm::length(right);
  }
  // right must have length 1 before the next cross product; only then is the basis a pure
  // rotation, as quat_cast needs.
  right /= lr;
  Vector3 u = glm::cross(f, right);
  glm::mat3 basis(right, u, f);  // columns: images of x, y, z
  return NormalizedOrIdentity(glm::quat_cast(basis));
}

Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
  t = Clamp01(t);
  // q and -q are the same rotation; flipping the sign picks the shorter way round.
  Quaternion bb = glm::dot(a, b) < 0.0f ? -b : b;
  Quaternion q(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
               a.z + (bb.z - a.z) * t);
  return NormalizedOrIdentity(q);
}

namespace {
// t is the caller's duty: Slerp clamps both ends, RotateTowards only the upper one, so a negative
// maxDegrees turns away from the target.
Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  Quaternion na = NormalizedOrIdentity(a), nb = NormalizedOrIdentity(b);
  float d = glm::dot(na, nb);
  if (d < 0.0f) {
    nb = -nb;
    d = -d;
  }
  // Here sin(theta) is close to zero and dividing by it loses precision. The limit means rotations
  // less than about 3.6 degrees apart, where a normalised straight blend is nearly the same.
  if (d > 0.9995f) {
    Quaternion q(na.w + (nb.w - na.w) * t, na.x + (nb.x - na.x) * t, na.y + (nb.y - na.y) * t,
                 na.z + (nb.z - na.z) * t);
    return NormalizedOrIdentity(q);
  }
  float theta = std::acos(Clamp(d, -1.0f, 1.0f));
  float s = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / s;
  float wb = std::sin(t * theta) / s;
  return NormalizedOrIdentity(na * wa + nb * wb);
}
}  // namespace

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Clamp01(t));
}

// Measures the rotation that leads from a to b. The absolute w takes the short way, so the result
// is at most 180, and atan2 keeps small angles accurate where acos near 1 would not.
float Angle(const Quaternion& a, const Quaternion& b) {
  Quaternion na = NormalizedOrIdentity(a), nb = NormalizedOrIdentity(b);
  Quaternion d = glm::conjugate(na) * nb;
  float vlen = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return 2.0f * std::atan2(vlen, std::fabs(d.w)) * kRad2Deg;
}

// Turns a step in degrees into a fraction: 30 of a 90 degree gap gives t = 1/3. A zero gap returns
// early because it would be the divisor.
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return NormalizedOrIdentity(to);
  float t = std::min(1.0f, maxDegrees / angle);
  return SlerpUnclamped(from, to, t);
}

float Angle(const Vector3& a, const Vector3& b) {
  float la = glm::length(a), lb = glm::length(b);
  if (!(la > 0.0f) || !(lb > 0.0f)) return 0.0f;
  Vector3 na = a / la, nb = b / lb;
  return std::atan2(glm::length(glm::cross(na, nb)), glm::dot(na, nb)) * kRad2Deg;
}

// The axis only chooses the sign; the size is the full angle between a and b, not one measured
// around the axis. Right to up is 90 about forward and -90 about its opposite.
float SignedAngle(const Vector3& a, const Vector3& b, const Vector3& axis) {
  float angle = Angle(a, b);
  return angle * Sign(glm::dot(axis, glm::cross(a, b)));
}

// Dividing by the squared length lets the normal have any non-zero length; a zero normal returns v
// unchanged.
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
  float n2 = glm::dot(planeNormal, planeNormal);
  if (!(n2 > 0.0f)) return v;
  return v - planeNormal * (glm::dot(v, planeNormal) / n2);
}

// A negative limit counts as 0. A zero vector returns at the length test, so it never reaches the
// division.
Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
  maxLength = std::max(0.0f, maxLength);
  float len2 = glm::dot(v, v);
  if (len2 <= maxLength * maxLength) return v;
  return v * (maxLength / std::sqrt(len2));
}

// A point is scaled first, then rotated, then moved. The rotation is normalised because a non-unit
// quaternion would distort the matrix.
Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
  Matrix4 m = glm::translate(Matrix4(1.0f), position);
  m = m * glm::mat4_cast(NormalizedOrIdentity(rotation));
  return glm::scale(m, scale);
}

}  // namespace mb::math

/*
 * Solves a two-bone chain in closed form: the target distance is clamped to the bones' span, the
 * law of cosines places the joint on the hint's side, and two turns then carry the old bones onto
 * the new points.
 */
#include "platform/anim/two_bone_ik.h"

#include <algorithm>
#include <cmath>

namespace mb {

namespace {
constexpr float kTiny = 1e-6f;

Vector3 AnyPerpendicular(const Vector3& v) {
  Vector3 other = std::abs(v.y) < 0.9f ? math::kUp : math::kRight;
  return glm::normalize(other - v * glm::dot(other, v));
}
}  // namespace

TwoBoneSolution SolveTwoBoneIK(const Vector3& root, const Vector3& mid, const Vector3& end,
                               const Vector3& target, const Vector3& bendHint) {
  TwoBoneSolution s;
  s.mid = mid;
  s.end = end;
  const float a = glm::length(mid - root), b = glm::length(end - mid);
  if (a < kTiny || b < kTiny) return s;
  Vector3 toTarget = target - root;
  float d = glm::length(toTarget);
  Vector3 dir = d > kTiny ? toTarget / d : glm::normalize(end - root + Vector3(0, kTiny, 0));
  // With bones 3 and 2 and a target 10 away, d becomes 5, cosA 1 and the chain straight. The kTiny
  // floor keeps d above zero for equal bones, since cosA divides by it.
  d = std::clamp(d, std::abs(a - b) + kTiny, a + b);

  float cosA = std::clamp((a * a + d * d - b * b) / (2 * a * d), -1.0f, 1.0f);
  float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
  Vector3 pole = bendHint - dir * glm::dot(bendHint, dir);
  pole = glm::length(pole) > kTiny ? glm::normalize(pole) : AnyPerpendicular(dir);

  s.mid = root + dir * (a * cosA) + pole * (a * sinA);
  s.upperTurn = math::FromToRotation(mid - root, s.mid - root);
  // lowerTurn is measured from where upperTurn leaves the end, so the turns must be applied in
  // that order.
  Vector3 endAfterUpper = root + s.upperTurn * (end - root);
  Vector3 reach = root + dir * d;
  s.lowerTurn = math::FromToRotation(endAfterUpper - s.mid, reach - s.mid);
  s.end = reach;
  return s;
}

}  // namespace mb

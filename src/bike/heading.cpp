/*
 * Reduces a rotation to a single yaw angle and rebuilds a level rotation from it.
 */
#include "bike/heading.h"

#include <cmath>

namespace bike {

float Heading(const mb::Quaternion& rotation) {
  const mb::Vector3 forward = rotation * mb::math::kForward;
  mb::Vector3 flat(forward.x, 0, forward.z);
  if (glm::length(flat) < 1e-3f) {
    const mb::Vector3 up = rotation * mb::math::kUp;
    // Nose down, the up axis points where the bike was heading; nose up, it points backwards,
    // hence the sign.
    flat = mb::Vector3(up.x, 0, up.z) * (forward.y < 0 ? 1.0f : -1.0f);
  }
  return glm::degrees(std::atan2(flat.x, flat.z));
}

mb::Quaternion Upright(const mb::Quaternion& rotation) {
  return mb::math::Euler(0, Heading(rotation), 0);
}

}  // namespace bike

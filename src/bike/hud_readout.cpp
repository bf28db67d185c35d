/*
 * Turns speed, gear and engine values into dashboard text, colours and angles, keeping no state
 * between calls.
 */
#include "bike/hud_readout.h"

#include <cmath>

namespace bike {

namespace {
constexpr mb::Color kGreen{0, 1, 0, 1};
constexpr mb::Color kRed{1, 0, 0, 1};
constexpr mb::Color kWhite{1, 1, 1, 1};
}  // namespace

std::string SpeedText(float speed) {
  // Guards the conversion: speeds come from physics and are finite in practice.
  if (!std::isfinite(speed)) return "0";
  return std::to_string(static_cast<long long>(std::trunc(speed)));
}

GearReadout GearDisplay(bool automaticGear, int currentGear, bool neutralGear, float speed) {
  if (automaticGear) {
    // The gear counts only above speed 1, so a standing automatic shows N whatever gear is
    // engaged; the manual branch ignores speed.
    if (currentGear >= 1 && speed > 1) return {std::to_string(currentGear), kGreen};
    if (speed > 1) return {"R", kRed};
    return {"N", kWhite};
  }
  if (neutralGear) return {"N", kWhite};
  if (currentGear != 0) return {std::to_string(currentGear), kGreen};
  return {"R", kRed};
}

// 3500 rpm gives 0, and 5300 rpm reaches the upper stop of 90.
float TachometerAngle(float motorRPM) { return mb::math::Clamp(motorRPM / 20 - 175, -180, 90); }

float ChaseFieldOfView(float speed) { return mb::math::Clamp(speed / 10 + 60, 60, 90); }

int NextView(int current, int viewCount) {
  int next = current + 1;
  // With viewCount 3 the cycle is 0, 1, 2, 3, then 0 again.
  return next > viewCount ? 0 : next;
}

}  // namespace bike

// Dashboard read-outs shared by the chase camera's HUD and the on-screen controls: the speed
// number, the gear letter or number with its colour, the tachometer needle angle and the boost
// bar fill. Plain functions of the bike's read-only fields.
#pragma once

#include <string>

#include "platform/core/math.h"

namespace bike {

// `speed` truncated toward zero, plain decimal digits.
std::string SpeedText(float speed);

struct GearReadout {
  std::string text;  // gear number, "R" or "N"
  mb::Color color;   // green (0,1,0,1) in a forward gear, red for reverse, white for neutral
};
// Automatic gearbox: green number when gear >= 1 and speed > 1, else red "R" when speed > 1,
// else white "N". Manual: white "N" in neutral, else green number when gear != 0, else red "R".
GearReadout GearDisplay(bool automaticGear, int currentGear, bool neutralGear, float speed);

// Tachometer angle (degrees) for an engine speed: clamp(rpm / 20 - 175, -180, 90). The needle
// is drawn rotated by minus this angle about the screen's z axis.
float TachometerAngle(float motorRPM);

// Boost bar fill, 0 ... 1, from the reserve 0 ... 100.
inline float BoostFill(float powerShift) { return mb::math::Clamp01(powerShift / 100); }

// Chase camera's vertical field of view (degrees): clamp(speed / 10 + 60, 60, 90).
float ChaseFieldOfView(float speed);

// Next camera view: 0 is the chase view, 1 ... viewCount the fixed views, then back to 0.
int NextView(int current, int viewCount);

}  // namespace bike

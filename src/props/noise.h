// Noise: a smooth random signal in about -1 ... 1 that wanders at a given speed, for camera
// shake. A plain class (not a component): its owner calls Update() once per frame.
#pragma once

#include "platform/core/math.h"

class Noise {
 public:
  // seed = two independent uniform values in 0 ... 1 from the game's one random generator.
  explicit Noise(float speed);

  // seed += (1, 1) x speed x frame time; returns 2 p - 1 for Perlin noise p (0 ... 1) at seed.
  float Update();

  mb::Vector2 seed{0};  // current sample point
  float speed = 0;      // advance of the sample point per second, on both axes
};

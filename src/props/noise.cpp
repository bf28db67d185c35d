#include "props/noise.h"

#include <cmath>

#include "platform/core/noise.h"
#include "platform/core/random.h"
#include "platform/loop/time.h"

Noise::Noise(float speed_) : speed(speed_) {
  seed.x = mb::Random::value();
  seed.y = mb::Random::value();
}

float Noise::Update() {
  seed += mb::Vector2(1, 1) * (speed * mb::Time::deltaTime());
  // The noise repeats every 256 units on both axes; wrapping the sample point there changes no
  // value and keeps its float precision through long sessions.
  seed.x -= 256.0f * std::floor(seed.x / 256.0f);
  seed.y -= 256.0f * std::floor(seed.y / 256.0f);
  return 2 * mb::PerlinNoise(seed.x, seed.y) - 1;
}

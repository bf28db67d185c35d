#include "platform/core/noise.h"

#include <stb_perlin.h>

#include <cmath>

namespace mb {

namespace {
constexpr float kPeriod = 256.0f;  // lattice period of stb_perlin on every axis

float Wrap(float v) { return v - kPeriod * std::floor(v / kPeriod); }
}  // namespace

float PerlinNoise(float x, float y) {
  // stb returns about -1 ... 1; map to 0 ... 1 and clamp so callers can rely on the range.
  float n = stb_perlin_noise3(Wrap(x), Wrap(y), 0.0f, 0, 0, 0);
  float v = (n + 1.0f) * 0.5f;
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace mb

#include "platform/core/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace mb {
namespace {

TEST(PerlinNoise, StaysInUnitRangeAndActuallyVaries) {
  float lo = 1, hi = 0;
  for (int i = 0; i < 4000; ++i) {
    float x = float(i) * 0.137f - 50.0f, y = float(i % 97) * 0.291f;
    float v = PerlinNoise(x, y);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Callers scale 2v - 1 into about -1 ... 1: the spread must be a real part of that range.
  EXPECT_LT(lo, 0.3f);
  EXPECT_GT(hi, 0.7f);
}

TEST(PerlinNoise, IsSmoothAlsoFarFromTheOrigin) {
  // Samples a small step apart stay close, near the origin and after hours of advancing.
  for (float base : {0.3f, 1000.7f, 20000.3f}) {
    for (int i = 0; i < 200; ++i) {
      float x = base + float(i) * 0.01f, y = base * 0.5f + float(i) * 0.007f;
      EXPECT_NEAR(PerlinNoise(x, y), PerlinNoise(x + 0.004f, y + 0.004f), 0.03f)
          << "at " << x << ", " << y;
    }
  }
}

TEST(PerlinNoise, LatticePointsAreMidValueAndThePeriodIs256) {
  EXPECT_FLOAT_EQ(PerlinNoise(3, 7), 0.5f);
  EXPECT_FLOAT_EQ(PerlinNoise(-12, 40), 0.5f);
  for (float x : {0.25f, 10.6f, -3.3f}) {
    EXPECT_NEAR(PerlinNoise(x, 1.7f), PerlinNoise(x + 256.0f, 1.7f - 512.0f), 1e-4f);
  }
}

}  // namespace
}  // namespace mb

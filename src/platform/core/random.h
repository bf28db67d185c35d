// One seedable generator for the whole game, so that tests and rides are reproducible.
#pragma once

#include <cstdint>

namespace mb {

class Random {
 public:
  static void InitState(uint64_t seed);
  // Integer in [a, b): exclusive upper bound; Range(a, a) returns a. For b < a, in (b, a].
  static int Range(int a, int b);
  // Float in [a, b], inclusive.
  static float Range(float a, float b);
  // Float in [0, 1], inclusive.
  static float value();
};

}  // namespace mb

// One seedable generator for the whole game, so that tests and rides are reproducible.
#pragma once

#include <cstdint>
#include <string>

namespace mb {

class Random {
 public:
  static void InitState(uint64_t seed);
  // The generator's whole state as text, and back: a replay of a run draws the numbers the run
  // drew. RestoreState returns false (and changes nothing) for text SaveState did not write.
  static std::string SaveState();
  static bool RestoreState(const std::string& state);
  // Integer in [a, b): exclusive upper bound; Range(a, a) returns a. For b < a, in (b, a].
  static int Range(int a, int b);
  // Float in [a, b], inclusive.
  static float Range(float a, float b);
  // Float in [0, 1], inclusive.
  static float value();
};

}  // namespace mb

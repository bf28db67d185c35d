// Internal: the engine's clock, written by the tick.
#pragma once

#include <optional>

namespace mb::detail {

struct TimeState {
  double time = 0;          // game time at the start of the frame, seconds
  double unscaledTime = 0;  // seconds
  double fixedTime = 0;     // game time of the latest step, seconds
  double levelLoadTime = 0;
  float delta = 0;  // scaled, clamped frame time, seconds
  float unscaledDelta = 0;
  float fixedDelta = 0.02f;
  float scale = 1;           // in force this tick
  float requestedScale = 1;  // takes effect at the next tick
  float alpha = 0;
  int frameCount = 0;
  bool inStep = false;
  bool appPaused = false;        // game time stands still from the next tick
  bool levelJustLoaded = false;  // the next tick starts the new scene's clock
  // Set before a scene load: the clock its first tick runs on instead of going on from the last
  // scene's (a replay runs on the clock its run had, so that every time a Start schedules or
  // notes falls where it did in the run). Taken by that tick.
  struct Clock {
    double time = 0, fixedTime = 0, levelLoadTime = 0;
  };
  std::optional<Clock> clockAtLoad;
};

TimeState& TimeNow();

}  // namespace mb::detail

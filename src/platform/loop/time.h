// Game time. Frame code reads scaled time; inside a physics step deltaTime equals
// fixedDeltaTime and time is the step's time. A time scale set during a tick acts from the next
// tick; 0 freezes game time, physics steps and delays.
#pragma once

#include <cstdint>

namespace mb {

class Time {
 public:
  static float deltaTime();           // seconds, scaled (fixedDeltaTime inside a step)
  static float unscaledDeltaTime();   // seconds
  static float fixedDeltaTime();      // seconds of game time per physics step (0.02)
  static float time();                // seconds of game time since start (step time in a step)
  static float unscaledTime();        // seconds since start, unscaled
  static float fixedTime();           // game time of the latest physics step
  static float timeSinceLevelLoad();  // seconds of game time since the scene switch
  static float timeScale();
  static void setTimeScale(float scale);
  static int frameCount();
  static bool inFixedTimeStep();
  // The app stands paused, as a phone pauses an app while a full-screen ad is up: game time,
  // physics steps, delays and the level clock stand still whatever the time scale. Frames and
  // unscaled time go on (the ad is drawn, a scene load finishes and switches). timeScale()
  // keeps what game code set, also during the pause, and that scale is in force once the app
  // resumes. Like the time scale, a change acts from the next tick.
  static void setAppPaused(bool paused);
  static bool appPaused();
  // Share of a physics step that the frame's time has gone past the latest step (0 ... 1),
  // for interpolating rendered poses between steps.
  static float interpolationAlpha();

  // Engine use: sets every value back to process start.
  static void Reset();
};

}  // namespace mb

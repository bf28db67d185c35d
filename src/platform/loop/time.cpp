/*
 * Gives game code its view of the one TimeState that the tick writes. Inside a physics step the
 * scaled readings switch to the step's values, so the same code works in both places. Scale and
 * pause setters only store a request.
 */
#include "platform/loop/time.h"

#include "platform/loop/time_internal.h"

namespace mb {

namespace detail {
TimeState& TimeNow() {
  static TimeState state;
  return state;
}
}  // namespace detail

using detail::TimeNow;

float Time::deltaTime() {
  const auto& t = TimeNow();
  return t.inStep ? t.fixedDelta : t.delta;
}
float Time::unscaledDeltaTime() { return TimeNow().unscaledDelta; }
float Time::fixedDeltaTime() { return TimeNow().fixedDelta; }
float Time::time() {
  const auto& t = TimeNow();
  return float(t.inStep ? t.fixedTime : t.time);
}
float Time::unscaledTime() { return float(TimeNow().unscaledTime); }
float Time::fixedTime() { return float(TimeNow().fixedTime); }
// Uses the same clock as time(): with a load at 12 and a step at 12.5 it reads 0.5.
float Time::timeSinceLevelLoad() {
  const auto& t = TimeNow();
  return float((t.inStep ? t.fixedTime : t.time) - t.levelLoadTime);
}
float Time::timeScale() { return TimeNow().requestedScale; }
// Negative scales become 0, so game time cannot run backwards.
void Time::setTimeScale(float scale) { TimeNow().requestedScale = scale < 0 ? 0 : scale; }
int Time::frameCount() { return TimeNow().frameCount; }
void Time::setAppPaused(bool paused) { TimeNow().appPaused = paused; }
bool Time::appPaused() { return TimeNow().appPaused; }
bool Time::inFixedTimeStep() { return TimeNow().inStep; }
float Time::interpolationAlpha() { return TimeNow().alpha; }
void Time::Reset() { TimeNow() = detail::TimeState{}; }

}  // namespace mb

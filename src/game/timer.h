// Timer: the countdown of a normal level, on the HUD as a text (minutes:seconds:hundredths) and
// a shrinking bar. Every frame while the run is open, not paused and not a bonus run it computes
// LevelPlayTime = |time since the level scene loaded - the level's limit|; it shows the
// low-time warning once when less than 5 s remain, and when less than 1 s remains the run is
// lost with reason 0 (time up), so a level of T seconds can be played for T - 1 seconds.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace mb {
class Image;
class Text;
}  // namespace mb

class Timer : public mb::Component {
  MB_COMPONENT(Timer)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::Image> timerBar;             // fill = share of the level's time left
  mb::Ref<mb::GameObject> timerLabel;      // carries the Text of the display
  mb::Ref<mb::GameObject> lowTimeMessage;  // template, shown once below 5 s

  void Start() override;
  void Update() override;

  // "{0:00}:{1:00}:{2:00}": each part whole and at least two digits (02:05:25).
  static std::string Format(float minutes, float seconds, float fraction);

  bool timeUp() const { return isTimeUp; }
  bool lowTimeShown() const { return lowtimeStatus; }

 private:
  mb::Ref<mb::Text> timerText;
  float minutes = 0;
  float seconds = 0;
  float fraction = 0;  // hundredths
  bool isTimeUp = false;
  bool lowtimeStatus = false;
  bool reportedNoLimit = false;
};

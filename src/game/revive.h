// Revive: the revive offer, a menu with a short countdown (4, 3, 2, 1 over 3 s of game time)
// and a button. When the countdown lapses while the run is still open, the menu goes and the
// run is lost (fail menu 1 s later). The button has no success path: it only says that no
// video is available.
#pragma once

#include "platform/scene/component.h"

namespace mb {
class Image;
class Text;
}  // namespace mb

class Revive : public mb::Component {
  MB_COMPONENT(Revive)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::Image> timerBar;         // empties linearly over 3 s
  mb::Ref<mb::Text> timerText;         // whole seconds left
  mb::Ref<mb::GameObject> timerLabel;  // kept for the scene; not used
  float reviveTime = 0;                // kept for the scene; the countdown is fixed

  void Start() override;
  void Update() override;
  void ReviveMe();
  void CountDown();

  float shownSeconds() const { return seconds; }

 private:
  float menuLife = 0;  // time since the level loaded when the menu opened (s)
  float seconds = 0;
};

// RunRecorder: on the level scene, notes the player's inputs of a level run (not a bonus level,
// not a replay) into LastRun: each press and release of an on-screen driving button (the
// buttons under the InputControls object, all but the pause button), in the order the buttons
// took them, as their handlers ran. The time noted is the level's clock since the level's first
// frame (a level started with the program counts that frame, one loaded later does not), half a
// frame early, so that a replay, whose ride plays an event in the first frame at or past its
// time, presses in the same frame. A button hidden while held loses its press without a release
// (button.h); its next press is noted after a release, so the replay's finger is lifted before it
// presses again. Cheap: a listener call per press; bounded by LastRun::kMaxEvents.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/object.h"

class RunRecorder : public mb::Component {
  MB_COMPONENT(RunRecorder)
 public:
  static void Reflect(mb::Reflector& r);

  void Start() override;
  void LateUpdate() override;  // notes the frame's game time (LastRun::AddFrame)

 private:
  void Note(size_t button, bool down);

  struct Watched {
    std::string name;
    bool down = false;  // the last event noted was a press
  };
  std::vector<Watched> buttons_;
  bool recording_ = false;
  double startClock_ = 0;  // the level's clock in the level's first frame, seconds
};

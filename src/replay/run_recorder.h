// RunRecorder: on the level scene, notes the player's inputs of a level run (not a bonus level,
// not a replay) into LastRun: at the end of every frame, each on-screen driving button (the
// buttons under the InputControls object, all but the pause button) that went down or up since
// the last frame. The time noted is the level's clock half a frame early, so that a replay,
// whose ride plays an event in the first frame at or past its time, presses in the same frame.
// Cheap: a few buttons polled a frame; bounded by LastRun::kMaxEvents.
#pragma once

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace mb {
class Button;
}

class RunRecorder : public mb::Component {
  MB_COMPONENT(RunRecorder)
 public:
  static void Reflect(mb::Reflector& r);

  void Start() override;
  void LateUpdate() override;

 private:
  struct Watched {
    mb::Ref<mb::Button> button;
    bool down = false;
  };
  std::vector<Watched> buttons_;
};

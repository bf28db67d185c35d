// ReplayDirector: on the level scene, runs a replay of the last run (Constants::isReplay).
//
// At its start it plays the run's inputs (LastRun::RideJson) through the ride player from the
// level's first frame, hides the pause button, and shows the replay bar (`hud`: a "REPLAY" tag,
// a camera button and an exit button). The camera button switches between the chase camera and
// a free orbit camera, which a drag anywhere off the buttons also switches to and turns (about
// the bike, `orbitDistance` metres away, pitch kept between 5 and 80 degrees). While it plays,
// the player's touches reach only the bar and keys no longer press the driving buttons.
//
// It ends when the replayed run ends, at the moment its result menu would open (the level's
// MyPlayerControl sends "Leave" to this object, named "Replay"), at the exit button or at Escape:
// the ride stops, the game state the menu showed is put back and that menu (the bike's result menu
// templates) opens again; Constants::isReplay is cleared once the menu has started, so the menu
// awards nothing twice. A replay with no menu to go back to (the program's --replay-of) opens the
// menu its own run ended in.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace mb {
class GameObject;
class Text;
class ButtonShortcuts;
}  // namespace mb

class ReplayDirector : public mb::Component {
  MB_COMPONENT(ReplayDirector)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::GameObject> hud;  // template of the replay bar
  float orbitDistance = 7;      // metres
  float orbitDegreesPerPixel = 0.25f;

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  void ToggleCamera();
  void Leave();

  bool orbiting() const { return orbiting_; }
  bool playing() const { return playing_; }

 private:
  void BlockPlayerInput();
  void UnblockPlayerInput();
  void Orbit();
  void ShowCameraLabel();

  bool playing_ = false;
  bool orbiting_ = false;
  int leftFrames_ = -1;  // frames since the menu was put back, -1 before
  float yawDegrees_ = 0, pitchDegrees_ = 20;
  mb::Ref<mb::GameObject> hudObject_;
  mb::Ref<mb::Text> cameraLabel_;
  std::vector<mb::Ref<mb::ButtonShortcuts>> silencedShortcuts_;  // switched off while it plays
};

// InputControls: the component behind the on-screen driving buttons of a level. Each button's
// press and release bindings call one handler here; the handlers set the held flags below or
// write straight into the bike (reverse, hand brake, boost). Once per frame the held flags
// become ramping throttle and steering values in the bike, the righting cool-down runs down and
// the speed and gear read-outs are refreshed.
//
// The bike is the object tagged "Player", looked up once, before the first frame: a bike made
// or swapped in later is not seen. Without one the handlers only keep their own flags.
//
// Ramps, per second of scaled frame time (so nothing moves while the game is paused):
//   throttle  accelFwd rises to 1 at 2 per second while the accelerate button is held, and
//             drops to 0 at once when it is not;
//   steering  steerAmount moves to -1 (left) then to +1 (right) at 2 per second each, for the
//             buttons held; with neither held it re-centres at 30 per second. Both held: the two
//             equal steps cancel.
#pragma once

#include "platform/scene/component.h"
#include "platform/ui/sprite.h"

namespace mb {
class GameObject;
class RigidBody;
class Text;
}  // namespace mb
class BikeControl;

class InputControls : public mb::Component {
  MB_COMPONENT(InputControls)
 public:
  static void Reflect(mb::Reflector& r);

  // HUD references. The two sprites are kept for the scene's sake and not drawn from here.
  struct BikeUIClass {
    mb::Sprite tachometerNeedle;
    mb::Sprite barShiftGUI;
    mb::Ref<mb::Text> speedText;  // the bike's speed, whole number
    mb::Ref<mb::Text> GearText;   // gear number, "R" or "N", coloured
    static void Reflect(mb::Reflector& r);
  };

  mb::Ref<mb::GameObject> target;  // the bike (tagged "Player"), found at start
  bool accelPress = false;         // accelerate held
  bool rightSteer = false;         // steer right held
  bool leftSteer = false;          // steer left held
  BikeUIClass BikeUI;
  int Switch = 0;  // not used here (kept out of scene files)
  int gearst = 0;  // the bike's currentGear, refreshed every frame
  float thisAngle = -150;
  float restTime = 0;  // seconds of righting cool-down; 0 means ready
  mb::Ref<mb::RigidBody> myRigidbody;
  mb::Ref<BikeControl> bikeScript;
  int PLValue = 0;  // police lights: 0 off, 1 on

  // Button handlers (press / release).
  void BikeAccelForward();
  void BikeAccelFwdStop();
  void BikeAccelBackward();
  void BikeAccelBackStop();
  void BikeSteerLeft();
  void BikeSteerRight();
  void BikeSteerStop();
  void BikeHandBrake(bool HBrakeing);
  void BikeNosPress();
  void BikeNosRelease();
  void ChangeCamera();
  void PoliceLightSwitch();
  void RestBike();
  void ShowBikeUI();

  void Start() override;
  void Update() override;
  void OnDisable() override;
};

// BikeCamera: the chase camera on the level's main camera (tagged "MainCamera"), and the
// bike's dashboard read-outs.
//
// Views, chosen every frame: after a crash it stays put and watches the rider; view 0 follows
// from behind and above (yaw smoothed, pitch fixed at Angle, pulled in along the line of sight
// when something on lineOfSightMask is in the way); views 1 ... n are the bike's fixed
// viewpoints. The field of view widens with speed (60 ... 90 degrees). Keys: G rights the bike,
// R reloads the scene, E toggles the police lights, C switches the view. StopCamera() ends all
// of it for good.
//
// The value handlers (BikeAccelForward ...) write straight into the bike, unramped, for UI
// bindings.
//
// A hard landing after a jump gives the chase view a short shake (a few centimetres, gone in
// a third of a second), so the rider feels the impact.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {
class Image;
class RigidBody;
class Text;
}  // namespace mb
class BikeControl;

struct BikeUIClass {
  mb::Ref<mb::Image> tachometerNeedle;  // rotated by the engine speed
  mb::Ref<mb::Image> barShiftGUI;       // scaled horizontally by the boost reserve
  mb::Ref<mb::Text> speedText;
  mb::Ref<mb::Text> GearText;
  static void Reflect(mb::Reflector& r);
};

class BikeCamera : public mb::Component {
  MB_COMPONENT(BikeCamera)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::Transform> target;    // the bike followed
  mb::Ref<mb::Transform> BikerMan;  // the rider, watched after a crash
  // The camera in use, set before its first frame.
  static inline mb::Ref<BikeCamera> instance;
  float smooth = 0.3f;  // seconds, yaw smoothing
  float distance = 5;   // world units from the pivot
  float height = 1;     // world units of the pivot above the bike's origin
  float Angle = 20;     // degrees of pitch of the chase view (positive looks down)
  std::vector<mb::Ref<mb::Transform>> cameraSwitchView;
  BikeUIClass BikeUI;
  uint32_t lineOfSightMask = 0;  // layers that block the line of sight (bit per layer)
  float yVelocity = 0;
  float xVelocity = 0;  // not used by the views
  int Switch = 0;       // 0 chase view, k >= 1 fixed view k
  int gearst = 0;
  float thisAngle = -150;  // degrees, tachometer
  float restTime = 0;      // seconds of righting cool-down; 0 ready
  mb::Ref<mb::RigidBody> myRigidbody;
  mb::Ref<BikeControl> bikeScript;
  mb::Ref<mb::Image> ShiftImage;  // shown only above speed 20
  int PLValue = 0;                // police lights: 0 off, 1 on

  void StopCamera();
  void CameraSwitch();
  void BikeAccelForward(float amount);
  void BikeAccelBack(float amount);
  void BikeSteer(float amount);
  void BikeHandBrake(bool HBrakeing);
  void BikeShift(bool Shifting);
  void RestBike();
  void PoliceLightSwitch();
  void ShowBikeUI();
  // Free distance (world units, at most `distance`) along `direction` from `from`.
  float AdjustLineOfSight(const mb::Vector3& from, const mb::Vector3& direction) const;

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  BikeControl* Bike();
  mb::Vector3 LandingShake(const BikeControl* bike, float dt);

  float airborneSeconds_ = 0;  // how long both of the bike's wheels have been off the ground
  float shakeLeft_ = 0;        // seconds of shake still to come
  float shakeAmplitude_ = 0;   // world units
};

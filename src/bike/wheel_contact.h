// Wheel-contact rules of the bike: the visible wheel spin, the axle height that puts the drawn
// wheel on the contact point, and the choice of ground effect (dust, skid smoke and sound) per
// wheel and surface. Plain functions; BikeControl applies them in each wheel's pass.
#pragma once

namespace bike {

// Spin angle after one step (degrees, wrapped into 0 ... 360) from the collider's signed rpm.
float SpinAngle(float rotation, float rpm, float dt);

// Local height of the axle node that makes the wheel just touch the contact point, within the
// suspension travel. `axleY` is the axle's current local height, `wheelAboveContact` the
// distance of the wheel node above the contact point along the bike's up direction (world
// units), `restY` the axle's rest height and `travel` the suspension distance.
float GroundedAxleHeight(float axleY, float wheelAboveContact, float radius, float restY,
                         float travel);
// An airborne wheel hangs at full travel.
inline float AirborneAxleHeight(float restY, float travel) { return restY - travel; }

// What a grounded wheel's ground-effect object does this step.
enum class GroundEffect {
  Dust,  // emission on, volume 0.5, playing
  Stop,  // emission off, sound fading out
  Skid,  // emission on, playing, volume from speed
  Keep,  // front wheel under the hand brake or sliding with throttle: no change
};
// `surfaceDust` is the matched surface's `grounded` flag (false when no surface matched).
GroundEffect ChooseGroundEffect(bool surfaceDust, float speed, bool brake, float sidewaysSlip,
                                float accel, bool rearWheel);

// Skid sound volume at `speed`.
float SkidVolume(float speed);
inline constexpr float kDustVolume = 0.5f;

// Which of a matched surface's clips the ground-effect source should carry: the skid sound
// while braking or sliding above speed 1, else the rolling sound once the source is silent.
enum class SurfaceClip { Brake, Ground, Keep };
SurfaceClip ChooseSurfaceClip(bool brake, float sidewaysSlip, float speed, bool carriesGroundClip,
                              bool playing);

}  // namespace bike

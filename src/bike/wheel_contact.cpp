/*
 * Computes wheel spin, axle height and the choice of ground effect and sound from plain values,
 * keeping no state. Effect and sound are chosen separately with different slip limits, so a
 * sideways slip of 0.55 at speed 10 without brake selects the skid clip but no skid smoke.
 */
#include "bike/wheel_contact.h"

#include <cmath>

#include "platform/core/math.h"

namespace bike {

namespace {
constexpr float kEffectMinSpeed = 1;
constexpr float kDustMinSpeed = 5;
constexpr float kSkidSoundSlip = 0.5f;   // sideways slip ratio that selects the skid clip
constexpr float kSkidEffectSlip = 0.6f;  // sideways slip ratio that starts skid smoke
constexpr float kSkidFullVolumeSpeed = 60;
}  // namespace

float SpinAngle(float rotation, float rpm, float dt) {
  // rpm x 360 / 60 degrees per second.
  return mb::math::Repeat(rotation + dt * rpm * 360.0f / 60.0f, 360.0f);
}

float GroundedAxleHeight(float axleY, float wheelAboveContact, float radius, float restY,
                         float travel) {
  // A wheel 0.5 above the contact with radius 0.35 floats by 0.15, so the axle drops by 0.15,
  // limited to the travel around the rest height.
  return mb::math::Clamp(axleY - (wheelAboveContact - radius), restY - travel, restY + travel);
}

GroundEffect ChooseGroundEffect(bool surfaceDust, float speed, bool brake, float sidewaysSlip,
                                float accel, bool rearWheel) {
  // Dust is tested first, so on a dusty surface above speed 5 it wins over sliding; only the brake
  // lets the skid rules apply there.
  if (surfaceDust && speed > kDustMinSpeed && !brake) return GroundEffect::Dust;
  float slip = std::fabs(sidewaysSlip);
  if ((!brake && slip <= kSkidEffectSlip) || speed <= kEffectMinSpeed) return GroundEffect::Stop;
  // Only a braked or sliding wheel above speed 1 gets this far.
  if (accel < 0 || rearWheel) return GroundEffect::Skid;
  return GroundEffect::Keep;
}

float SkidVolume(float speed) { return mb::math::Clamp(speed / kSkidFullVolumeSpeed, 0, 1); }

SurfaceClip ChooseSurfaceClip(bool brake, float sidewaysSlip, float speed, bool carriesGroundClip,
                              bool playing) {
  if ((brake || std::fabs(sidewaysSlip) > kSkidSoundSlip) && speed > kEffectMinSpeed) {
    return SurfaceClip::Brake;
  }
  // Waits for silence before returning to the rolling clip, so a skid sound still playing is not
  // cut off.
  if (!carriesGroundClip && !playing) return SurfaceClip::Ground;
  return SurfaceClip::Keep;
}

}  // namespace bike

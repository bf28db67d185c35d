// Wheel-contact rules: spin angle, axle height, choice of ground effect and surface clip.
#include "bike/wheel_contact.h"

#include <gtest/gtest.h>

namespace bike {
namespace {

// One step adds rpm / 60 * 360 * dt degrees, and the result is brought back into one turn.
TEST(WheelSpin, FollowsRpmAndWraps) {
  // 60 rpm is 360 degrees per second: 7.2 degrees per 0.02 s step.
  EXPECT_FLOAT_EQ(SpinAngle(0, 60, 0.02f), 7.2f);
  // 355 + 7.2 is 362.2, a full turn too far, so 2.2 remains.
  EXPECT_NEAR(SpinAngle(355, 60, 0.02f), 2.2f, 1e-4f);
  // 3 - 7.2 is -4.2. The wrap adds a turn, so reversing gives 355.8 and not a negative angle.
  EXPECT_NEAR(SpinAngle(3, -60, 0.02f), 355.8f, 1e-4f);  // reversing
}

// The axle moves by radius minus clearance, then is held within rest height plus or minus travel,
// here 0.1 to 0.5. At clearance 0.2 that is 0.3 + (0.3 - 0.2) = 0.4; at clearance -1 the sum is
// 1.6 and the clamp gives 0.5.
TEST(AxleHeight, PutsTheWheelOnTheContactWithinTravel) {
  struct Case {
    const char* what;
    float axleY, above, y;
  } cases[] = {
      // Rest height 0.3, travel 0.2, radius 0.3.
      {"one radius above the contact: unchanged", 0.3f, 0.3f, 0.3f},
      {"wheel 0.1 into the ground: axle rises", 0.3f, 0.2f, 0.4f},
      {"wheel 0.05 above the ground: axle drops", 0.3f, 0.35f, 0.25f},
      {"far into the ground: top of travel", 0.3f, -1, 0.5f},
      {"far above: bottom of travel", 0.3f, 2, 0.1f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(GroundedAxleHeight(c.axleY, c.above, 0.3f, 0.3f, 0.2f), c.y, 1e-6f) << c.what;
  }
  // With no contact the wheel hangs at the bottom of its travel: 0.3 - 0.2.
  EXPECT_FLOAT_EQ(AirborneAxleHeight(0.3f, 0.2f), 0.1f);
}

// Slip counts by magnitude, so -0.7 skids as 0.7 would, and 0.6 itself is still below a skid. The
// brake alone skids only the rear wheel; the front needs negative accel as well.
TEST(GroundEffects, Choice) {
  struct Case {
    const char* what;
    bool dustSurface;
    float speed;
    bool brake;
    float slip, accel;
    bool rear;
    GroundEffect effect;
  } cases[] = {
      {"rolling on dirt", true, 30, false, 0, 1, false, GroundEffect::Dust},
      {"slow on dirt", true, 5, false, 0, 1, true, GroundEffect::Stop},
      {"hand brake on dirt: rear skids", true, 30, true, 0, 0, true, GroundEffect::Skid},
      {"hand brake on street: rear skids", false, 30, true, 0, 0, true, GroundEffect::Skid},
      {"hand brake on street: front unchanged", false, 30, true, 0, 0, false, GroundEffect::Keep},
      {"braking with back input: front skids", false, 30, true, 0, -1, false, GroundEffect::Skid},
      {"slip 0.55 is no skid yet", false, 20, false, 0.55f, 1, true, GroundEffect::Stop},
      {"slip 0.6 is no skid yet", false, 20, false, 0.6f, 1, true, GroundEffect::Stop},
      {"sliding sideways", false, 20, false, -0.7f, 1, true, GroundEffect::Skid},
      {"sliding at walking pace", false, 1, false, 2, 1, true, GroundEffect::Stop},
      {"rolling on street", false, 30, false, 0.1f, 1, false, GroundEffect::Stop},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseGroundEffect(c.dustSurface, c.speed, c.brake, c.slip, c.accel, c.rear),
              c.effect)
        << c.what;
  }
}

// The values fit speed / 60 capped at 1: 30 gives 0.5, and 120 gives no more than 60.
TEST(GroundEffects, SkidVolumeFollowsSpeed) {
  EXPECT_FLOAT_EQ(SkidVolume(30), 0.5f);
  EXPECT_FLOAT_EQ(SkidVolume(60), 1);
  EXPECT_FLOAT_EQ(SkidVolume(120), 1);
}

// The slip limit is lower here than for the ground effect: 0.55 already picks the brake clip, yet
// shows no skid above. Rolling changes the clip only when the source is silent and does not carry
// the ground clip yet, so a sounding skid is not cut off.
TEST(GroundEffects, SurfaceClipChoice) {
  struct Case {
    const char* what;
    bool brake;
    float slip, speed;
    bool carriesGround, playing;
    SurfaceClip clip;
  } cases[] = {
      {"hand brake", true, 0, 30, true, true, SurfaceClip::Brake},
      {"slip above 0.5", false, 0.55f, 20, true, true, SurfaceClip::Brake},
      {"braking at a standstill rolls", true, 0, 1, false, false, SurfaceClip::Ground},
      {"rolling, source silent", false, 0, 30, false, false, SurfaceClip::Ground},
      {"rolling, skid still sounding", false, 0, 30, false, true, SurfaceClip::Keep},
      {"rolling, already the ground clip", false, 0, 30, true, false, SurfaceClip::Keep},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseSurfaceClip(c.brake, c.slip, c.speed, c.carriesGround, c.playing), c.clip)
        << c.what;
  }
}

}  // namespace
}  // namespace bike

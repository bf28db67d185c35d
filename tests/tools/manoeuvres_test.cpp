// The manoeuvres a person rides, for the police bike: the cheap lines of the handling report, so
// that a change to the brakes, the tyres or the rig that makes the bike unridable shows here.
#include "manoeuvres.h"

#include <gtest/gtest.h>

namespace {

class PoliceBikeManoeuvres : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { handling::Init(); }
  void TearDown() override { handling::Finish(); }
};

// Letting go of the throttle and tapping a steering key turned the bike 43-96 degrees and
// slowed it to 12, when the braking locked both wheels and the load moved onto the front.
TEST_F(PoliceBikeManoeuvres, ATapWhileCoastingTurnsALittleAndKeepsTheSpeed) {
  const handling::TapTurn t = handling::RideTapTurn("police_bike");
  EXPECT_GE(t.heading, 2);
  EXPECT_LE(t.heading, 15);
  EXPECT_GE(t.speedAfter, 70);
  EXPECT_LE(t.maxSideslip, 10);
}

TEST_F(PoliceBikeManoeuvres, CoastingSlowsGentlyToAStop) {
  const handling::Coast c = handling::RideCoast("police_bike");
  EXPECT_LE(c.peakG, 1.0f);
  EXPECT_GE(c.distance, 45);
  EXPECT_LE(c.distance, 250);
}

// Both wheels locked, the bike slides on: it does not turn as if its wheels still rolled.
TEST_F(PoliceBikeManoeuvres, TheFootBrakeStopsHardAndStraightWithHalfSteering) {
  const handling::FootBrake b = handling::RideFootBrake("police_bike");
  EXPECT_TRUE(b.upright);
  EXPECT_LE(b.heading, 45);
  EXPECT_LT(b.distance, 80);  // harder than coasting (about 120 m)
}

TEST_F(PoliceBikeManoeuvres, FullLockWhileCoastingTurnsOnACurve) {
  const handling::LockedCoast c = handling::RideLockedCoast("police_bike");
  EXPECT_TRUE(c.upright);
  EXPECT_GE(c.heading, 30);
  EXPECT_LE(c.maxSideslip, 20);
  EXPECT_LE(c.maxHeadingPerSecond, 90);
}

TEST_F(PoliceBikeManoeuvres, TheHandBrakeSlidesButDoesNotSpinTheBikeRound) {
  const handling::HandBrake h = handling::RideHandBrake("police_bike");
  EXPECT_LT(h.heading, 90);
  EXPECT_GT(h.distance, 0);
}

}  // namespace

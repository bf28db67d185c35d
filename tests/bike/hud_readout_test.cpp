// Dashboard read-outs: speed text, gear letter and colour, tachometer angle, field of view and
// the view cycle.
#include "bike/hud_readout.h"

#include <gtest/gtest.h>

namespace bike {
namespace {

TEST(HudReadout, SpeedTruncatesTowardZero) {
  EXPECT_EQ(SpeedText(12.9f), "12");
  EXPECT_EQ(SpeedText(0.4f), "0");
  EXPECT_EQ(SpeedText(187.0f), "187");
}

TEST(HudReadout, GearLetterAndColour) {
  const mb::Color green{0, 1, 0, 1}, red{1, 0, 0, 1}, white{1, 1, 1, 1};
  struct Case {
    const char* what;
    bool automatic;
    int gear;
    bool neutral;
    float speed;
    const char* text;
    mb::Color color;
  } cases[] = {
      {"auto gear 2 standing", true, 2, false, 0.5f, "N", white},
      {"auto gear 0 moving", true, 0, false, 5, "R", red},
      {"auto gear 3 moving", true, 3, false, 5, "3", green},
      {"manual neutral moving", false, 0, true, 50, "N", white},
      {"manual reverse", false, 0, false, 0, "R", red},
      {"manual second standing", false, 2, false, 0, "2", green},
  };
  for (const Case& c : cases) {
    GearReadout r = GearDisplay(c.automatic, c.gear, c.neutral, c.speed);
    EXPECT_EQ(r.text, c.text) << c.what;
    EXPECT_EQ(r.color, c.color) << c.what;
  }
}

TEST(HudReadout, TachometerAngle) {
  // The needle is drawn at minus this angle: +175 at 0 rpm, +100 at 1500, -90 from 5300 up.
  struct Case {
    float rpm, angle;
  } cases[] = {{0, -175}, {1500, -100}, {5300, 90}, {9000, 90}, {-200, -180}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(TachometerAngle(c.rpm), c.angle) << c.rpm;
}

TEST(HudReadout, BoostFill) {
  EXPECT_FLOAT_EQ(BoostFill(100), 1);
  EXPECT_FLOAT_EQ(BoostFill(35), 0.35f);
  EXPECT_FLOAT_EQ(BoostFill(0), 0);
}

TEST(ChaseCamera, FieldOfViewWidensWithSpeed) {
  EXPECT_FLOAT_EQ(ChaseFieldOfView(0), 60);
  EXPECT_FLOAT_EQ(ChaseFieldOfView(150), 75);
  EXPECT_FLOAT_EQ(ChaseFieldOfView(300), 90);
  EXPECT_FLOAT_EQ(ChaseFieldOfView(900), 90);
}

TEST(ChaseCamera, ViewCycle) {
  int v = 0;
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) seen.push_back(v = NextView(v, 2));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
  // No fixed views: the chase view stays.
  EXPECT_EQ(NextView(0, 0), 0);
}

}  // namespace
}  // namespace bike

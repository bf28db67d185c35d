// The RenderScale setting's text and the controller behind "auto": it must give frames back to
// a device that cannot keep up, find its way back to full size when the frames have room, stay
// put through a single hitch, and not keep probing a device held at 60 by vsync.
#include "platform/render/render_scale.h"

#include <gtest/gtest.h>

namespace mb {
namespace {

TEST(RenderScaleSetting, ReadsAutoNumbersAndPlatformDefaults) {
  struct Case {
    const char* text;
    bool phone, ok, automatic;
    float scale;
  } cases[] = {
      {"", false, true, false, 1},      {"", true, true, true, 1},
      {"auto", false, true, true, 1},   {"0.5", true, true, false, 0.5f},
      {"1", true, true, false, 1},      {"0.25", false, true, false, 0.25f},
      {"0.2", false, false, false, 1},  {"1.5", false, false, false, 1},
      {"half", false, false, false, 1}, {"0.5x", false, false, false, 1},
  };
  for (const Case& c : cases) {
    RenderScaleChoice choice;
    std::string error;
    EXPECT_EQ(ParseRenderScale(c.text, c.phone, choice, error), c.ok) << c.text;
    EXPECT_EQ(error.empty(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(choice.automatic, c.automatic) << c.text;
    EXPECT_FLOAT_EQ(choice.scale, c.scale) << c.text;
  }
}

// Feeds `frames` frames whose time depends on the scale (a frame that is all pixels:
// `fullMs` at scale 1), floored at `vsyncMs` when given. Returns the last scale.
float Feed(RenderScaleController& c, int frames, float fullMs, float vsyncMs = 0) {
  for (int i = 0; i < frames; ++i) {
    const float s = c.scale();
    c.Update(std::max(fullMs * s * s, vsyncMs));
  }
  return c.scale();
}

TEST(RenderScaleController, LowersTheScaleUntilFramesKeepUp) {
  RenderScaleController c;
  // Twice the pixels a frame can afford: about 1 / sqrt(2) of the size holds 60.
  const float s = Feed(c, 600, 2 * RenderScaleController::kTargetMs);
  EXPECT_LT(s, 0.75f);
  EXPECT_GE(s, 0.6f);
  EXPECT_LE(2 * RenderScaleController::kTargetMs * s * s, RenderScaleController::kTargetMs * 1.08f);
}

TEST(RenderScaleController, NeverGoesBelowTheSmallestScale) {
  RenderScaleController c;
  EXPECT_FLOAT_EQ(Feed(c, 2000, 500), RenderScaleController::kMinScale);
}

TEST(RenderScaleController, GrowsBackWhenTheLoadGoes) {
  RenderScaleController c;
  Feed(c, 600, 3 * RenderScaleController::kTargetMs);
  ASSERT_LT(c.scale(), 0.7f);
  EXPECT_FLOAT_EQ(Feed(c, 600, 0.5f * RenderScaleController::kTargetMs), 1.0f);
}

TEST(RenderScaleController, IgnoresOneHitch) {
  RenderScaleController c;
  Feed(c, 100, 8);
  c.Update(250);
  EXPECT_FLOAT_EQ(Feed(c, 100, 8), 1.0f);
}

TEST(RenderScaleController, UnderVsyncProbesUpLessAndLessOften) {
  // Full size costs 1.3 frames; under vsync a frame that keeps up reads as exactly one frame.
  RenderScaleController c;
  const float target = RenderScaleController::kTargetMs;
  Feed(c, 300, 1.3f * target, target);
  const float settled = c.scale();
  ASSERT_LT(settled, 1.0f);
  int changes = 0, firstHalf = 0;
  float last = c.scale();
  for (int i = 0; i < 6000; ++i) {
    Feed(c, 1, 1.3f * target, target);
    if (c.scale() != last) {
      ++changes;
      if (i < 3000) ++firstHalf;
      last = c.scale();
    }
  }
  // Each failed probe doubles the wait: few changes, and fewer later than earlier.
  EXPECT_LT(changes, 16);
  EXPECT_GE(firstHalf, changes - firstHalf);
}

}  // namespace
}  // namespace mb

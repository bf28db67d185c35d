/*
 * Checks the queue of debug shapes: calls to Line, WireBox and WireSphere are stored only while
 * drawing is enabled, and Shapes lists them in call order. EndFrame takes the frame's length off
 * each shape's remaining time and drops those that have run out. The queue and the switch are
 * shared by the whole process, so the fixture turns drawing off and empties the queue around each
 * test. A test that wants shapes must therefore enable drawing first.
 */
#include "platform/core/debug_draw.h"

#include <gtest/gtest.h>

namespace mb {
namespace {

class DebugDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DebugDraw::SetEnabled(false);
    DebugDraw::Clear();
  }
  void TearDown() override {
    DebugDraw::Clear();
    DebugDraw::SetEnabled(false);
  }
};

TEST_F(DebugDrawTest, OffByDefaultQueuesNothing) {
  EXPECT_FALSE(DebugDraw::Enabled());
  DebugDraw::Line({0, 0, 0}, {1, 1, 1});
  DebugDraw::WireBox({0, 0, 0}, {1, 1, 1}, Quaternion(1, 0, 0, 0));
  // Even a shape meant to last five seconds is dropped at the call; it isn't held back until
  // drawing is enabled.
  DebugDraw::WireSphere({0, 0, 0}, 2, Color::Black(), 5);
  EXPECT_TRUE(DebugDraw::Shapes().empty());
}

TEST_F(DebugDrawTest, QueuesShapesWhenEnabled) {
  DebugDraw::SetEnabled(true);
  EXPECT_TRUE(DebugDraw::Enabled());
  Color red(1, 0, 0);
  DebugDraw::Line({1, 2, 3}, {4, 5, 6}, red);
  DebugDraw::WireBox({1, 1, 1}, {2, 3, 4}, math::Euler(0, 90, 0));
  DebugDraw::WireSphere({7, 8, 9}, 2.5f, Color::Black(), 1.5f);
  const auto& shapes = DebugDraw::Shapes();
  // Stops the test if the count is wrong, since the lines below index into the list.
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].kind, DebugShape::Kind::Line);
  EXPECT_EQ(shapes[0].a, Vector3(1, 2, 3));
  EXPECT_EQ(shapes[0].b, Vector3(4, 5, 6));
  EXPECT_EQ(shapes[0].color, red);
  // No duration was given, so it is 0: the shape lasts until the next EndFrame.
  EXPECT_EQ(shapes[0].secondsLeft, 0);
  EXPECT_EQ(shapes[1].kind, DebugShape::Kind::WireBox);
  EXPECT_EQ(shapes[1].a, Vector3(1, 1, 1));
  // For a box, a and b hold the two vectors as passed, not corners worked out from them; the
  // rotation is kept apart.
  EXPECT_EQ(shapes[1].b, Vector3(2, 3, 4));
  EXPECT_EQ(shapes[1].rotation, math::Euler(0, 90, 0));
  EXPECT_EQ(shapes[1].color, Color::White());
  EXPECT_EQ(shapes[2].kind, DebugShape::Kind::WireSphere);
  EXPECT_EQ(shapes[2].a, Vector3(7, 8, 9));
  EXPECT_EQ(shapes[2].radius, 2.5f);
  EXPECT_EQ(shapes[2].secondsLeft, 1.5f);
  DebugDraw::Clear();
  EXPECT_TRUE(DebugDraw::Shapes().empty());
}

TEST_F(DebugDrawTest, EndFrameDropsExpiredShapes) {
  DebugDraw::SetEnabled(true);
  DebugDraw::Line({0, 0, 0}, {1, 0, 0});                 // this frame only
  DebugDraw::Line({0, 0, 0}, {0, 1, 0}, Color(), 1.0f);  // one second
  ASSERT_EQ(DebugDraw::Shapes().size(), 2u);
  // The first line had no time left and goes. The second has 1.0 - 0.4 = 0.6 s left, then 0.2 s,
  // and runs out in the third call.
  DebugDraw::EndFrame(0.4f);
  ASSERT_EQ(DebugDraw::Shapes().size(), 1u);
  EXPECT_EQ(DebugDraw::Shapes()[0].b, Vector3(0, 1, 0));
  DebugDraw::EndFrame(0.4f);
  EXPECT_EQ(DebugDraw::Shapes().size(), 1u);
  DebugDraw::EndFrame(0.4f);  // 1.2 s have passed
  EXPECT_TRUE(DebugDraw::Shapes().empty());

  // A zero-length frame still ends a this-frame-only shape.
  DebugDraw::Line({0, 0, 0}, {1, 0, 0});
  // The remaining time stays at exactly 0, so a shape is dropped at zero and not only below it.
  DebugDraw::EndFrame(0);
  EXPECT_TRUE(DebugDraw::Shapes().empty());
}

TEST_F(DebugDrawTest, DisablingDropsQueuedShapes) {
  DebugDraw::SetEnabled(true);
  DebugDraw::WireSphere({0, 0, 0}, 1, Color::White(), 10);
  // Switching off empties the queue at once, whatever time a shape has left, so nothing old
  // reappears when drawing is enabled again.
  DebugDraw::SetEnabled(false);
  EXPECT_TRUE(DebugDraw::Shapes().empty());
}

}  // namespace
}  // namespace mb

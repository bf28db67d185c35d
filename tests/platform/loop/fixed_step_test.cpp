// The fixed-step loop: over any run, the physics steps taken are the whole 0.02 s steps in the
// game time that passed, for frame lengths that do not divide the step evenly too.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine_fixture.h"
#include "platform/loop/engine.h"
#include "platform/loop/time.h"

namespace mb {
namespace {

class StepCounter : public Component {
  MB_COMPONENT(StepCounter)
 public:
  static void Reflect(Reflector&) {}
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

class FixedStepTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    StepCounter::StaticType();
  }
};

TEST_F(FixedStepTest, StepsAreTheWholeStepsInTheGameTimeThatPassed) {
  // The counts are exact sums of the float frame times over the float step, worked out apart.
  struct Case {
    float frameSeconds;
    int frames;
    float timeScale;
    int steps;
    std::vector<int> firstFrames;  // steps in each of the first frames
  } cases[] = {
      {0.02f, 500, 1, 500, {1, 1, 1, 1, 1, 1}},             // one step each, never skipped
      {1.0f / 60.0f, 600, 1, 500, {0, 1, 1, 1, 1, 1}},      // 10 s at 60 frames a second
      {0.0199995f, 1000, 1, 999, {0, 1, 1, 1, 1, 1}},       // a hair short: one fewer
      {0.03f, 1000, 1, 1500, {1, 2, 1, 2, 1, 2}},           // two frames, three steps
      {0.007f, 1000, 1, 350, {0, 0, 1, 0, 0, 1}},           // several frames a step
      {1e-4f, 20000, 1, 99, {0, 0, 0, 0, 0, 0}},            // 1e-4f is under 1e-4 s
      {1.0f / 3.0f, 30, 1, 500, {16, 17, 17, 16, 17, 17}},  // the longest frame
      {1.0f, 30, 1, 500, {16, 17, 17, 16, 17, 17}},         // clamped to the longest
      {1.0f / 60.0f, 1200, 0.5f, 500, {0, 0, 1, 0, 1, 0}},  // half speed
      {1.0f / 60.0f, 100, 0, 0, {0, 0, 0, 0, 0, 0}},        // paused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.frames << " frames of " << c.frameSeconds << " s at scale " << c.timeScale);
    Engine::Get().Reset();
    Time::setTimeScale(c.timeScale);
    auto* counter = GameObject::Create("Counter")->AddComponent<StepCounter>();
    Tick(1, 0);  // Start, no time
    std::vector<int> perFrame;
    for (int i = 0; i < c.frames; ++i) {
      const int before = counter->steps;
      Tick(1, c.frameSeconds);
      if (perFrame.size() < c.firstFrames.size()) perFrame.push_back(counter->steps - before);
    }
    EXPECT_EQ(counter->steps, c.steps);
    EXPECT_EQ(perFrame, c.firstFrames);
    // The steps' own clock is the steps taken, and the remainder is under one step.
    EXPECT_DOUBLE_EQ(double(Time::fixedTime()), double(float(c.steps * double(0.02f))));
    EXPECT_GE(Time::interpolationAlpha(), 0.0f);
    EXPECT_LT(Time::interpolationAlpha(), 1.0f);
  }
}

TEST(FixedStepCount, WholeStepsAtAndJustBelowEachBoundary) {
  const double step = 0.02f;
  EXPECT_EQ(Engine::WholeSteps(0, step), 0);
  EXPECT_EQ(Engine::WholeSteps(1, 0), 0);  // no step length, no steps
  EXPECT_EQ(Engine::WholeSteps(1, -step), 0);
  for (int k = 1; k <= 2000; ++k) {
    const double at = k * step;
    ASSERT_EQ(Engine::WholeSteps(at, step), k) << k;
    ASSERT_EQ(Engine::WholeSteps(std::nextafter(at, 0.0), step), k - 1) << k;
  }
}

}  // namespace
}  // namespace mb

// Moving obstacles: spinner rates and axes, the hammer's strike/hold/return timeline, the
// pendulum's wrapped extremes and period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/register_types.h"
#include "engine_fixture.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/loop/time.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/tween/tween_engine.h"
#include "props/props_types.h"

namespace mb {
namespace {

class ObstaclesTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // As the program sets up: every type, every system in its row of the table.
    RegisterAllTypes();
    InitSystems();
    tween::TweenEngine::Get().KillAll();
  }
};

// One object carrying `component` (a JSON component entry), tilted so that "its own axis"
// differs from the world's.
std::string SpinnerScene(const std::string& component) {
  return R"({"objects": [{"name": "Obstacle", "rotation": [20, 35, 10], "components": [)" +
         component + "]}]}";
}

TEST_F(ObstaclesTest, SpinnersTurnAtTheirRateAboutTheirOwnAxis) {
  struct Case {
    const char* component;
    Vector3 axis;   // own axis of the turn
    float degrees;  // per second, about `axis`
  } cases[] = {
      {R"({"type": "RotatingBar", "speed": 90, "x": 0, "y": 0, "z": 1})", math::kForward, 90},
      {R"({"type": "RotatingBar", "speed": -90, "x": 0, "y": 0, "z": 1})", math::kForward, -90},
      {R"({"type": "RotatingBar", "speed": 30, "x": 0, "y": 2, "z": 0})", math::kUp, 60},
      {R"({"type": "MoveCylinder", "speed": 45})", math::kUp, 45},
      {R"({"type": "RingerMove", "speed": 45})", math::kUp, 45},
      {R"({"type": "CapsuleMove", "speed": 45})", math::kUp, -45},
      {R"({"type": "Capsulemovement", "speed": 45})", math::kForward, 45},
      {R"({"type": "CylinderMovement", "speed": 45})", math::kRight, 45},
      {R"({"type": "MoveCylinder", "speed": 0})", math::kUp, 0},
  };
  for (float frame : {1.0f / 30.0f, 1.0f / 144.0f}) {
    for (const Case& c : cases) {
      Engine::Get().Reset();
      LoadScene(SpinnerScene(c.component));
      Transform& t = GameObject::Find("Obstacle")->transform();
      Quaternion start = t.rotation();
      Run(1.0f, frame);
      Quaternion expected = start * math::AngleAxis(c.degrees, c.axis);
      EXPECT_LT(math::Angle(t.rotation(), expected), 0.05f) << c.component << " at " << frame;
    }
  }
}

std::string HammerJson(float speed, float timeMultiplier, float timeDelay) {
  return R"({"objects": [{"name": "Hammer", "position": [4, 0, 0], "components": [
      {"type": "Hammer", "CubeTrans3": {"ref": "Hammer/Head"}, "speed": )" +
         std::to_string(speed) + R"(, "timeMultiplier": )" + std::to_string(timeMultiplier) +
         R"(, "timeDelay": )" + std::to_string(timeDelay) + R"(, "x": 0, "y": -2, "z": 0}],
      "children": [{"name": "Head", "position": [0, 3, 0], "components": [
          {"type": "MeshRenderer", "material": {"color": [0.9, 0.1, 0.1, 1]}}]}]}]})";
}

TEST_F(ObstaclesTest, HammerStrikesHoldsAndReturnsOnItsTimeline) {
  // The head's offset from rest as a share of the strike (0 at rest, 1 struck out); with the
  // OutQuad strike it is 0.75 out halfway through a strike or a return.
  struct Sample {
    float at;  // seconds since the scene started
    float share;
  };
  struct Case {
    float speed, timeMultiplier, timeDelay;
    std::vector<Sample> samples;
  } cases[] = {
      // L = 2 s: strike 0-0.5, hold 0.5-3.5, return 3.5-4, strike again 4-4.5.
      {0.5f,
       2,
       0,
       {{0.25f, 0.75f},
        {0.5f, 1},
        {2, 1},
        {3.5f, 1},
        {3.75f, 0.75f},
        {4, 0},
        {4.25f, 0.75f},
        {4.5f, 1},
        {8, 0}}},
      // L = d: back and forth without a pause.
      {0.5f,
       0.25f,
       0,
       {{0.25f, 0.75f}, {0.5f, 1}, {0.75f, 0.75f}, {1, 0}, {1.25f, 0.75f}, {1.5f, 1}}},
      // The first strike waits for the delay.
      // L = 1 s: strike 1.5-2, hold 2-3, return 3-3.5.
      {0.5f, 1, 1.5f, {{1.4f, 0}, {1.75f, 0.75f}, {2, 1}, {3, 1}, {3.25f, 0.75f}, {3.5f, 0}}},
  };
  constexpr float kFrame = 1.0f / 64.0f;
  for (const Case& c : cases) {
    Engine::Get().Reset();
    tween::TweenEngine::Get().KillAll();
    LoadScene(HammerJson(c.speed, c.timeMultiplier, c.timeDelay));
    Transform& head = *GameObject::Find("Hammer")->transform().Find("Head");
    LogCapture log;
    float now = 0;
    for (const Sample& s : c.samples) {
      int frames = int(std::lround((s.at - now) / kFrame));
      Tick(frames, kFrame);
      now += float(frames) * kFrame;
      float share = (3 - head.position().y) / 2;
      EXPECT_NEAR(share, s.share, 1e-3f)
          << "timeMultiplier " << c.timeMultiplier << " delay " << c.timeDelay << " at " << s.at;
      EXPECT_FLOAT_EQ(head.position().x, 4);
    }
    // The colour track that sets the rest leaves the head's colour as it was.
    EXPECT_EQ(head.gameObject().GetComponent<MeshRenderer>()->material.color,
              Color(0.9f, 0.1f, 0.1f, 1));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
  }
}

TEST_F(ObstaclesTest, HammerBuiltWrongSaysWhatIsMissing) {
  {
    LogCapture log;
    LoadScene(R"({"objects": [{"name": "Hammer", "components": [{"type": "Hammer"}]}]})");
    Run(0.5f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Hammer 'Hammer': CubeTrans3"));
    EXPECT_EQ(tween::TweenEngine::Get().liveCount(), 0);
  }
  Engine::Get().Reset();
  {
    // A head without a renderer is reported, and still strikes on time.
    LogCapture log;
    LoadScene(R"({"objects": [{"name": "Hammer", "components": [
        {"type": "Hammer", "CubeTrans3": {"ref": "Hammer/Head"}, "speed": 0.5, "y": 2}],
        "children": [{"name": "Head"}]}]})");
    Tick(32, 1.0f / 64.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "the head 'Head' has no MeshRenderer"));
    EXPECT_NEAR(GameObject::Find("Hammer/Head")->transform().position().y, 2, 1e-4f);
  }
}

float Roll(const Transform& t) { return t.eulerAngles().z; }

TEST_F(ObstaclesTest, PendulumSwingsBetweenWrappedExtremesAboutItsRoll) {
  // Created at a roll of 170 with angle 30: extremes at rolls 140 and 200 (-160 wrapped); the
  // yaw stays. speed pi gives a 2 s period: the extremes land on whole steps.
  LoadScene(R"({"objects": [{"name": "Pendulum", "rotation": [0, 30, 170],
      "components": [{"type": "vPendulum", "angle": 30, "speed": 3.14159265}]}]})");
  Transform& t = GameObject::Find("Pendulum")->transform();
  constexpr float kStep = 0.02f;
  Tick(1, kStep);  // the first step puts it at the -angle extreme at once
  EXPECT_NEAR(Roll(t), 140, 0.1f);
  float lo = 360, hi = 0;
  for (int step = 2; step <= 100; ++step) {
    Tick(1, kStep);
    lo = std::min(lo, Roll(t));
    hi = std::max(hi, Roll(t));
    EXPECT_NEAR(t.eulerAngles().y, 30, 0.01f);
    EXPECT_NEAR(t.eulerAngles().x, 0, 0.01f);
    if (step == 50) {
      EXPECT_NEAR(Roll(t), 200, 0.01f);  // 1 s: the +angle extreme
    }
  }
  EXPECT_NEAR(Roll(t), 140, 0.01f);  // 2 s: a whole period
  EXPECT_NEAR(lo, 140, 0.01f);
  EXPECT_NEAR(hi, 200, 0.01f);  // the short way through 170, never round through 0
}

TEST_F(ObstaclesTest, PendulumPeriodFollowsSpeedInPhysicsSteps) {
  LoadScene(R"({"objects": [{"name": "Pendulum",
      "components": [{"type": "vPendulum", "angle": 45}]}]})");
  Transform& t = GameObject::Find("Pendulum")->transform();
  // Default speed 1.5 rad/s: the +angle extreme (roll 45) at pi / 1.5 s, the -angle one (315)
  // again at 2 pi / 1.5 s. 1/30 s frames: the swing still advances by whole 0.02 s steps.
  float peakAt = 0, troughAt = 0, peak = 0, trough = 0;
  for (int frame = 1; frame * (1.0f / 30.0f) <= 5.0f; ++frame) {
    Tick(1, 1.0f / 30.0f);
    float roll = Roll(t) > 180 ? Roll(t) - 360 : Roll(t);
    float now = Time::fixedTime();
    if (roll > peak) {
      peak = roll;
      peakAt = now;
    }
    if (now > 3 && roll < trough) {
      trough = roll;
      troughAt = now;
    }
  }
  EXPECT_NEAR(peak, 45, 0.05f);
  EXPECT_NEAR(peakAt, math::kPi / 1.5f, 0.04f);
  EXPECT_NEAR(trough, -45, 0.05f);
  EXPECT_NEAR(troughAt, 2 * math::kPi / 1.5f, 0.04f);
}

}  // namespace
}  // namespace mb

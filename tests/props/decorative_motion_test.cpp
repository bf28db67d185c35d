// Decorative motion: looping tweens, noise-driven camera shake and the overhead follower.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/register_types.h"
#include "audio/audio_types.h"
#include "audio/sound_recorder.h"
#include "engine_fixture.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/tween/tween_engine.h"
#include "props/follow_target.h"
#include "props/noise.h"
#include "props/props_types.h"
#include "state/constants.h"

namespace mb {
namespace {

constexpr float kFrame = 1.0f / 64.0f;  // exact binary frames: samples land on known times

// Constants holds static flags that outlive a scene, so the fixture resets them before and after
// each test; a run-ended flag left set would hold the follower still in a later test.
class DecorativeMotionTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // As the program sets up: every type, every system in its row of the table.
    RegisterAllTypes();
    InitSystems();
    tween::TweenEngine::Get().KillAll();
    Constants::ResetForTests();
  }
  void TearDown() override {
    Constants::ResetForTests();
    EngineTest::TearDown();
  }
  // Rounds to whole frames, so times passed here should be multiples of 1/64 s: 0.25 s is exactly
  // 16 frames.
  static void RunFor(float seconds) { Tick(int(std::lround(seconds / kFrame)), kFrame); }
};

TEST_F(DecorativeMotionTest, RotateSweepsAQuarterTurnAboutItsOwnUpAndBack) {
  LoadScene(R"({"objects": [{"name": "Sign", "rotation": [30, 0, 0], "components": [
      {"type": "Rotate", "rotateDirection": [0, 90, 0], "rotationSpeed": 2}]}]})");
  Transform& t = GameObject::Find("Sign")->transform();
  const Quaternion start = t.rotation();
  // One sweep takes rotationSpeed seconds, here 2, at a constant rate: 1 s is 45 of 90 degrees, 2
  // s the far end, 4 s the start again. The samples at 5 and 6 s check that the cycle repeats.
  struct Sample {
    float at, degrees;  // seconds, turn about the own up axis
  } samples[] = {{1, 45}, {2, 90}, {3, 45}, {4, 0}, {5, 45}, {6, 90}};
  float now = 0;
  for (const Sample& s : samples) {
    RunFor(s.at - now);
    now = s.at;
    // Multiplying on the right applies the turn in the sign's own frame, about an up axis pitched
    // 30 degrees; with the factors swapped the expected turn would be about world up.
    EXPECT_LT(math::Angle(t.rotation(), start * math::AngleAxis(s.degrees, math::kUp)), 0.05f)
        << "at " << s.at;
  }
}

TEST_F(DecorativeMotionTest, VerticalAnimationDriftsUpItsOwnAxisThenRestarts) {
  LoadScene(R"({"objects": [{"name": "Coin", "position": [1, 2, 3], "rotation": [90, 0, 0],
      "components": [{"type": "VerticalAnimation", "y": 1, "time": 2}]}]})");
  Transform& t = GameObject::Find("Coin")->transform();
  const Vector3 start = t.position(), up = t.up();  // pitched 90: own up is world forward
  RunFor(1);
  EXPECT_LT(glm::length(t.position() - (start + up * 0.5f)), 1e-4f);
  RunFor(1.5f);  // 2.5 s: jumped back at 2 s, a quarter of the way again
  EXPECT_LT(glm::length(t.position() - (start + up * 0.25f)), 1e-4f);
}

TEST_F(DecorativeMotionTest, ButtonAnimationPulsesFromItsStartScaleToItsOwn) {
  LoadScene(R"({"objects": [{"name": "Play", "scale": [1.2, 1.2, 0.5], "components": [
      {"type": "ButtonAnimation", "x": 0.8, "y": 1, "time": 0.5}]}]})");
  Transform& t = GameObject::Find("Play")->transform();
  // The JSON's x and y are the start scale and the object's own scale is the end, reached after
  // 0.5 s and then undone. At 0.25 s x is midway from 0.8 to 1.2, so 1.0, and y midway from 1 to
  // 1.2, so 1.1; z stays 0.5.
  struct Sample {
    float at;
    Vector3 scale;
  } samples[] = {{0.25f, {1.0f, 1.1f, 0.5f}},
                 {0.5f, {1.2f, 1.2f, 0.5f}},
                 {0.75f, {1.0f, 1.1f, 0.5f}},
                 {1.0f, {0.8f, 1.0f, 0.5f}}};
  float now = 0;
  for (const Sample& s : samples) {
    RunFor(s.at - now);
    now = s.at;
    EXPECT_LT(glm::length(t.localScale() - s.scale), 1e-4f) << "at " << s.at;
  }
}

TEST_F(DecorativeMotionTest, NoiseWandersSmoothlyWithinUnitRangeAndReproducibly) {
  // Seeding comes before the Noise is built, so anything it draws from Random, then or later,
  // follows from the seed. Each trace covers 600 / 64, about 9.4 s, with one engine tick before
  // each Update to move time on.
  auto trace = [](uint64_t seed) {
    Random::InitState(seed);
    Noise n(2);
    std::vector<float> v;
    for (int i = 0; i < 600; ++i) {
      Engine::Get().Tick(kFrame);
      v.push_back(n.Update());
    }
    return v;
  };
  std::vector<float> a = trace(7);
  EXPECT_EQ(a, trace(7));
  EXPECT_NE(a, trace(8));
  float lo = 1, hi = -1;
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_GE(a[i], -1.0f);
    ASSERT_LE(a[i], 1.0f);
    if (i > 0) {
      // Steps of 0.03 noise units: the signal's slope stays well under 0.2 per step.
      ASSERT_LT(std::abs(a[i] - a[i - 1]), 0.2f) << "a jump at sample " << i;
    }
    lo = std::min(lo, a[i]);
    hi = std::max(hi, a[i]);
  }
  EXPECT_GT(hi - lo, 0.5f);  // it does wander
}

std::string ShakeScene(float bigRadius, float smallRadius) {
  return R"({"objects": [{"name": "Camera", "position": [2, 6, -10], "components": [
      {"type": "CameraShake", "bigRadius": )" +
         std::to_string(bigRadius) + R"(, "smallRadius": )" + std::to_string(smallRadius) + "}]}]}";
}

TEST_F(DecorativeMotionTest, CameraShakeWithZeroRadiiStaysPut) {
  LoadScene(ShakeScene(0, 0));
  Transform& t = GameObject::Find("Camera")->transform();
  RunFor(3);
  EXPECT_EQ(t.position(), Vector3(2, 6, -10));
}

TEST_F(DecorativeMotionTest, CameraShakeWandersAboutItsStartOnWorldXAndY) {
  LoadScene(ShakeScene(3, 0.5f));
  Transform& t = GameObject::Find("Camera")->transform();
  float spreadX = 0, spreadY = 0;
  for (int i = 0; i < 20 * 64; ++i) {
    Tick(1, kFrame);
    Vector3 d = t.position() - Vector3(2, 6, -10);
    // Noise lies within -1 to 1, so the two radii together allow at most 3 + 0.5 from the start;
    // ticking one frame at a time checks the bound on every frame.
    ASSERT_LE(std::abs(d.x), 3.5f);
    ASSERT_LE(std::abs(d.y), 3.5f);
    ASSERT_FLOAT_EQ(d.z, 0);
    spreadX = std::max(spreadX, std::abs(d.x));
    spreadY = std::max(spreadY, std::abs(d.y));
  }
  EXPECT_GT(spreadX, 0.5f);
  EXPECT_GT(spreadY, 0.5f);
}

// The bike is moved by a component in Update; the follower reads it after every update.
class BikeStandIn : public Component {
  MB_COMPONENT(BikeStandIn)
 public:
  static void Reflect(Reflector& r) { r.Field("velocity", &BikeStandIn::velocity); }
  Vector3 velocity{0};  // world units per second
  void Update() override { transform().Translate(velocity * Time::deltaTime(), Space::World); }
};

// `follower` is the FollowTarget entry's fields after the type.
std::string FollowScene(float bikeHeight, const std::string& follower = "") {
  // The result is dropped: the call is there for its side effect, making the test's own type known
  // by name before the loader meets "BikeStandIn" in the JSON.
  BikeStandIn::StaticType();
  return R"({"objects": [
      {"name": "Follower", "components": [{"type": "FollowTarget")" +
         follower + R"(}]},
      {"name": "Bike", "tag": "Player", "position": [3, )" +
         std::to_string(bikeHeight) + R"(, 7],
       "components": [{"type": "BikeStandIn", "velocity": [0, 0, 10]}]}]})";
}

TEST_F(DecorativeMotionTest, FollowerKeepsAboveTheBikeWithAFloorOfFive) {
  // The expected height is the larger of 5 and bike height plus offset y. The last case, -2 + 7,
  // lands exactly on the floor.
  struct Case {
    float bikeHeight;
    const char* follower;
    float expected;  // world units
  } cases[] = {
      {1, "", 8.5f},  // the default offset (0, 7.5, 0)
      {-4, "", 5},    // falling into water: 3.5 is below the floor
      {10, "", 17.5f},
      {1, R"(, "offset": [0, 7, 0])", 8},
      {-4, R"(, "offset": [0, 7, 0])", 5},  // not 3
      {-2, R"(, "offset": [0, 7, 0])", 5},
  };
  for (const Case& c : cases) {
    Engine::Get().Reset();
    LoadScene(FollowScene(c.bikeHeight, c.follower));
    Transform& follower = GameObject::Find("Follower")->transform();
    Transform& bike = GameObject::Find("Bike")->transform();
    Tick(3, kFrame);
    Vector3 p = follower.position();
    EXPECT_FLOAT_EQ(p.y, c.expected) << "bike at height " << c.bikeHeight << c.follower;
    EXPECT_FLOAT_EQ(p.x, bike.position().x);
    // At 10 units per second the bike covers about 0.16 a frame, so a follower that read it before
    // the move would miss by that much and fail.
    EXPECT_FLOAT_EQ(p.z, bike.position().z);  // where the bike is after this frame's move
  }
}

TEST_F(DecorativeMotionTest, FollowerStopsWhenTheRunEnds) {
  for (bool* flag : {&Constants::isParkingComplete, &Constants::isGameOver}) {
    Engine::Get().Reset();
    // Clears the flag set by the previous round; with isParkingComplete still true, the isGameOver
    // round would start with the follower already stopped and prove nothing about its own flag.
    Constants::ResetForTests();
    LoadScene(FollowScene(1));
    Transform& follower = GameObject::Find("Follower")->transform();
    RunFor(0.5f);
    *flag = true;
    Vector3 stopped = follower.position();
    RunFor(1);
    EXPECT_EQ(follower.position(), stopped);
    // The bike covers 10 units in this second, so passing 9 shows that the follower stopped by
    // itself and not because the whole scene stood still.
    EXPECT_GT(GameObject::Find("Bike")->transform().position().z, stopped.z + 9);
  }
}

TEST_F(DecorativeMotionTest, FollowerWithoutPlayerSaysSoOnceAndStays) {
  LogCapture log;
  LoadScene(R"({"objects": [{"name": "Follower", "position": [1, 2, 3],
      "components": [{"type": "FollowTarget"}]}]})");
  RunFor(1);
  // 64 frames have run, so a count of 1 shows the error is not repeated each frame.
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("no object tagged \"Player\""));
  EXPECT_EQ(GameObject::Find("Follower")->transform().position(), Vector3(1, 2, 3));
}

TEST_F(DecorativeMotionTest, HitSoundGoesThroughTheAudioManagerById) {
  // The manager hears the id (its list need not have it).
  LoadScene(R"({"objects": [
      {"name": "AudioManager", "tag": "AudioManager",
       "components": [{"type": "AudioSource"}, {"type": "AudioManager", "AudioList": []}]},
      {"name": "Follower", "components": [{"type": "FollowTarget"}]}]})");
  SoundRecorder sounds;
  GameObject::Find("Follower")->GetComponent<FollowTarget>()->PlayHitSound();
  EXPECT_EQ(sounds.ids(), std::vector<std::string>{"PlayerHurt"});
  // The scene goes before the audio system closes, so its AudioSource does not outlive that
  // system.
  Engine::Get().Reset();
  AudioSystem::Get().Close();
}

}  // namespace
}  // namespace mb

// The tween engine through both front ends: loops, delays, game time, relative motion,
// sequences and the end of tweens whose object is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine_fixture.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/tween/ease.h"
#include "platform/tween/fluent.h"
#include "platform/tween/hash_tween.h"

namespace mb {
namespace {

// Exact binary frame times keep sample points on known positions of a pass.
constexpr float kFrame = 1.0f / 64.0f;

// Tests share the one engine behind Get(), so tweens are killed on both sides of each test: a
// leftover would count in liveCount() and could call a setter that refers to a finished test's
// locals.
class TweenTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    tween::Init();
    tween::TweenEngine::Get().KillAll();
  }
  void TearDown() override {
    tween::TweenEngine::Get().KillAll();
    EngineTest::TearDown();
  }
  // Runs whole frames only, rounded to the nearest: 0.25 s is 16 ticks and 1.5 s is 96. Use
  // multiples of 1/64 s, or the time really played differs from the time asked for.
  static void RunFor(float seconds) { Tick(int(std::lround(seconds / kFrame)), kFrame); }
};

TEST(Ease, CurvesAndNames) {
  using tween::Ease;
  // The quadratic values follow from the curves: OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and
  // InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125. The last two rows hold t to the range 0 to 1.
  struct Case {
    Ease ease;
    float t, expected;
  } cases[] = {
      {Ease::Linear, 0.25f, 0.25f},     {Ease::OutQuad, 0.5f, 0.75f}, {Ease::InQuad, 0.5f, 0.25f},
      {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::OutExpo, 1.0f, 1.0f},  // Penner's expo ends short
      {Ease::InExpo, 0.0f, 0.0f},       {Ease::OutQuad, -1.0f, 0.0f}, {Ease::OutQuad, 2.0f, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(tween::Evaluate(c.ease, c.t), c.expected)
        << tween::EaseName(c.ease) << " " << c.t;
  }
  tween::Ease e{};
  // Names are accepted with the Ease prefix as well as without it and in lower case.
  ASSERT_TRUE(tween::EaseFromName("EaseOutQuad", e));
  EXPECT_EQ(e, Ease::OutQuad);
  ASSERT_TRUE(tween::EaseFromName("linear", e));
  EXPECT_EQ(e, Ease::Linear);
  EXPECT_FALSE(tween::EaseFromName("wobbly", e));
}

// Offset along x (world units) of a linear MoveBy of 10 units over 1 s, per loop type.
TEST_F(TweenTest, LoopTypesReplayPassesAsNamed) {
  // Passes last 1 s, so the whole seconds pick the pass and the rest is the place in it. At 2.75 s
  // a loop is 0.75 into its third pass, giving 7.5; at 1.25 s a pingPong is 0.25 into a backward
  // pass, giving 10 - 2.5 = 7.5.
  struct Case {
    const char* looptype;
    float at;        // seconds
    float expected;  // world units
  } cases[] = {
      {"none", 0.5f, 5},         {"none", 1.5f, 10},        {"none", 3.25f, 10},
      {"loop", 0.25f, 2.5f},     {"loop", 1.25f, 2.5f},     {"loop", 2.75f, 7.5f},
      {"pingPong", 0.25f, 2.5f}, {"pingPong", 1.25f, 7.5f}, {"pingPong", 2.25f, 2.5f},
      {"pingPong", 3.5f, 5},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test, not once per case, so the reset between cases is done by hand.
    Engine::Get().Reset();
    GameObject* o = GameObject::Create("Mover");
    tween::MoveBy(*o, {{"x", 10},
                       {"time", 1},
                       {"easetype", "linear"},
                       {"looptype", c.looptype},
                       {"space", "world"}});
    RunFor(c.at);
    EXPECT_NEAR(o->transform().position().x, c.expected, 1e-3f) << c.looptype << " at " << c.at;
  }
}

TEST_F(TweenTest, DelayAndTimeScaleCountGameTime) {
  GameObject* o = GameObject::Create("Mover");
  tween::MoveBy(*o, {{"y", 4}, {"time", 1}, {"delay", 0.5f}, {"easetype", "linear"}});
  // These 32 frames are used up by the delay, so the object must not have moved yet.
  RunFor(0.5f);
  EXPECT_FLOAT_EQ(o->transform().position().y, 0);
  RunFor(0.25f);
  EXPECT_NEAR(o->transform().position().y, 1, 1e-4f);
  // At scale 0 the frames still run but game time stands still, so the two seconds below add
  // nothing to the tween.
  Time::setTimeScale(0);
  RunFor(2);
  EXPECT_NEAR(o->transform().position().y, 1, 1e-4f);
  Time::setTimeScale(1);
  // Only 0.75 s of the tween is left; the surplus must not carry it past 4, and the finished tween
  // must leave the engine.
  RunFor(2);
  EXPECT_NEAR(o->transform().position().y, 4, 1e-4f);
  EXPECT_EQ(tween::TweenEngine::Get().liveCount(), 0);
}

// The tween has to add its own steps to the current position. If it wrote start plus offset each
// frame, the outside move of 3 along z would be lost and the last check would find 0.
TEST_F(TweenTest, RelativeMotionFollowsOwnAxesAndAddsUpWithOtherMoves) {
  GameObject* o = GameObject::Create("Bobber");
  o->transform().setRotation(math::Euler(0, 0, 90));  // own up axis = world -x
  tween::MoveBy(*o, {{"y", 2}, {"time", 1}, {"easetype", "linear"}});
  RunFor(0.5f);
  EXPECT_NEAR(o->transform().position().x, -1, 1e-4f);
  // Something else moves the object meanwhile: the tween keeps that move.
  o->transform().Translate(Vector3(0, 0, 3), Space::World);
  RunFor(0.5f);
  Vector3 p = o->transform().position();
  EXPECT_NEAR(p.x, -2, 1e-4f);
  EXPECT_NEAR(p.y, 0, 1e-4f);
  EXPECT_NEAR(p.z, 3, 1e-4f);
}

// Many passes are run so that any rounding error kept from pass to pass would add up and show. An
// even number of passes ends at the start, and one more ends at the far side, where the amount is
// multiplied on the right and so turns about the object's own axes.
TEST_F(TweenTest, PingPongRotationReturnsExactlyAfterManyPasses) {
  GameObject* o = GameObject::Create("Sign");
  Quaternion start = math::Euler(10, 20, 30);
  o->transform().setRotation(start);
  tween::RotateBy(*o, {{"amount", Vector3(40, 90, 25)},
                       {"time", 0.5f},
                       {"easetype", "linear"},
                       {"looptype", "pingPong"}});
  RunFor(100.0f);  // 200 passes: back at the start
  EXPECT_LT(math::Angle(o->transform().rotation(), start), 0.01f);
  RunFor(0.5f);
  EXPECT_LT(math::Angle(o->transform().rotation(), start * math::Euler(40, 90, 25)), 0.01f);
}

TEST_F(TweenTest, ScaleFromShowsTheStartScaleAtOnceAndPulses) {
  GameObject* o = GameObject::Create("Button");
  o->transform().setLocalScale(Vector3(2, 2, 3));
  tween::ScaleFrom(
      *o, {{"x", 1}, {"y", 1.5f}, {"time", 1}, {"easetype", "linear"}, {"looptype", "pingPong"}});
  // Checked before any tick: the call itself must apply the start scale, or the button would show
  // one frame at full size. The z axis is not given and keeps its 3.
  EXPECT_EQ(o->transform().localScale(), Vector3(1, 1.5f, 3));
  RunFor(1);
  EXPECT_NEAR(o->transform().localScale().x, 2, 1e-4f);
  // Halfway through the backward pass: x is midway between 2 and 1, y midway between 2 and 1.5.
  RunFor(0.5f);
  EXPECT_NEAR(o->transform().localScale().x, 1.5f, 1e-4f);
  EXPECT_NEAR(o->transform().localScale().y, 1.75f, 1e-4f);
  EXPECT_FLOAT_EQ(o->transform().localScale().z, 3);
}

TEST_F(TweenTest, BadParametersAreNamedAndTheRestStillApplies) {
  GameObject* o = GameObject::Create("Coin");
  // The capture must exist before the call, since the errors are expected straight after it, with
  // no frame run.
  LogCapture log;
  tween::MoveBy(
      *o,
      {{"y", 1}, {"tiem", 3}, {"time", "fast"}, {"easetype", "wobbly"}, {"looptype", "sometimes"}});
  EXPECT_TRUE(log.Contains(LogLevel::Error, "MoveBy on 'Coin': parameter 'tiem' is not known"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "parameter 'time' must be a number"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "'easetype' names no easing curve: 'wobbly'"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "'looptype' must be none, loop or pingPong"));
  EXPECT_EQ(log.Count(LogLevel::Error), 4);
  RunFor(1);  // default: 1 s, once
  // The end point is the same for any easing curve, so this shows the default duration and single
  // pass, not which curve replaced the bad name.
  EXPECT_NEAR(o->transform().position().y, 1, 1e-4f);
}

TEST_F(TweenTest, TweensEndQuietlyWithTheirObject) {
  GameObject* hashed = GameObject::Create("Hashed");
  GameObject* fluent = GameObject::Create("Fluent");
  GameObject* colourOwner = GameObject::Create("Lamp");
  Color colour = Color::White();
  bool completed = false;
  tween::RotateBy(*hashed, {{"y", 90}, {"looptype", "loop"}});
  tween::DOMove(fluent->transform(), Vector3(5, 0, 0), 1).OnComplete([&] { completed = true; });
  // The getter and setter touch only a local variable, so the object passed first is what ties
  // this tween to a lifetime.
  tween::DOColor(
      *colourOwner, [&] { return colour; }, [&](Color c) { colour = c; }, Color::Black(), 1);
  RunFor(0.25f);
  ASSERT_EQ(tween::TweenEngine::Get().liveCount(), 3);

  LogCapture log;
  Destroy(hashed);
  Destroy(fluent);
  Destroy(colourOwner);
  RunFor(kFrame);  // still there until the end of this frame
  // Taken after the frame in which the objects go, because the colour may still change during that
  // frame.
  Color before = colour;
  RunFor(1);
  EXPECT_EQ(tween::TweenEngine::Get().liveCount(), 0);
  EXPECT_FALSE(completed);
  EXPECT_EQ(colour, before);  // the setter is never called once its owner is gone
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// Only the active time counts, 0.25 s before and 0.25 s after, so the linear move stands at 0.5.
// Had the inactive second counted, it would have finished at 1.
TEST_F(TweenTest, HashTweensWaitWhileTheirObjectIsInactive) {
  GameObject* o = GameObject::Create("Coin");
  tween::MoveBy(*o, {{"y", 1}, {"time", 1}, {"easetype", "linear"}});
  RunFor(0.25f);
  o->SetActive(false);
  RunFor(1);
  o->SetActive(true);
  RunFor(0.25f);
  EXPECT_NEAR(o->transform().position().y, 0.5f, 1e-4f);
}

// Both objects start at x = 1, so an absolute target of 5 and a relative one of 4 describe the
// same path and must agree at each sample.
TEST_F(TweenTest, FluentTweensEaseOutQuadByDefaultAndMoveToOrBy) {
  GameObject* to = GameObject::Create("To");
  GameObject* by = GameObject::Create("By");
  to->transform().setPosition(Vector3(1, 0, 0));
  by->transform().setPosition(Vector3(1, 0, 0));
  tween::DOMove(to->transform(), Vector3(5, 0, 0), 1);
  tween::DOMove(by->transform(), Vector3(4, 0, 0), 1).SetRelative();
  RunFor(0.5f);
  EXPECT_NEAR(to->transform().position().x, 4, 1e-4f);  // 1 + 4 * 0.75
  EXPECT_NEAR(by->transform().position().x, 4, 1e-4f);
  RunFor(0.5f);
  EXPECT_NEAR(to->transform().position().x, 5, 1e-4f);
  EXPECT_NEAR(by->transform().position().x, 5, 1e-4f);
}

TEST_F(TweenTest, SequenceTracksPlayAtTheirTimesAndYoyoBackward) {
  GameObject* o = GameObject::Create("Block");
  Color colour(1, 0, 0);
  tween::Sequence seq = tween::NewSequence();
  seq.Append(tween::DOMove(o->transform(), Vector3(0, 2, 0), 1)
                 .SetRelative()
                 .SetEase(tween::Ease::Linear));
  EXPECT_FLOAT_EQ(seq.Duration(), 1);
  // Inserted at 2 s, after the move ends at 1 s, which leaves a gap of one second. The duration
  // runs to the end of the last track: 2 + 1 = 3.
  seq.Insert(2, tween::DOColor(
                    *o, [&] { return colour; }, [&](Color c) { colour = c; }, Color(0, 0, 1), 1)
                    .SetEase(tween::Ease::Linear));
  EXPECT_FLOAT_EQ(seq.Duration(), 3);
  int completions = 0;
  // Two passes of 3 s, the second backward: at time t after 3 s the tracks stand where they were
  // at 6 - t, so 3.75 s shows the state of 2.25 s.
  seq.SetLoops(2, tween::LoopType::Yoyo).OnComplete([&] { ++completions; }).Play();

  RunFor(1.5f);  // moved, colour not reached yet
  EXPECT_NEAR(o->transform().position().y, 2, 1e-4f);
  EXPECT_EQ(colour, Color(1, 0, 0));
  RunFor(1);  // halfway through the colour
  EXPECT_NEAR(colour.r, 0.5f, 1e-3f);
  RunFor(1.25f);  // 3.75 s: backward, the colour a quarter of the way back, no move yet
  EXPECT_NEAR(colour.r, 0.75f, 1e-3f);
  EXPECT_NEAR(o->transform().position().y, 2, 1e-4f);
  RunFor(1.75f);  // 5.5 s: red again, the move halfway back
  EXPECT_NEAR(colour.r, 1, 1e-4f);
  EXPECT_NEAR(o->transform().position().y, 1, 1e-4f);
  // This reaches 6.5 s, past the end at 6 s. Completion is reported once for the whole run, not
  // once per pass.
  RunFor(1);
  EXPECT_NEAR(o->transform().position().y, 0, 1e-4f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, SequencesOnlyTakeTweensThatHaveNotPlayed) {
  GameObject* o = GameObject::Create("Block");
  tween::Tween early = tween::DOMove(o->transform(), Vector3(1, 0, 0), 1);
  // One frame is enough for the tween to count as played, which is why the sequence refuses it
  // below.
  RunFor(kFrame);
  LogCapture log;
  tween::Sequence seq = tween::NewSequence();
  seq.Append(early);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "only a tween that has not played yet"));
  EXPECT_TRUE(early.IsActive());  // it keeps playing on its own
  seq.Append(tween::DOMove(o->transform(), Vector3(0, 1, 0), 1));
  // Play() is not called on the sequence here, yet after this frame it counts as played and takes
  // no more tweens.
  RunFor(kFrame);
  seq.Append(tween::DOMove(o->transform(), Vector3(0, 0, 1), 1));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "a sequence takes no new tweens once it has played"));
}

// A frame longer than a pass must skip ahead by the full elapsed time and still get the direction
// right. Tick is called directly because RunFor would cut 0.3 s into 19 short frames.
TEST_F(TweenTest, LongFramesLandOnTheRightPlaceOfALoop) {
  GameObject* o = GameObject::Create("Spinner");
  tween::MoveBy(*o, {{"x", 1}, {"time", 0.25f}, {"easetype", "linear"}, {"looptype", "pingPong"}});
  // 0.3 s frames: 0.3 s -> pass 1 backward at 0.05 -> 0.8; 0.6 s -> pass 2 at 0.1 -> 0.4.
  Tick(1, 0.3f);
  EXPECT_NEAR(o->transform().position().x, 0.8f, 1e-4f);
  Tick(1, 0.3f);
  EXPECT_NEAR(o->transform().position().x, 0.4f, 1e-4f);
}

}  // namespace
}  // namespace mb

// Per-frame latching, touch phases, named axes and buttons, through the same injection path that
// SDL events and rides take.
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/scene/component.h"

namespace mb {
namespace {

// Input state is static, so each test starts from a reset and leaves one behind. The engine is set
// up first and torn down last, around the input state.
class InputTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InitInput();
    Input::Reset();
    // Drops a MouseAsTouch value left by an earlier test, as TearDown does not clear settings.
    Settings::Clear();
  }
  void TearDown() override {
    Input::Reset();
    EngineTest::TearDown();
  }
};

// Injected events wait in a queue until Tick polls them. The down and up edges hold for the one
// frame whose poll saw the change, while GetKey holds from press to release.
TEST_F(InputTest, KeyEdgesLastOneFrameAndHeldStays) {
  Input::InjectKey(KeyCode::W, true);
  EXPECT_FALSE(Input::GetKey(KeyCode::W)) << "nothing changes before the next poll";
  Tick();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
  EXPECT_TRUE(Input::GetKey(KeyCode::W));
  EXPECT_TRUE(Input::GetKey("w")) << "SDL names, either case";
  Tick();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::W));
  EXPECT_TRUE(Input::GetKey(KeyCode::W));
  Input::InjectKey(KeyCode::W, false);
  Tick();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  EXPECT_FALSE(Input::GetKey(KeyCode::W));
}

// Edges are recorded for each event, not by comparing held state between frames. Such a comparison
// would see the key up before and after, and lose the tap.
TEST_F(InputTest, PressAndReleaseWithinOneFrameStillReadsDown) {
  Input::InjectKey(KeyCode::Space, true);
  Input::InjectKey(KeyCode::Space, false);
  Tick();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
}

// Every component of a frame sees the same state, even one that runs after an injection made
// during the frame.
class InjectInUpdate : public Component {
  MB_COMPONENT(InjectInUpdate)
 public:
  bool sawDown = false;
  // Reads straight after injecting, so a GetKeyDown that looked at live state instead of the
  // latched one would return true in the first frame.
  void Update() override {
    Input::InjectKey(KeyCode::E, true);
    sawDown = Input::GetKeyDown(KeyCode::E);
  }
};

TEST_F(InputTest, InjectionDuringAFrameWaitsForTheNextPoll) {
  auto* c = GameObject::Create("A")->AddComponent<InjectInUpdate>();
  Tick();
  EXPECT_FALSE(c->sawDown);
  // Still false once the frame has ended: the press waits for the poll at the start of the next
  // Tick.
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::E));
  Tick();
  EXPECT_TRUE(c->sawDown);
}

TEST_F(InputTest, NamedKeysAndUnknownNames) {
  struct Case {
    const char* name;
    KeyCode key;
  } cases[] = {{"W", KeyCode::W},          {"Escape", KeyCode::Escape},
               {"Space", KeyCode::Space},  {"Up", KeyCode::UpArrow},
               {"F3", KeyCode::F3},        {"Left Shift", KeyCode::LeftShift},
               {"Return", KeyCode::Return}};
  for (const Case& c : cases) {
    EXPECT_EQ(KeyFromName(c.name), c.key) << c.name;
    // KeyName may choose a different spelling from the one in the table, so the check is that its
    // result leads back to the same key.
    EXPECT_EQ(KeyFromName(KeyName(c.key)), c.key) << c.name;
  }
  LogCapture log;
  EXPECT_FALSE(Input::InjectKey("NoSuchKey", true));
  EXPECT_FALSE(Input::GetKey("NoSuchKey"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "NoSuchKey"));
  // An unknown axis reads as 0 and logs an error, so a misspelt name shows in the log and not as a
  // crash.
  EXPECT_EQ(Input::GetAxis("Sideways"), 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Sideways"));
}

// Keyboard axes move towards their target at 3 units per second, so a 0.1 s frame changes the
// value by 0.3. GetAxisRaw gives the target at once.
TEST_F(InputTest, KeyboardAxisRampsSnapsOnReversalAndFallsBack) {
  const float dt = 0.1f;
  Input::InjectKey(KeyCode::D, true);
  Tick(1, dt);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-4);  // 3 per second
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1);
  // Five more frames would add 1.5 to the 0.3 already there; the value stops at 1.
  Tick(5, dt);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1);
  // Reversing jumps to 0 first, then ramps the other way.
  Input::InjectKey(KeyCode::D, false);
  Input::InjectKey(KeyCode::LeftArrow, true);
  Tick(1, dt);
  // From 1 the value goes to 0 and then by 0.3 to the left in the same frame. Without the jump it
  // would read 0.7.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-4);
  Input::InjectKey(KeyCode::LeftArrow, false);
  Tick(1, dt);
  // With no key held the value returns at the same rate, from -0.3 to 0 in one frame.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.0f, 1e-4);
  // Both directions cancel; W/Up drive Vertical.
  Input::InjectKey(KeyCode::A, true);
  Input::InjectKey(KeyCode::D, true);
  Input::InjectKey(KeyCode::UpArrow, true);
  Tick(1, dt);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1);
}

TEST_F(InputTest, AxisSmoothingIgnoresTimeScale) {
  Time::setTimeScale(0);
  Tick();
  Input::InjectKey(KeyCode::W, true);
  // At scale 0 no game time passes, so a ramp of 0.3 shows that the axis uses the unscaled frame
  // time and controls still respond in a pause.
  Tick(1, 0.1f);
  EXPECT_NEAR(Input::GetAxis("Vertical"), 0.3f, 1e-4);
  Time::setTimeScale(1);
}

TEST_F(InputTest, StickDeadZoneAndScaling) {
  struct Case {
    // Values up to 0.19 read as 0 and the rest is stretched to reach 1, so there is no jump at the
    // edge of the dead zone: 0.595 gives (0.595 - 0.19) / (1 - 0.19) = 0.5.
    float stick, expected;
  } cases[] = {{0.1f, 0}, {0.19f, 0}, {-0.18f, 0}, {0.595f, 0.5f}, {1, 1}, {-1, -1}};
  for (const Case& c : cases) {
    Input::InjectGamepadAxis(GamepadAxis::LeftX, c.stick);
    Tick();
    // One tick takes the axis from 1 to -1, so the stick is not ramped as keys are, and the raw
    // value matches.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), c.expected, 1e-3) << c.stick;
    EXPECT_NEAR(Input::GetAxisRaw("Horizontal"), c.expected, 1e-3) << c.stick;
  }
}

TEST_F(InputTest, GamepadButtonsAnswerJumpAndTheBackKey) {
  Input::InjectGamepadButton(GamepadButton::A, true);
  Input::InjectGamepadButton(GamepadButton::B, true);
  Tick();
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  // Gamepad B acts as the Escape key as well as the Cancel button, so code that checks only the
  // key also answers the gamepad.
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetButton("Cancel"));
  Input::InjectGamepadButton(GamepadButton::B, false);
  Tick();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

// Lists the phases in the order of touches(), so one comparison checks both the number of touches
// and their state.
std::vector<TouchPhase> Phases() {
  std::vector<TouchPhase> out;
  for (const Touch& t : Input::touches()) out.push_back(t.phase);
  return out;
}

TEST_F(InputTest, TouchPhasesAcrossFrames) {
  using P = TouchPhase;
  Input::InjectTouch(3, P::Began, {100, 200});
  Tick();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  EXPECT_EQ(Input::GetTouch(0).phase, P::Began);
  Tick();
  EXPECT_EQ(Input::GetTouch(0).phase, P::Stationary);
  Input::InjectTouch(3, P::Moved, {110, 190});
  // Only the last position of the frame is kept, and the delta runs from the previous frame: (130,
  // 180) - (100, 200) = (30, -20), not the (20, -10) of this last move.
  Input::InjectTouch(3, P::Moved, {130, 180});
  Tick();
  EXPECT_EQ(Input::GetTouch(0).phase, P::Moved);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(130, 180));
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, -20)) << "moves of a frame add up";
  // A lifted finger stays in the list for one frame with phase Ended, so that readers can see it,
  // and is gone in the next.
  Input::InjectTouch(3, P::Ended, {130, 180});
  Tick();
  EXPECT_EQ(Phases(), std::vector<P>{P::Ended});
  Tick();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, QuickTapIsSeenAsBeganThenEnded) {
  using P = TouchPhase;
  Input::InjectTouch(0, P::Began, {10, 10});
  // Both events arrive before one poll, but a touch has one phase per frame, so Ended is held back
  // until the next frame.
  Input::InjectTouch(0, P::Ended, {10, 10});
  Tick();
  EXPECT_EQ(Phases(), std::vector<P>{P::Began});
  Tick();
  EXPECT_EQ(Phases(), std::vector<P>{P::Ended});
  Tick();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TwoFingersKeepTheirOwnIdsAndOrder) {
  using P = TouchPhase;
  // Platform ids are arbitrary, so they are mapped to small finger ids: 9001 becomes 0 and 4242
  // becomes 1. InjectTouch, in contrast, takes the finger id itself.
  Input::InjectPlatformTouch(9001, P::Began, {100, 100});
  Tick();
  Input::InjectPlatformTouch(4242, P::Began, {900, 100});
  Input::InjectPlatformTouch(9001, P::Moved, {120, 100});
  Tick();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(0).phase, P::Moved);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).phase, P::Began);
  // The first finger lifts; the second keeps id 1, a new finger takes the free id 0.
  Input::InjectPlatformTouch(9001, P::Ended, {120, 100});
  Tick();
  // The first tick shows the finger as Ended; the second removes it, leaving its id 0 for the next
  // finger.
  Tick();
  Input::InjectPlatformTouch(7, P::Began, {500, 500});
  Tick();
  // The list keeps the order in which fingers went down, not id order: index 0 is the older finger
  // with id 1, and index 1 the new one with id 0.
  EXPECT_EQ(Phases(), (std::vector<P>{P::Stationary, P::Began}));
  EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
  // Moves for fingers never seen going down are dropped.
  Input::InjectPlatformTouch(12345, P::Moved, {1, 1});
  Input::InjectTouch(8, P::Ended, {1, 1});
  Tick();
  EXPECT_EQ(Input::touchCount(), 2);
}

TEST_F(InputTest, ReleaseAllCancelsTouchesAndReleasesKeys) {
  using P = TouchPhase;
  Input::InjectKey(KeyCode::W, true);
  Input::InjectTouch(0, P::Began, {5, 5});
  Tick();
  // Like other input, this shows at the next poll. The touch ends as Canceled rather than Ended,
  // so it can be told from a finger that was lifted.
  Input::ReleaseAll();
  Tick();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  EXPECT_EQ(Phases(), std::vector<P>{P::Canceled});
}

TEST_F(InputTest, MouseStandsInForOneTouchUnlessSwitchedOff) {
  using P = TouchPhase;
  Input::InjectMouseButton(0, true, {40, 60});
  Tick();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(40, 60, 0));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, P::Began);
  Input::InjectMouseMove({50, 60});
  Tick();
  EXPECT_EQ(Input::GetTouch(0).phase, P::Moved);
  // The release carries no position, so the touch ends where the last move left the pointer, at
  // (50, 60).
  Input::InjectMouseButton(0, false);
  Tick();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::GetTouch(0).phase, P::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(50, 60));
  Tick();

  // Changed after InitInput has run, so the setting has to be honoured while running. The mouse
  // button itself still works; only the touch made from it goes away.
  Settings::Set("MouseAsTouch", "false");
  Input::InjectMouseButton(0, true, {40, 60});
  Tick();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::touchCount(), 0);
  // Hovering never makes a touch.
  Settings::Set("MouseAsTouch", "true");
  // Button 0 is still held from the press made while the setting was off. A move alone starts no
  // touch, even with the setting back on.
  Input::InjectMouseMove({1, 2});
  Tick();
  EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
}  // namespace mb

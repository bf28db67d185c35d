// The shipped on-screen controls (input/BikeControls): layout for thumbs in both orientations,
// buttons named after their handlers, several fingers at once, keys and a pad pressing the same
// buttons, and a scripted ride that moves the bike through them.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "input_controls_fixture.h"
#include "platform/core/log.h"
#include "platform/loop/outcome.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button_shortcuts.h"

namespace input_test {
namespace {

using namespace mb;

constexpr float kFrame = 1.0f / 60.0f;

// Returns an empty list when the controls are missing, after recording the failure, so the loops
// in the tests run zero times instead of following a null pointer.
std::vector<Button*> ControlButtons() {
  GameObject* root = GameObject::Find("HUD/BikeControls");
  EXPECT_NE(root, nullptr);
  return root ? root->GetComponentsInChildren<Button>() : std::vector<Button*>{};
}

// The method a button's first press (or, failing that, click) binding calls.
std::string FirstHandler(const Button& b) {
  // A button bound to both events counts by its press handler. With no binding at all the result
  // is empty, which cannot equal a button's name, so the naming test fails cleanly instead of
  // indexing an empty list.
  const UIEvent& e = b.onPointerDown.bindings.empty() ? b.onClick : b.onPointerDown;
  return e.bindings.empty() ? "" : e.bindings[0].method;
}

TEST_F(InputControlsTest, ButtonsFitTheThumbsInBothOrientations) {
  constexpr float kMargin = 32, kMinTarget = 120;  // pixels at the reference sizes
  // Both sizes have a shorter side of 1080, as the HUD's reference resolution does, so one set of
  // pixel limits serves portrait and landscape.
  for (Vector2 size : {Vector2(1080, 1920), Vector2(1920, 1080)}) {
    SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
    // The size is set before the scene loads, so the first frame already runs at it.
    Screen::Set(int(size.x), int(size.y));
    LoadControls();
    std::vector<std::pair<std::string, Rect>> rects;
    for (Button* b : ControlButtons())
      rects.emplace_back(b->name(), b->GetComponent<RectTransform>()->ScreenRect());
    ASSERT_FALSE(rects.empty());
    for (size_t i = 0; i < rects.size(); ++i) {
      const auto& [name, r] = rects[i];
      SCOPED_TRACE(name);
      EXPECT_GE(r.width, kMinTarget);
      EXPECT_GE(r.height, kMinTarget);
      EXPECT_GE(r.xMin(), kMargin);
      EXPECT_GE(r.yMin(), kMargin);
      // The margin is taken off the far edges too: in portrait no button may reach past x = 1048.
      EXPECT_LE(r.xMax(), size.x - kMargin);
      EXPECT_LE(r.yMax(), size.y - kMargin);
      // Starting at i + 1 compares each pair once and never a button with itself.
      for (size_t j = i + 1; j < rects.size(); ++j) {
        const Rect& o = rects[j].second;
        // Two rectangles are apart when one ends before the other begins on at least one axis.
        // Edges that just touch count as apart.
        bool apart = r.xMax() <= o.xMin() || o.xMax() <= r.xMin() || r.yMax() <= o.yMin() ||
                     o.yMax() <= r.yMin();
        EXPECT_TRUE(apart) << "overlaps " << rects[j].first;
      }
    }
    // Steering under the left thumb, throttle and brake under the right one.
    auto centreX = [&](const std::string& n) { return Centre(n).x; };
    // The inner button of each side is enough to check for steering: if the right steer button is
    // centred left of the middle, the pair stays within the left thumb's reach.
    EXPECT_LT(centreX("BikeSteerRight"), size.x / 2);
    EXPECT_GT(centreX("BikeAccelBackward"), size.x / 2);
    EXPECT_GT(centreX("BikeNosPress"), size.x / 2);
  }
}

TEST_F(InputControlsTest, EveryButtonIsNamedAfterTheHandlerItCalls) {
  LoadControls();
  const TypeInfo& controlsType = InputControls::StaticType();
  std::set<std::string> names;
  for (Button* b : ControlButtons()) {
    SCOPED_TRACE(b->name());
    names.insert(b->name());
    // The shared name lets tests and scripted rides press a button by the name of its handler. The
    // method must also be registered on the InputControls type, or the binding has nothing to
    // call.
    EXPECT_EQ(FirstHandler(*b), b->name());
    EXPECT_NE(controlsType.FindMethod(b->name()), nullptr);
    // Hold buttons let go through their release handler.
    if (!b->onPointerDown.empty()) {
      EXPECT_FALSE(b->onPointerUp.empty());
    }
  }
  // Comparing whole sets catches a button that was added as well as one that went missing; a new
  // button in the template has to be listed here.
  EXPECT_EQ(names, (std::set<std::string>{"BikeAccelForward", "BikeAccelBackward", "BikeSteerLeft",
                                          "BikeSteerRight", "BikeHandBrake", "BikeNosPress",
                                          "ChangeCamera", "PoliceLightSwitch", "RestBike"}));
}

TEST_F(InputControlsTest, SeveralFingersHoldSeveralButtons) {
  LoadControls();
  // Throttle, steering and boost pressed in the same frame by three fingers.
  FingerDown(0, "BikeAccelForward");
  FingerDown(1, "BikeSteerLeft");
  FingerDown(2, "BikeNosPress");
  // Twenty frames, a third of a second, give throttle and steering time to build up past one half.
  // Steering left is negative.
  Tick(20, kFrame);
  for (const char* n : {"BikeAccelForward", "BikeSteerLeft", "BikeNosPress"}) {
    EXPECT_TRUE(ButtonNamed(n)->isPressed()) << n;
    EXPECT_FLOAT_EQ(ButtonNamed(n)->CurrentScale(), 0.95f) << n;
  }
  EXPECT_TRUE(controls->accelPress);
  EXPECT_TRUE(controls->leftSteer);
  EXPECT_TRUE(bike->shift);
  EXPECT_GT(bike->accelFwd, 0.5f);
  EXPECT_LT(bike->steerAmount, -0.5f);

  // One finger lifts: only its button lets go.
  FingerUp(1, "BikeSteerLeft");
  Tick(3, kFrame);
  EXPECT_FALSE(controls->leftSteer);
  // Exactly zero, not merely small: after three frames no steering may remain, while the two
  // fingers still down keep throttle and boost on.
  EXPECT_EQ(bike->steerAmount, 0);
  EXPECT_TRUE(controls->accelPress);
  EXPECT_TRUE(bike->shift);
  FingerUp(0, "BikeAccelForward");
  FingerUp(2, "BikeNosPress");
  Tick(1, kFrame);
  EXPECT_EQ(bike->accelFwd, 0);
  EXPECT_FALSE(bike->shift);
}

TEST_F(InputControlsTest, KeysAndPadPressTheSameButtons) {
  struct Case {
    const char* what;
    // The same function presses and releases, so each case lets go of precisely what it held.
    std::function<void(bool)> hold;  // true: down, false: up
    const char* button;
    // Where a press shows depends on the button: some set a flag on the controls, others a value
    // on the bike, so both are passed in.
    std::function<bool(InputControls&, BikeControl&)> acting;
  } cases[] = {
      {"W", [](bool d) { Input::InjectKey(KeyCode::W, d); }, "BikeAccelForward",
       [](InputControls& c, BikeControl&) { return c.accelPress; }},
      {"Up arrow", [](bool d) { Input::InjectKey(KeyCode::UpArrow, d); }, "BikeAccelForward",
       [](InputControls& c, BikeControl&) { return c.accelPress; }},
      {"S", [](bool d) { Input::InjectKey(KeyCode::S, d); }, "BikeAccelBackward",
       [](InputControls&, BikeControl& b) { return b.accelBack == -1; }},
      {"A", [](bool d) { Input::InjectKey(KeyCode::A, d); }, "BikeSteerLeft",
       [](InputControls& c, BikeControl&) { return c.leftSteer; }},
      {"Right arrow", [](bool d) { Input::InjectKey(KeyCode::RightArrow, d); }, "BikeSteerRight",
       [](InputControls& c, BikeControl&) { return c.rightSteer; }},
      {"Space", [](bool d) { Input::InjectKey(KeyCode::Space, d); }, "BikeHandBrake",
       [](InputControls&, BikeControl& b) { return b.brake; }},
      {"Left Shift", [](bool d) { Input::InjectKey(KeyCode::LeftShift, d); }, "BikeNosPress",
       [](InputControls&, BikeControl& b) { return b.shift; }},
      {"pad stick left",
       [](bool d) { Input::InjectGamepadAxis(GamepadAxis::LeftX, d ? -0.8f : 0); }, "BikeSteerLeft",
       [](InputControls& c, BikeControl&) { return c.leftSteer; }},
      {"pad right trigger",
       [](bool d) { Input::InjectGamepadAxis(GamepadAxis::RightTrigger, d ? 1.0f : 0); },
       "BikeAccelForward", [](InputControls& c, BikeControl&) { return c.accelPress; }},
      {"pad A", [](bool d) { Input::InjectGamepadButton(GamepadButton::A, d); }, "BikeHandBrake",
       [](InputControls&, BikeControl& b) { return b.brake; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loading again per case clears held input and replaces the scene. It also renews controls and
    // bike, so the button has to be looked up after this call.
    LoadControls();
    Button* button = ButtonNamed(c.button);
    ASSERT_NE(button, nullptr);
    c.hold(true);
    Tick(1, kFrame);  // acts in the frame the key goes down, as a touch would
    EXPECT_TRUE(c.acting(*controls, *bike));
    EXPECT_TRUE(button->isPressed());
    EXPECT_FLOAT_EQ(button->CurrentScale(), 0.95f);
    // The tint is checked only after ten more frames, whereas the pressed scale and the action
    // must be there in the first.
    Tick(10, kFrame);
    // Brighter while held; every other button keeps its look.
    EXPECT_GT(button->CurrentTint().r, 1);
    for (Button* other : ControlButtons()) {
      if (other != button) {
        // An exact 1 means no tint at all, so a key that lit a second button would show here.
        EXPECT_EQ(other->CurrentTint().r, 1) << other->name();
      }
    }
    c.hold(false);
    Tick(1, kFrame);
    // One frame after the release the action has to be over, as it began within one frame of the
    // press.
    EXPECT_FALSE(c.acting(*controls, *bike));
    EXPECT_FALSE(button->isPressed());
  }
}

// Plays the same ride twice, once by touch and once by keys, and compares the recorded numbers for
// equality. Each recording loads the scene afresh, so both start from the same state; an input
// arriving even one frame later on one path would shift its numbers.
TEST_F(InputControlsTest, AKeyDrivesTheBikeExactlyAsAThumbDoes) {
  auto record = [&](const std::function<void(bool)>& press) {
    LoadControls();
    std::vector<float> trace;
    press(true);
    // The 40 held frames give three values each and the 5 released frames two, without z, so a
    // full trace has 40 * 3 + 5 * 2 = 130 values.
    for (int f = 0; f < 40; ++f) {
      Tick(1, kFrame);
      trace.push_back(bike->accelFwd);
      trace.push_back(bike->steerAmount);
      trace.push_back(bike->transform().position().z);
    }
    press(false);
    for (int f = 0; f < 5; ++f) {
      Tick(1, kFrame);
      trace.push_back(bike->accelFwd);
      trace.push_back(bike->steerAmount);
    }
    return trace;
  };
  std::vector<float> thumbs = record([&](bool down) {
    if (down) {
      FingerDown(0, "BikeAccelForward");
      FingerDown(1, "BikeSteerRight");
    } else {
      FingerUp(0, "BikeAccelForward");
      FingerUp(1, "BikeSteerRight");
    }
  });
  std::vector<float> keys = record([](bool down) {
    Input::InjectKey(KeyCode::W, down);
    Input::InjectKey(KeyCode::D, down);
  });
  // The floats are compared without tolerance, so the two paths must go through the same steps in
  // the same frames.
  EXPECT_EQ(keys, thumbs);
  // Both paths did something: the held buttons gave throttle and steer, and the bike rolled
  // forward (the trace holds throttle, steer and z for each of the 40 held frames first).
  ASSERT_GE(thumbs.size(), size_t(3 * 40));
  // Held frame f starts at index 3 * f. The last one, f = 39, has throttle at 117, steer at 118
  // and z at 119; index 2 is z after the first frame.
  const float lastThrottle = thumbs[3 * 39], lastSteer = thumbs[3 * 39 + 1];
  const float firstZ = thumbs[2], lastZ = thumbs[3 * 39 + 2];
  EXPECT_GT(lastThrottle, 0.5f);
  EXPECT_NE(lastSteer, 0.0f);
  EXPECT_GT(lastZ - firstZ, 0.05f) << "the bike stood still (metres along z)";
}

TEST_F(InputControlsTest, CameraKeysStayWithTheCamera) {
  LoadControls();
  auto* shortcuts = controls->GetComponent<ButtonShortcuts>();
  ASSERT_NE(shortcuts, nullptr);
  // None of the shortcuts attached to the controls may list C, E, G or R, whichever button it
  // presses.
  for (const ButtonShortcut& s : shortcuts->shortcuts) {
    for (KeyCode k : s.keys) {
      EXPECT_TRUE(k != KeyCode::C && k != KeyCode::E && k != KeyCode::G && k != KeyCode::R)
          << s.button << " takes " << KeyName(k);
    }
  }
}

TEST_F(InputControlsTest, EscapePressesThePauseButtonWhenThereIsOne) {
  // Capturing starts before the scene loads, so an error logged while loading counts as well as
  // one from the key.
  LogCapture log;
  LoadControls();  // no pause button here: Escape does nothing at all
  Input::InjectKey(KeyCode::Escape, true);
  Tick(2, kFrame);
  Input::InjectKey(KeyCode::Escape, false);
  Tick(2, kFrame);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);

  // The extra object is pasted after the last child of the HUD, hence the leading comma in its
  // text.
  LoadControls(R"(,
    {"name": "PauseGame", "components": [
      {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
       "anchoredPosition": [-32, -32], "sizeDelta": [124, 124]},
      {"type": "Image"}, {"type": "Button"}]})");
  int clicks = 0;
  ButtonNamed("PauseGame")->onClick.AddListener([&] { ++clicks; });
  Input::InjectKey(KeyCode::Escape, true);
  Tick(3, kFrame);
  EXPECT_TRUE(ButtonNamed("PauseGame")->isPressed());
  // Holding Escape only presses the button. The click comes with the release, as when a finger
  // lifts.
  EXPECT_EQ(clicks, 0);
  Input::InjectKey(KeyCode::Escape, false);
  Tick(1, kFrame);
  EXPECT_EQ(clicks, 1);
  // The pad's Start does the same.
  Input::InjectGamepadButton(GamepadButton::Start, true);
  // Press and release are given a frame each, so the button is seen down before it is let go.
  Tick(1, kFrame);
  Input::InjectGamepadButton(GamepadButton::Start, false);
  Tick(1, kFrame);
  EXPECT_EQ(clicks, 2);
}

TEST_F(InputControlsTest, RidePressingTheThrottleButtonMovesTheBike) {
  LoadControls();
  Run(0.5f, kFrame);  // settle on the suspension
  // Taken after the bike has settled, so the drop onto its suspension is not counted as travel.
  const Vector3 start = bike->transform().position();
  std::string error;
  ASSERT_TRUE(RidePlayer::LoadFromText(
      R"({"events": [{"t": 0.6, "press": "BikeAccelForward"},
                     {"t": 4.5, "release": "BikeAccelForward"}]})",
      "throttle-ride", error))
      << error;
  // Event times run on the scene's clock, not from the moment the ride is loaded: 0.5 s of
  // settling plus 3.5 s ends near 4.0 s, with the button still held until 4.5 s. The later 0.7 s
  // takes the clock to about 4.7 s, past the release.
  Run(3.5f, kFrame);
  EXPECT_TRUE(RidePlayer::errors().empty());
  EXPECT_GT(bike->speed, 20);
  EXPECT_GT(bike->transform().position().z, start.z + 10);
  // Throttle alone must keep the bike straight: at most one metre sideways over more than ten
  // forward.
  EXPECT_NEAR(bike->transform().position().x, start.x, 1);
  Run(0.7f, kFrame);  // past the release
  EXPECT_EQ(bike->accelFwd, 0);
}

}  // namespace
}  // namespace input_test

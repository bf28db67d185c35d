// The flat bike scene of the bike tests, its bike in touch mode, with the on-screen controls
// (the shipped template) on a canvas, read-out texts, and a chase camera.
#pragma once

#include <string>

#include "../bike/bike_fixture.h"
#include "input/input_controls.h"
#include "input/input_types.h"
#include "platform/core/screen.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ride_player.h"
#include "platform/ui/ui_core.h"

namespace input_test {

// Gives the tail of a scene's object list, so it starts with a comma and cannot stand alone as
// JSON. extraHud lands inside the HUD's children, right after BikeControls, and must bring its own
// leading comma when it is not empty.
inline std::string ControlsObjects(const std::string& extraHud = "") {
  return R"(,
    {"name": "MainCamera", "tag": "MainCamera", "position": [0, 2, -5],
     "components": [{"type": "Camera"}, {"type": "BikeCamera", "target": {"ref": "Bike"}}]},
    {"name": "HUD", "components": [{"type": "Canvas", "matchMode": "ShorterSide",
                                     "referenceResolution": [1920, 1080]}],
     "children": [
       {"name": "Speed", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
       {"name": "Gear", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
       {"name": "BikeControls", "template": "input/BikeControls",
        "components": [{"type": "InputControls",
                        "BikeUI": {"speedText": {"ref": "HUD/Speed"}, "GearText": {"ref": "HUD/Gear"}}}]})" +
         extraHud + R"(]})";
}

class InputControlsTest : public bike_test::BikeTest {
 protected:
  static void SetUpTestSuite() { BikeTest::SetUpTestSuite(); }
  void SetUp() override {
    BikeTest::SetUp();
    // The UI core is shared by all tests in the process, so a finger left down by an earlier one
    // has to be forgotten here.
    mb::detail::UICore::Get().ForgetPointers();
    mb::Screen::Set(1920, 1080);
  }
  void TearDown() override {
    // The ride is stopped before the base class tears the scene down, and the screen size is put
    // back for the fixtures that run next.
    mb::RidePlayer::Stop();
    BikeTest::TearDown();
    mb::Screen::Set(1280, 720);
  }

  // Loads the scene into a clean engine and runs the first frame (Start); sets bike and
  // controls.
  void LoadControls(const std::string& extraHud = "", const std::string& bikeExtra = "") {
    // Engine, input and pointers are cleared before loading. Pointers to objects from an earlier
    // load are stale afterwards; bike and controls are set again below.
    mb::Engine::Get().Reset();
    mb::Input::Reset();
    mb::detail::UICore::Get().ForgetPointers();
    LoadScene(
        bike_test::FlatScene(R"(, "controlMode": "touch")" + bikeExtra, ControlsObjects(extraHud)));
    Tick();
    bike = FindBike("Bike");
    controls = mb::GameObject::FindObjectOfType<InputControls>();
    // A failed assertion here leaves only this helper, and the calling test goes on.
    ASSERT_NE(bike, nullptr);
    ASSERT_NE(controls, nullptr);
  }

  // A missing object is recorded as a failure; an object without a Button gives null silently.
  static mb::Button* ButtonNamed(const std::string& name) {
    mb::GameObject* o = mb::GameObject::Find(name);
    EXPECT_NE(o, nullptr) << "no button " << name;
    return o ? o->GetComponent<mb::Button>() : nullptr;
  }
  static mb::Vector2 Centre(const std::string& name) {
    mb::GameObject* o = mb::GameObject::Find(name);
    auto* rt = o ? o->GetComponent<mb::RectTransform>() : nullptr;
    // A name that is not found gives (-1, -1), a point off the screen.
    return rt ? rt->ScreenRect().center() : mb::Vector2(-1);
  }
  static void FingerDown(int finger, const std::string& button) {
    // The touch is injected only; callers run a frame before checking its effect.
    mb::Input::InjectTouch(finger, mb::TouchPhase::Began, Centre(button));
  }
  static void FingerUp(int finger, const std::string& button) {
    mb::Input::InjectTouch(finger, mb::TouchPhase::Ended, Centre(button));
  }

  BikeControl* bike = nullptr;
  InputControls* controls = nullptr;
};

}  // namespace input_test

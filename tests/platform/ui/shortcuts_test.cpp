// Keys and pad inputs holding on-screen buttons: a press, a release and a click per hold, only
// where a finger could press, dropped and taken up again when the button hides and returns, and
// bad names rejected with their place in the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/button_shortcuts.h"
#include "ui_fixture.h"

namespace mb {
namespace {

// Go in the middle; Cover (inactive at first) lies over it; Pause top right.
constexpr const char* kScene = R"({"objects": [
  {"name": "C", "components": [{"type": "Canvas"},
     {"type": "ButtonShortcuts", "shortcuts": [
       {"button": "Go", "keys": ["W", "Up"], "padAxes": [{"axis": "LeftY", "direction": 1}]},
       {"button": "Pause", "keys": ["Escape"], "padButtons": ["Start"]},
       {"button": "Nowhere", "keys": ["N"]}]}],
   "children": [
    {"name": "Go", "components": [{"type": "RectTransform", "sizeDelta": [300, 300]}, {"type": "Image"},
       {"type": "Button"}]},
    {"name": "Pause", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
       "pivot": [1, 1], "anchoredPosition": [-32, -32], "sizeDelta": [124, 124]}, {"type": "Image"},
       {"type": "Button"}]},
    {"name": "Cover", "active": false, "components": [{"type": "RectTransform", "sizeDelta": [600, 600]},
       {"type": "Image"}]}]}]})";

class ShortcutsTest : public test::UITest {
 protected:
  // Counts what a button's events call.
  struct Counts {
    int down = 0, up = 0, clicks = 0;
  };
  static void Watch(const std::string& path, Counts& c) {
    Button* b = Obj(path)->GetComponent<Button>();
    b->onPointerDown.AddListener([&c] { ++c.down; });
    b->onPointerUp.AddListener([&c] { ++c.up; });
    b->onClick.AddListener([&c] { ++c.clicks; });
  }
};

TEST_F(ShortcutsTest, AHeldKeyHoldsItsButtonLikeAFinger) {
  LoadScene(kScene);
  Counts go;
  Watch("C/Go", go);
  Button* b = Obj("C/Go")->GetComponent<Button>();
  Input::InjectKey(KeyCode::W, true);
  Tick();
  EXPECT_TRUE(b->isPressed());
  // A second key of the same shortcut and many frames: still one press.
  Input::InjectKey(KeyCode::UpArrow, true);
  Tick(10);
  Input::InjectKey(KeyCode::W, false);
  Tick();
  EXPECT_TRUE(b->isPressed());
  Input::InjectKey(KeyCode::UpArrow, false);
  Tick();
  EXPECT_FALSE(b->isPressed());
  EXPECT_EQ(go.down, 1);
  EXPECT_EQ(go.up, 1);
  EXPECT_EQ(go.clicks, 1);

  // The pad's stick past the threshold, and a finger on the same button at the same time.
  Input::InjectGamepadAxis(GamepadAxis::LeftY, 0.3f);  // below 0.5: nothing
  Tick();
  EXPECT_FALSE(b->isPressed());
  Input::InjectGamepadAxis(GamepadAxis::LeftY, 0.9f);
  Down(0, Centre("C/Go"));
  EXPECT_EQ(b->pressCount(), 2);
  Up(0, Centre("C/Go"));
  EXPECT_TRUE(b->isPressed());
  Input::InjectGamepadAxis(GamepadAxis::LeftY, 0);
  Tick();
  EXPECT_FALSE(b->isPressed());
}

TEST_F(ShortcutsTest, OnlyWhereAFingerCouldPressIt) {
  LoadScene(kScene);
  Counts go;
  Watch("C/Go", go);
  // Covered: the key is held but nothing is pressed; uncovered, the held key takes it.
  GameObject* cover = &Obj("C")->transform().Find("Cover")->gameObject();
  GameObject* goObject = Obj("C/Go");
  cover->SetActive(true);
  Input::InjectKey(KeyCode::W, true);
  Tick(3);
  EXPECT_EQ(go.down, 0);
  cover->SetActive(false);
  Tick();
  EXPECT_EQ(go.down, 1);

  // Hidden while held: the button drops the press (as for a finger); back, it is pressed again.
  goObject->SetActive(false);
  Tick(2);
  goObject->SetActive(true);
  Tick();
  EXPECT_EQ(go.down, 2);
  EXPECT_TRUE(goObject->GetComponent<Button>()->isPressed());
  Input::InjectKey(KeyCode::W, false);
  Tick();
  EXPECT_EQ(go.up, 1);
  EXPECT_EQ(go.clicks, 1);

  // A shortcut whose button is not there does nothing; turning the shortcuts off lets go.
  Input::InjectKey(KeyCode::N, true);
  Input::InjectKey(KeyCode::W, true);
  Tick();
  EXPECT_EQ(go.down, 3);
  Obj("C")->GetComponent<ButtonShortcuts>()->setEnabled(false);
  EXPECT_EQ(go.up, 2);
  EXPECT_EQ(go.clicks, 1);  // a cancelled press does not click
}

TEST_F(ShortcutsTest, BadNamesAreRejectedWithTheirPlace) {
  struct Case {
    const char* shortcut;
    const char* says;
  } cases[] = {
      {R"({"button": "Go", "keys": ["NoSuchKey"]})", "/shortcuts/0/keys/0"},
      {R"({"button": "Go", "padButtons": ["Z"]})", "/shortcuts/0/padButtons/0"},
      {R"({"button": "Go", "padAxes": [{"axis": "Wheel"}]})", "/shortcuts/0/padAxes/0/axis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::string doc = std::string(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"},
        {"type": "ButtonShortcuts", "shortcuts": [)") +
                      c.shortcut + "]}]}]}";
    std::string error;
    EXPECT_FALSE(SceneFile::LoadIntoSceneFromText(doc, "bad-shortcuts", error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace mb

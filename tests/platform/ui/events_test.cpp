// Pointer events through the real input path: clicks with bound arguments, the selection before
// the click, releases to the pressed object, cancelled touches, several fingers at once,
// non-interactable buttons, binding faults, clones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/loop/resources.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "ui_fixture.h"

namespace mb {
namespace {

using test::Journal;

// Stands in for a game component with button handlers.
class Recorder : public Component {
  MB_COMPONENT(Recorder)
 public:
  static void Reflect(Reflector& r) {
    r.Method("Clicked", &Recorder::Clicked);
    r.Method("Steer", &Recorder::Steer);
    r.Method("Brake", &Recorder::Brake);
    r.Method("Pressed", &Recorder::Pressed);
    r.Method("Released", &Recorder::Released);
    r.Method("LevelButton", &Recorder::LevelButton);
  }
  void Note(const std::string& s) { Journal().push_back(name() + ":" + s); }
  void Clicked(int i) { Note("Clicked " + std::to_string(i)); }
  void Steer(float f) { Note("Steer " + std::to_string(int(f * 100))); }
  void Brake(bool on) { Note(on ? "Brake on" : "Brake off"); }
  void Pressed() { Note("Pressed"); }
  void Released() { Note("Released"); }
  // As the level list reads it: the selected object is the button being clicked.
  void LevelButton() {
    GameObject* s =
        EventSystem::current() ? EventSystem::current()->currentSelectedGameObject() : nullptr;
    Note("LevelButton selected=" + (s ? s->name() : std::string("none")));
  }
};

// Two buttons side by side (A left of the centre, B right of it) and a handler object.
constexpr const char* kTwoButtons = R"({"objects": [
  {"name": "Handlers", "components": [{"type": "Recorder"}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "A", "components": [
       {"type": "RectTransform", "anchoredPosition": [-200, 0], "sizeDelta": [300, 200]},
       {"type": "Image"},
       {"type": "Button",
        "onClick": [{"target": {"ref": "Handlers"}, "method": "Clicked", "arg": 2},
                    {"target": {"ref": "Handlers"}, "method": "LevelButton"}],
        "onPointerDown": {"target": {"ref": "Handlers"}, "method": "Steer", "arg": -1.0},
        "onPointerUp": {"target": {"ref": "Handlers"}, "method": "Steer", "arg": 0}}],
     "children": [{"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [200, 80]},
                   {"type": "Text", "text": "A"}]}]},
    {"name": "B", "components": [
       {"type": "RectTransform", "anchoredPosition": [200, 0], "sizeDelta": [300, 200]},
       {"type": "Image"},
       {"type": "Button",
        "onClick": {"target": {"ref": "Handlers"}, "method": "Clicked", "arg": 7},
        "onPointerDown": {"target": {"ref": "Handlers"}, "method": "Brake", "arg": true},
        "onPointerUp": {"target": {"ref": "Handlers"}, "method": "Brake", "arg": false}}]}]}
]})";

class EventsTest : public test::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    Recorder::StaticType();
    Journal().clear();
  }
  void TearDown() override {
    Settings::Set("MouseAsTouch", "true");
    UITest::TearDown();
  }
  static const Vector2 kA, kB;
};
const Vector2 EventsTest::kA{760, 540};
const Vector2 EventsTest::kB{1160, 540};

using Lines = std::vector<std::string>;

TEST_F(EventsTest, TapRunsBindingsInOrderWithTheButtonSelectedFirst) {
  LoadScene(kTwoButtons);
  Tap(kA + Vector2(100, 20));  // on the label: the press reaches the button above it
  EXPECT_EQ(Journal(), (Lines{"Handlers:Steer -100", "Handlers:Steer 0", "Handlers:Clicked 2",
                              "Handlers:LevelButton selected=A"}));
  EXPECT_EQ(EventSystem::Selected(), Obj("Canvas/A"));
  // A press on empty space clears the selection.
  Tap({100, 100});
  EXPECT_EQ(EventSystem::Selected(), nullptr);
}

TEST_F(EventsTest, ReleaseGoesToThePressedButtonEvenAfterSlidingOff) {
  LoadScene(kTwoButtons);
  Down(0, kA);
  MoveTo(0, kB);  // slides onto the other button (not far enough for a drag handler: none)
  Up(0, kB);
  EXPECT_EQ(Journal(),
            (Lines{"Handlers:Steer -100", "Handlers:Steer 0"}));  // no click, B untouched
}

TEST_F(EventsTest, CancelledTouchReleasesWithoutClicking) {
  LoadScene(kTwoButtons);
  Down(3, kB);
  Input::InjectTouch(3, TouchPhase::Canceled, kB);
  Tick();
  EXPECT_EQ(Journal(), (Lines{"Handlers:Brake on", "Handlers:Brake off"}));
  // A finger that vanishes without any end (input reset) is released too.
  Down(4, kB);
  Input::Reset();
  Tick();
  EXPECT_EQ(Journal().back(), "Handlers:Brake off");
  EXPECT_FALSE(Obj("Canvas/B")->GetComponent<Button>()->isPressed());
}

TEST_F(EventsTest, EachFingerHoldsItsOwnButton) {
  LoadScene(kTwoButtons);
  Button* a = Obj("Canvas/A")->GetComponent<Button>();
  Button* b = Obj("Canvas/B")->GetComponent<Button>();
  // Both fingers land in the same frame: steer while braking.
  Input::InjectTouch(0, TouchPhase::Began, kA);
  Input::InjectTouch(1, TouchPhase::Began, kB);
  Tick();
  EXPECT_TRUE(a->isPressed());
  EXPECT_TRUE(b->isPressed());
  Tick(5);
  Up(1, kB);
  EXPECT_TRUE(a->isPressed());
  EXPECT_FALSE(b->isPressed());
  Up(0, kA);
  // Each release over its own button clicks it; the clicked button is the selection when its
  // handler runs, even though the second finger's press had taken the selection meanwhile.
  EXPECT_EQ(Journal(), (Lines{"Handlers:Steer -100", "Handlers:Brake on", "Handlers:Brake off",
                              "Handlers:Clicked 7", "Handlers:Steer 0", "Handlers:Clicked 2",
                              "Handlers:LevelButton selected=A"}));
}

TEST_F(EventsTest, NonInteractableButtonsStopPressesButCallNothing) {
  LoadScene(kTwoButtons);
  Obj("Canvas/A")->GetComponent<Button>()->interactable = false;
  Tap(kA);
  EXPECT_TRUE(Journal().empty());
  // A group above can lock a button too; the button draws greyed.
  Obj("Canvas/A")->GetComponent<Button>()->interactable = true;
  Obj("Canvas")->AddComponent<CanvasGroup>()->interactable = false;
  Tap(kA);
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(Obj("Canvas/A")->GetComponent<Button>()->CurrentTint().a,
            Obj("Canvas/A")->GetComponent<Button>()->disabledColor.a);
}

TEST_F(EventsTest, APressGateKeepsRefusedPointersOffButtons) {
  LoadScene(kTwoButtons);
  // As a replay gates the player: finger 100 up (a ride's) presses anything, others only B.
  EventSystem::SetPressGate(
      [](int pointer, GameObject& target) { return pointer >= 100 || target.name() == "B"; });
  Down(0, kA);
  MoveTo(0, kB);  // a refused press stays refused while it moves over an allowed button
  Up(0, kB);
  EXPECT_TRUE(Journal().empty());
  Tap(kB);
  Down(100, kA);
  Up(100, kA);
  EventSystem::SetPressGate(nullptr);
  Tap(kA);
  EXPECT_EQ(Journal(),
            (Lines{"Handlers:Brake on", "Handlers:Brake off", "Handlers:Clicked 7",
                   "Handlers:Steer -100", "Handlers:Steer 0", "Handlers:Clicked 2",
                   "Handlers:LevelButton selected=A", "Handlers:Steer -100", "Handlers:Steer 0",
                   "Handlers:Clicked 2", "Handlers:LevelButton selected=A"}));
}

TEST_F(EventsTest, HeldButtonDrawsDarkerAndSmallerWithoutMovingItsHitArea) {
  LoadScene(kTwoButtons);
  Button* a = Obj("Canvas/A")->GetComponent<Button>();
  Rect before = RT("Canvas/A")->ScreenRect();
  Down(0, kA);
  Run(0.2f);  // past the tint's fade
  EXPECT_FLOAT_EQ(a->CurrentScale(), a->pressedScale);
  EXPECT_LT(a->CurrentTint().r, 1.0f);
  EXPECT_EQ(RT("Canvas/A")->ScreenRect(), before);
  Up(0, kA);
  EXPECT_FLOAT_EQ(a->CurrentScale(), 1.0f);
}

// The names are checked at load against the registered types; what only the click can tell (the
// target object has no component with the method, or is gone) is logged then.
TEST_F(EventsTest, BindingFaultsAreLoggedAndTheRestStillRuns) {
  LoadScene(R"({"objects": [
    {"name": "Handlers", "components": [{"type": "Recorder"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [300, 200]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": {"ref": "Canvas"}, "method": "Pressed"},
                                       {"target": {"ref": "Handlers"}, "method": "Clicked", "arg": 1}]}]}]}]})");
  LogCapture log;
  Tap({960, 540});
  EXPECT_TRUE(log.Contains(LogLevel::Error, "onClick of 'Play'"));
  EXPECT_TRUE(log.Contains("no component on 'Canvas' has a method 'Pressed'"));
  EXPECT_EQ(Journal(), (Lines{"Handlers:Clicked 1"}));
  // The target destroyed: logged, no crash.
  Destroy(Obj("Handlers"));
  Tick();
  log.Clear();
  Tap({960, 540});
  EXPECT_TRUE(log.Contains(LogLevel::Error, "is gone"));
}

// Malformed bindings, and names no registered type answers, reject the file with its path, the
// field and what was expected.
TEST_F(EventsTest, ScenesWithMalformedBindingsAreRejected) {
  struct Case {
    const char* binding;
    const char* pointer;
    const char* expected = "";
  } cases[] = {
      {R"({"method": "Clicked", "args": 2})", "/onClick/args"},
      {R"({"target": {"ref": "Nowhere"}, "method": "Clicked"})", "/onClick/target/ref"},
      {R"({"target": {"ref": "Handlers"}})", "/onClick"},
      {R"([{"method": "Clicked", "arg": [1]}])", "/onClick/0/arg"},
      {R"("Clickd")", "/onClick",
       "expected a method some registered component has; none has 'Clickd'"},
      {R"([{"method": "Pressed"}, {"method": "NoSuchMethod"}])", "/onClick/1", "'NoSuchMethod'"},
      {R"({"component": "Recordr", "method": "Clicked"})", "/onClick",
       "a registered component type, not 'Recordr'"},
      {R"({"component": "Canvas", "method": "Clicked"})", "/onClick",
       "a method of Canvas; it has no 'Clicked'"},
      {R"({"method": "Clicked", "arg": "two"})", "/onClick",
       "Recorder.Clicked takes an int argument, got a string"},
      {R"({"method": "Brake", "arg": 2.5})", "/onClick", "Recorder.Brake takes a bool argument"},
  };
  for (const Case& c : cases) {
    std::string scene =
        std::string(R"({"objects": [{"name": "Handlers", "components": [{"type": "Recorder"}]},
      {"name": "C", "components": [{"type": "Canvas"}], "children": [{"name": "P", "components": [
        {"type": "Image"}, {"type": "Button", "onClick": )") +
        c.binding + "}]}]}]}";
    std::string error;
    EXPECT_FALSE(SceneFile::LoadIntoSceneFromText(scene, "bad-binding", error)) << c.binding;
    EXPECT_NE(error.find(std::string("bad-binding")), std::string::npos) << error;
    EXPECT_NE(error.find(c.pointer), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST_F(EventsTest, ClonedButtonsCallTheirOwnCopy) {
  std::string error;
  Json doc;
  ASSERT_TRUE(
      SceneFile::Parse(R"({"name": "Card", "components": [{"type": "Recorder"}], "children": [
      {"name": "Hit", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": {"ref": ""}, "method": "Clicked", "arg": 5},
                                       "Pressed"]},
        {"type": "Recorder"}]}]})",
                       "card", doc, error));
  GameObject* card = SceneFile::BuildTemplate(doc, "card", error);
  ASSERT_NE(card, nullptr) << error;
  Resources::Add("Card", card);
  LoadScene(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}]}]})");
  Transform* canvas = &Obj("Canvas")->transform();
  GameObject* first = Instantiate(Resources::Load("Card"), canvas);
  GameObject* second = Instantiate(Resources::Load("Card"), canvas);
  first->AddComponent<RectTransform>();
  second->AddComponent<RectTransform>()->setAnchoredPosition({400, 0});
  first->setName("First");
  second->setName("Second");
  Tap({960 + 400, 540});
  // The click reaches the second card's own recorder; the bare name calls on the button itself.
  EXPECT_EQ(Journal(), (Lines{"Second:Clicked 5", "Hit:Pressed"}));
}

TEST_F(EventsTest, MouseActsAsAPointerWhenItIsNotATouch) {
  Settings::Set("MouseAsTouch", "false");
  LoadScene(kTwoButtons);
  Input::InjectMouseButton(0, true, kB);
  Tick();
  Input::InjectMouseButton(0, false, kB);
  Tick();
  EXPECT_EQ(Journal(), (Lines{"Handlers:Brake on", "Handlers:Brake off", "Handlers:Clicked 7"}));
}

}  // namespace
}  // namespace mb

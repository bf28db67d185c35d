// The immediate-mode GUI headless: a modal dialog drawn every frame from OnGUI, its buttons
// pressed by label, by a finger and by a ride; GUI windows stop presses reaching the UI.
#include "platform/ui/imgui/gui.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "ui_fixture.h"

namespace mb {
namespace {

int gNoPresses = 0;

// The storage-permission rationale, as a game component would draw it.
class Dialog : public Component {
  MB_COMPONENT(Dialog)
 public:
  bool windowOpen = true;
  void OnGUI() override {
    if (!windowOpen) return;
    Rect r{float(Screen::width() / 2 - 400), float(Screen::height() / 2 - 200), 800, 400};
    GUI::ModalWindow(0, r, "Permissions Request Dialog", [this](int) {
      GUI::Label({10, 20, 780, 350}, "Please let me use the External Storage.");
      if (GUI::Button({10, 370, 100, 20}, "No")) ++gNoPresses;
      if (GUI::Button({690, 370, 100, 20}, "Yes")) windowOpen = false;
    });
  }
};

class GuiTest : public test::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    Dialog::StaticType();
    gNoPresses = 0;
    Screen::Set(1080, 1920);
    LoadScene(R"({"objects": [{"name": "Holder", "components": [{"type": "Dialog"}]},
      {"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "Under", "components": [{"type": "RectTransform", "sizeDelta": [1080, 1920]},
           {"type": "Image"}, {"type": "Button"}]}]}]})");
    Tick();
  }
  Dialog* dialog() { return Obj("Holder")->GetComponent<Dialog>(); }
  static const GUI::Drawn* Find(const std::string& text) {
    for (const auto& d : GUI::LastFrame()) {
      if (d.text == text) return &d;
    }
    return nullptr;
  }
  // A finger on the middle of a GUI control (GUI rects count from the top).
  static void TapGui(const std::string& text) {
    const GUI::Drawn* d = Find(text);
    ASSERT_NE(d, nullptr) << text;
    Vector2 c = d->rect.center();
    Tap({c.x, float(Screen::height()) - c.y}, 7);
  }
};

TEST_F(GuiTest, TheDialogSitsWhereItsRectanglesSay) {
  const GUI::Drawn* w = Find("Permissions Request Dialog");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->kind, GUI::Drawn::Kind::Window);
  EXPECT_EQ(w->rect, (Rect{140, 760, 800, 400}));
  EXPECT_EQ(Find("No")->rect, (Rect{150, 1130, 100, 20}));  // window-relative, title bar included
  EXPECT_EQ(Find("Yes")->rect, (Rect{830, 1130, 100, 20}));
  EXPECT_EQ(Find("Please let me use the External Storage.")->windowId, 0);
  Screen::Set(1081, 1920);
  Tick();
  EXPECT_EQ(Find("Permissions Request Dialog")->rect.x, 140);
}

TEST_F(GuiTest, ButtonsClickByLabelAndByFinger) {
  GUI::SimulateClick("No");
  Tick();
  EXPECT_EQ(gNoPresses, 1);
  EXPECT_TRUE(dialog()->windowOpen);
  TapGui("No");
  EXPECT_EQ(gNoPresses, 2);
  TapGui("Yes");
  EXPECT_FALSE(dialog()->windowOpen);
  Tick();
  EXPECT_EQ(Find("Permissions Request Dialog"), nullptr);
}

TEST_F(GuiTest, AGuiWindowKeepsPressesFromTheUIBelow) {
  int clicks = 0;
  Obj("C/Under")->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Tap({540, 960});  // the dialog's middle
  EXPECT_EQ(clicks, 0);
  Tap({540, 200});  // beside it
  EXPECT_EQ(clicks, 1);
}

TEST_F(GuiTest, RidesClickGuiButtonsByLabel) {
  std::string error;
  ASSERT_TRUE(
      RidePlayer::LoadFromText(R"({"events": [{"t": 0.1, "click": "Yes"}]})", "gui-ride", error));
  Run(0.5f);
  EXPECT_FALSE(dialog()->windowOpen);
}

TEST_F(GuiTest, MisuseIsLoggedNotFatal) {
  LogCapture log;
  EXPECT_FALSE(GUI::Button({0, 0, 10, 10}, "Outside"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "outside OnGUI"));
  GUI::SimulateClick("Maybe");
  Tick();
  EXPECT_TRUE(log.Contains(LogLevel::Warn, "no GUI button with that label"));
}

}  // namespace
}  // namespace mb

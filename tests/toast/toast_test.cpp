// Toasts: placement at the top or bottom, display times, independent overlapping toasts, a
// template without the expected child layout and a paused game. (The advertising manager's
// notices are checked with the manager, in tests/ads.)
#include "toast/toast.h"

#include <gtest/gtest.h>

#include <vector>

#include "game_services_fixture.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/loop/resources.h"
#include "platform/loop/time.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_core.h"
#include "platform/ui/ui_system.h"
#include "toast/toast_view.h"

namespace toast_test {
namespace {

// A phone screen with the UI running; toasts need nothing from the other game folders.
class ToastTest : public mb::test::GameServicesTest {
 protected:
  // The base set-up runs first because it resets the engine and clears the resources; what is
  // registered and started after it must not be wiped again. The portrait size comes last, and the
  // pixel figures in the tests below rest on it: at 1080 x 1920 one canvas unit is one pixel.
  void SetUp() override {
    GameServicesTest::SetUp();
    mb::RegisterUITypes();
    RegisterToastTypes();
    mb::InitInput();
    mb::InitUI();
    mb::Input::Reset();
    mb::detail::UICore::Get().ForgetPointers();
    mb::Screen::Set(1080, 1920);
  }
  // The screen size is static state that outlives the fixture, so it is put back to a landscape
  // size for the tests that run after these.
  void TearDown() override {
    mb::Input::Reset();
    GameServicesTest::TearDown();
    mb::Screen::Set(1280, 720);
  }
  // The live toasts, oldest first.
  static std::vector<mb::GameObject*> Toasts() {
    // A toast is recognised by its ToastView, which sits on the root object. The order is the one
    // FindObjectsOfType gives, and tests that index the result depend on it being oldest first.
    std::vector<mb::GameObject*> out;
    for (ToastView* v : mb::GameObject::FindObjectsOfType<ToastView>()) {
      out.push_back(&v->gameObject());
    }
    return out;
  }
  // Expects the toast's root as its argument, with the panel as its first child.
  static mb::RectTransform* PanelOf(mb::GameObject* toast) {
    return toast->transform().GetChild(0)->gameObject().GetComponent<mb::RectTransform>();
  }
  static std::string TextOf(mb::GameObject* toast) {
    return toast->transform()
        .Find("Panel/Content/Label")
        ->gameObject()
        .GetComponent<mb::Text>()
        ->text;
  }
};

TEST_F(ToastTest, ShowsTheTextAtItsEdgeForItsDisplayTime) {
  struct Case {
    const char* name;
    Toast::Position position;
    Toast::Time time;
    float seconds;
  };
  const Case cases[] = {
      // Nothing stays under 2 s: shorter ones were gone before they were read.
      {"bottom, half a second", Toast::Position::bottom, Toast::Time::halfSecond, 2},
      {"top, one second", Toast::Position::top, Toast::Time::oneSecond, 2},
      {"bottom, two seconds", Toast::Position::bottom, Toast::Time::twoSecond, 2},
      {"top, three seconds", Toast::Position::top, Toast::Time::threeSecond, 3},
      {"an unknown time counts as three seconds", Toast::Position::bottom, Toast::Time(9), 3},
      {"an unknown position counts as the bottom", Toast::Position(4), Toast::Time::halfSecond, 2},
  };
  // The cases share one scene, so each toast has to be gone before the next is shown, or the count
  // of one fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Toast::ShowMessage("Level Locked!", c.position, c.time);
    // No tick has run since the call: the text, the anchors and the screen rectangle must already
    // be right when ShowMessage returns.
    std::vector<mb::GameObject*> shown = Toasts();
    ASSERT_EQ(shown.size(), 1u);
    mb::GameObject* toast = shown[0];
    EXPECT_EQ(TextOf(toast), "Level Locked!");
    const bool top = c.position == Toast::Position::top;
    mb::RectTransform* panel = PanelOf(toast);
    EXPECT_EQ(panel->anchorMin(), mb::Vector2(0.5f, top ? 1.0f : 0.0f));
    EXPECT_EQ(panel->anchorMax(), panel->anchorMin());
    // The half unit in x is why the centre is expected at 540.5: half of 1080 is 540, plus 0.5. In
    // y a top toast lies 100 below 1920, at 1820.
    EXPECT_EQ(panel->anchoredPosition(), mb::Vector2(0.5f, top ? -100.0f : 100.0f));
    // Centred, 100 units from its edge (the portrait screen is one pixel per unit).
    const mb::Rect r = panel->ScreenRect();
    EXPECT_NEAR(r.center().x, 540.5f, 0.01f);
    EXPECT_NEAR(r.center().y, top ? 1920 - 100 : 100, 0.01f);
    // It fades in, stays, and is gone once its time is up.
    Run(c.seconds * 0.5f);
    EXPECT_FLOAT_EQ(toast->GetComponent<ToastView>()->alpha(), 1.0f);
    // Stops 0.05 s short of the end, and the next run goes 0.05 s past it. With a 2 s toast that
    // is 60 + 57 = 117 ticks with the toast still there, then 6 more, to 123, with it gone; the
    // nominal end is tick 120.
    Run(c.seconds * 0.5f - 0.05f);
    EXPECT_EQ(Toasts().size(), 1u);
    Run(0.1f);
    EXPECT_TRUE(Toasts().empty());
  }
}

// Readable at arm's length on a phone: the text is at least 5 % of the screen's short side, in
// either orientation.
TEST_F(ToastTest, TheTextIsAtLeastOneTwentiethOfTheShortSide) {
  struct Size {
    int w, h;
  };
  for (Size size : {Size{1080, 1920}, Size{1920, 1080}, Size{412, 915}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    mb::Screen::Set(size.w, size.h);
    Toast::ShowMessage("Not Enough Credit!!", Toast::Position::bottom, Toast::Time::twoSecond);
    // One frame passes at the new screen size before the canvas scale is read.
    Tick();
    std::vector<mb::GameObject*> shown = Toasts();
    ASSERT_EQ(shown.size(), 1u);
    // The same label that TextOf finds by its path, reached here by child order: panel, content,
    // label.
    mb::Transform* label = PanelOf(shown[0])->transform().GetChild(0)->GetChild(0);
    auto* text = label->gameObject().GetComponent<mb::Text>();
    ASSERT_NE(text, nullptr);
    auto* canvas = shown[0]->GetComponent<mb::Canvas>();
    ASSERT_NE(canvas, nullptr);
    // The font size is in canvas units, so only its product with the canvas scale can be compared
    // with screen pixels. For 412 x 915 the text must reach 20.6 pixels, for both 1080 x 1920 and
    // 1920 x 1080 it must reach 54.
    const float pixels = float(text->fontSize) * canvas->currentScale();
    EXPECT_GE(pixels, 0.05f * float(std::min(size.w, size.h)));
    Run(2.1f);
    EXPECT_TRUE(Toasts().empty());
  }
}

// The first toast lasts 2 s, not one, because of the minimum; the second lasts 3 s. The checks
// fall at about 1.95 s (both), 2.05 s (only the second) and 3.05 s (none).
TEST_F(ToastTest, TwoToastsInARowEachLeaveOnTheirOwnSchedule) {
  Toast::ShowMessage("Video Not Loaded", Toast::Position::top, Toast::Time::oneSecond);
  Toast::ShowMessage("Not Enough Credit!!", Toast::Position::bottom, Toast::Time::threeSecond);
  std::vector<mb::GameObject*> shown = Toasts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(TextOf(shown[0]), "Video Not Loaded");
  EXPECT_EQ(TextOf(shown[1]), "Not Enough Credit!!");
  EXPECT_GT(PanelOf(shown[0])->ScreenRect().y, 1000);  // top
  EXPECT_LT(PanelOf(shown[1])->ScreenRect().y, 1000);  // bottom
  Run(1.95f);
  EXPECT_EQ(Toasts().size(), 2u);
  Run(0.1f);
  ASSERT_EQ(Toasts().size(), 1u);
  EXPECT_EQ(TextOf(Toasts()[0]), "Not Enough Credit!!");
  Run(1.0f);
  EXPECT_TRUE(Toasts().empty());
}

TEST_F(ToastTest, LongTextWrapsInsideTheScreen) {
  Toast::ShowMessage(
      "The next level unlocks when you finish this one or watch a short video to the end",
      Toast::Position::bottom, Toast::Time::oneSecond);
  ASSERT_EQ(Toasts().size(), 1u);
  // Read without a tick, so the wrapping and the panel's growth must be finished when ShowMessage
  // returns.
  const mb::Rect r = PanelOf(Toasts()[0])->ScreenRect();
  EXPECT_GE(r.xMin(), 32);
  EXPECT_LE(r.xMax(), 1080 - 32);
  EXPECT_GT(r.height, 120);  // grew downwards for the second line
}

TEST_F(ToastTest, APausedGameStillSeesItsToastAndKeepsIt) {
  mb::Time::setTimeScale(0);
  Tick();
  Toast::ShowMessage("Level Locked!", Toast::Position::top, Toast::Time::halfSecond);
  // Ticks carry 1 s of frame time while the time scale is zero. Full alpha afterwards shows that
  // the fade-in does not wait for scaled time.
  Run(1.0f);
  ASSERT_EQ(Toasts().size(), 1u);
  EXPECT_FLOAT_EQ(Toasts()[0]->GetComponent<ToastView>()->alpha(), 1.0f);
  mb::Time::setTimeScale(1);
  // Longer than the whole 2 s display time, so the toast must be gone whether or not the paused
  // second counted towards it.
  Run(2.1f);
  EXPECT_TRUE(Toasts().empty());
}

TEST_F(ToastTest, ATemplateWithoutTheChildLayoutIsReportedAndShowsNothing) {
  // The text sits directly on the panel, so the path Panel/Content/Label leads nowhere.
  const char* kFlat = R"({"name": "Message", "components": [{"type": "Canvas"}],
    "children": [{"name": "Panel", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})";
  mb::Json doc;
  std::string error;
  ASSERT_TRUE(mb::SceneFile::Parse(kFlat, "flat-message", doc, error)) << error;
  mb::GameObject* flat = mb::SceneFile::BuildTemplate(doc, "flat-message", error);
  ASSERT_NE(flat, nullptr) << error;
  // Takes the place of the usual template under the key that toasts use. The fixture clears the
  // resources after the test, so the flat one does not reach other tests.
  mb::Resources::Add(Toast::kTemplate, flat);
  mb::LogCapture log;
  Toast::ShowMessage("Level Locked!", Toast::Position::bottom, Toast::Time::oneSecond);
  Tick();
  EXPECT_TRUE(log.Contains(mb::LogLevel::Error, "toast template 'Message'"));
  EXPECT_EQ(mb::GameObject::Find("Message(Clone)"), nullptr);
}

}  // namespace
}  // namespace toast_test

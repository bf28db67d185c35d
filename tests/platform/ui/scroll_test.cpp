// Scroll views: a finger drags the content; clamped and elastic edges; inertia after a flick;
// snapping to the nearest child; a drag that starts on a button is no click.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/button.h"
#include "platform/ui/scroll_rect.h"
#include "ui_fixture.h"

namespace mb {
namespace {

// A 1000 x 300 viewport in the middle of the screen over a 3000-wide row of ten items; the
// content's left edge starts on the viewport's left edge.
std::string Scene(const char* movement, bool snap = false) {
  std::string items;
  for (int i = 0; i < 10; ++i) {
    items +=
        std::string(i ? "," : "") + R"({"name": "Item)" + std::to_string(i) +
        R"(", "components": [{"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
                 "pivot": [0, 0.5], "anchoredPosition": [)" +
        std::to_string(i * 300 + 10) +
        R"(, 0], "sizeDelta": [280, 280]}, {"type": "Image"}, {"type": "Button"}]})";
  }
  return std::string(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
    {"name": "Viewport", "components": [{"type": "RectTransform", "sizeDelta": [1000, 300]},
       {"type": "Image", "color": [0, 0, 0, 0]}, {"type": "RectMask2D"},
       {"type": "ScrollRect", "content": {"ref": "C/Viewport/Content"}, "movementType": ")") +
         movement + R"(", "snapToChildren": )" + (snap ? "true" : "false") + R"(}],
     "children": [{"name": "Content", "components": [{"type": "RectTransform", "anchorMin": [0, 0.5],
       "anchorMax": [0, 0.5], "pivot": [0, 0.5], "sizeDelta": [3000, 300]}], "children": [)" +
         items + "]}]}]}]}";
}

class ScrollTest : public test::UITest {
 protected:
  ScrollRect* Scroll() { return Obj("C/Viewport")->GetComponent<ScrollRect>(); }
  float ContentX() { return RT("C/Viewport/Content")->anchoredPosition().x; }
  // A finger pressing at `from` and moving to `to` in `steps` frames, still down at the end.
  void Drag(Vector2 from, Vector2 to, int steps, int finger = 0) {
    Down(finger, from);
    for (int i = 1; i <= steps; ++i) MoveTo(finger, from + (to - from) * (float(i) / float(steps)));
  }
};

TEST_F(ScrollTest, ClampedContentNeverLeavesTheViewport) {
  LoadScene(Scene("Clamped"));
  struct Case {
    float dx;
    float want;
  } cases[] = {{+200, 0}, {-500, -500}, {-2600, -2000}};
  for (const Case& c : cases) {
    Scroll()->setContentPosition({0, 0});
    Drag({960, 540}, {960 + c.dx, 540}, 10);
    EXPECT_NEAR(ContentX(), c.want, 0.5f) << "drag by " << c.dx;
    Up(0, {960 + c.dx, 540});
    Run(1.0f);  // whatever glide is left stops at the edge
    EXPECT_GE(ContentX(), -2000.5f);
    EXPECT_LE(ContentX(), 0.5f);
  }
  // Set from code, clamped the same way.
  Scroll()->setContentPosition({-5000, 0});
  EXPECT_NEAR(ContentX(), -2000, 0.01f);
  EXPECT_NEAR(Scroll()->horizontalNormalizedPosition(), 1, 1e-4f);
  Scroll()->setHorizontalNormalizedPosition(0.25f);
  EXPECT_NEAR(ContentX(), -500, 0.01f);
}

TEST_F(ScrollTest, ElasticContentStretchesPastTheEdgeAndSpringsBack) {
  LoadScene(Scene("Elastic"));
  Drag({960, 540}, {1260, 540}, 10);
  const float pulled = ContentX();
  EXPECT_GT(pulled, 50);   // follows the finger past the edge ...
  EXPECT_LT(pulled, 300);  // ... but lags behind it
  Up(0, {1260, 540});
  Run(1.0f);
  EXPECT_NEAR(ContentX(), 0, 1.0f);
}

TEST_F(ScrollTest, AFlickGlidesOnAndSlowsDown) {
  LoadScene(Scene("Clamped"));
  Drag({1300, 540}, {900, 540}, 4);  // 100 pixels a frame to the left
  const float atRelease = ContentX();
  Up(0, {900, 540});
  Tick(5);
  const float soon = ContentX();
  EXPECT_LT(soon, atRelease - 20);  // still moving
  const float speedSoon = Scroll()->velocity.x;
  Run(0.5f);
  EXPECT_LT(std::fabs(Scroll()->velocity.x), std::fabs(speedSoon));  // slowing
  Run(5.0f);
  EXPECT_EQ(Scroll()->velocity.x, 0);
  EXPECT_GE(ContentX(), -2000.5f);
  // A finger landing on a gliding list stops it.
  Scroll()->velocity = {-3000, 0};
  Down(1, {960, 540});
  EXPECT_EQ(Scroll()->velocity.x, 0);
  Up(1, {960, 540});
}

TEST_F(ScrollTest, SnapsToTheChildNearestTheCentre) {
  LoadScene(Scene("Clamped", /*snap=*/true));
  Drag({960, 540}, {960 - 380, 540}, 100);  // slowly: it hardly glides
  Up(0, {960 - 380, 540});
  Run(2.0f);
  // Item centres are at 150 + 300 k; the viewport's centre is 500 from the content's origin at
  // rest, so after a 380 drag it is at 880, nearest to item 2 (at 750): content at -250.
  EXPECT_NEAR(ContentX(), -250, 0.6f);
  EXPECT_EQ(Scroll()->velocity.x, 0);
}

TEST_F(ScrollTest, DraggingFromAButtonScrollsInsteadOfClicking) {
  LoadScene(Scene("Clamped"));
  Button* item = Obj("C/Viewport/Content/Item1")->GetComponent<Button>();
  int clicks = 0, releases = 0;
  item->onClick.AddListener([&] { ++clicks; });
  item->onPointerUp.AddListener([&] { ++releases; });
  Drag({460 + 450, 540}, {460 + 150, 540}, 6);
  Up(0, {460 + 150, 540});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(releases, 1);  // the press still gets its release
  EXPECT_LT(ContentX(), -250);
  // A plain tap on it is a click.
  Tap(Centre("C/Viewport/Content/Item1"));
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace mb

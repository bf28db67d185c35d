// Rect layout: anchors, pivots and canvas scaling at several screen sizes; rotation and scale
// about the pivot; layout on demand; hit tests by draw order, canvases, groups and masks.
#include <gtest/gtest.h>

#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "ui_fixture.h"

namespace mb {
namespace {

// Tests here that never call Screen::Set expect a 1920x1080 screen, where a canvas unit is one
// pixel and the centre is (960, 540). Rectangles count from the bottom-left corner with y going
// up.
class LayoutTest : public test::UITest {};

// Compares the four fields one by one so that a failure shows which of them is off. The tolerance
// absorbs float rounding from scales such as 2/3, and the label names the table row, since the
// line number is the same for all rows.
void ExpectRect(const Rect& got, const Rect& want, const char* what) {
  constexpr float kTol = 0.02f;  // pixels
  EXPECT_NEAR(got.x, want.x, kTol) << what;
  EXPECT_NEAR(got.y, want.y, kTol) << what;
  EXPECT_NEAR(got.width, want.width, kTol) << what;
  EXPECT_NEAR(got.height, want.height, kTol) << what;
}

// E sets no layout values, so tests that leave some untouched rely on the defaults: anchors and
// pivot in the centre and a size of 100 by 100 canvas units. The half-size screen test below
// depends on all three.
constexpr const char* kOneElement = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}],
   "children": [{"name": "E", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}
]})";

// Each wanted rectangle is the anchor point plus the scaled offset, then minus the pivot's share
// of the size. For the last case the pivot lands on (960 + 100, 540 + 50) = (1060, 590); as it is
// the top-left corner, the rectangle's bottom is 590 - 100 = 490. With anchors apart, the size is
// added to the span between them: 1920 - 48 = 1872.
TEST_F(LayoutTest, AnchorsPivotsAndCanvasScaleGiveScreenRects) {
  LoadScene(kOneElement);
  struct Case {
    const char* what;
    int w, h;
    Vector2 aMin, aMax, pivot, pos, size;
    Rect want;
  } cases[] = {
      {"top-right corner, reference screen",
       1920,
       1080,
       {1, 1},
       {1, 1},
       {1, 1},
       {-32, -32},
       {120, 120},
       {1768, 928, 120, 120}},
      {"top-right corner, 1280x720 scales by 2/3",
       1280,
       720,
       {1, 1},
       {1, 1},
       {1, 1},
       {-32, -32},
       {120, 120},
       {1280 - 152 * 2 / 3.f, 720 - 152 * 2 / 3.f, 80, 80}},
      {"top-right corner, portrait keeps scale 1",
       1080,
       1920,
       {1, 1},
       {1, 1},
       {1, 1},
       {-32, -32},
       {120, 120},
       {928, 1768, 120, 120}},
      {"bottom-left corner, 4K doubles",
       3840,
       2160,
       {0, 0},
       {0, 0},
       {0, 0},
       {40, 40},
       {230, 230},
       {80, 80, 460, 460}},
      {"stretched with a margin",
       1920,
       1080,
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-48, -48},
       {24, 24, 1872, 1032}},
      {"stretched across, offset up, 1280x720",
       1280,
       720,
       {0, 0.5f},
       {1, 0.5f},
       {0.5f, 0.5f},
       {0, 10},
       {-120, 440},
       {40, 220, 1200, 440 * 2 / 3.f}},
      {"centre anchor, top-left pivot",
       1920,
       1080,
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 1},
       {100, 50},
       {200, 100},
       {1060, 490, 200, 100}},
  };
  // One element serves all the cases, so every layout value is set again each time; one left out
  // would carry over from the row before.
  for (const Case& c : cases) {
    Screen::Set(c.w, c.h);
    RectTransform* e = RT("Canvas/E");
    e->setAnchors(c.aMin, c.aMax);
    e->setPivot(c.pivot);
    e->setSizeDelta(c.size);
    e->setAnchoredPosition(c.pos);
    // Queried with no tick after the setters, so this also needs the new screen size and values to
    // be taken up on demand.
    ExpectRect(e->ScreenRect(), c.want, c.what);
    // The Transform stands on the pivot, in screen pixels.
    Rect r = e->ScreenRect();
    // For the top-left pivot case this is (1060 + 0 * 200, 490 + 1 * 100) = (1060, 590), the pivot
    // point and not the rectangle's corner.
    Vector3 p = e->transform().position();
    EXPECT_NEAR(p.x, r.x + c.pivot.x * r.width, 0.02f) << c.what;
    EXPECT_NEAR(p.y, r.y + c.pivot.y * r.height, 0.02f) << c.what;
  }
}

TEST_F(LayoutTest, ScaleModesFollowTheScreen) {
  LoadScene(kOneElement);
  Canvas* canvas = Obj("Canvas")->GetComponent<Canvas>();
  struct Case {
    CanvasScaleMode mode;
    CanvasMatchMode match;
    float matchValue;
    int w, h;
    float want;
  } cases[] = {
      {CanvasScaleMode::ScaleWithScreenSize, CanvasMatchMode::MatchWidthOrHeight, 0.5f, 1920, 1080,
       1},
      {CanvasScaleMode::ScaleWithScreenSize, CanvasMatchMode::MatchWidthOrHeight, 0.5f, 1080, 1920,
       1},
      {CanvasScaleMode::ScaleWithScreenSize, CanvasMatchMode::MatchWidthOrHeight, 0.5f, 2340, 1080,
       std::sqrt(2340 / 1920.f)},
      {CanvasScaleMode::ScaleWithScreenSize, CanvasMatchMode::MatchWidthOrHeight, 0.0f, 960, 1080,
       0.5f},
      {CanvasScaleMode::ScaleWithScreenSize, CanvasMatchMode::MatchWidthOrHeight, 1.0f, 960, 1080,
       1},
      {CanvasScaleMode::ScaleWithScreenSize, CanvasMatchMode::ShorterSide, 0, 2340, 1080, 1},
      {CanvasScaleMode::ScaleWithScreenSize, CanvasMatchMode::ShorterSide, 0, 720, 1280, 2 / 3.f},
      {CanvasScaleMode::ScaleWithScreenSize, CanvasMatchMode::Expand, 0, 1920, 540, 0.5f},
      {CanvasScaleMode::ScaleWithScreenSize, CanvasMatchMode::Shrink, 0, 1920, 540, 1},
      {CanvasScaleMode::ConstantPixelSize, CanvasMatchMode::MatchWidthOrHeight, 0.5f, 640, 480, 1},
  };
  for (const Case& c : cases) {
    canvas->scaleMode = c.mode;
    canvas->matchMode = c.match;
    canvas->matchWidthOrHeight = c.matchValue;
    // The size is passed in, so the rows need no change to the real screen.
    EXPECT_NEAR(canvas->ScaleForScreen(c.w, c.h), c.want, 1e-4f) << c.w << "x" << c.h;
  }
  // The canvas covers the screen in canvas units.
  Screen::Set(1280, 720);
  // The last row left the canvas in ConstantPixelSize, where its size would be 1280x720. Scaling
  // with the screen gives 2/3, and 1280 / (2/3) = 1920.
  canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  canvas->matchMode = CanvasMatchMode::MatchWidthOrHeight;
  canvas->matchWidthOrHeight = 0.5f;
  EXPECT_NEAR(canvas->canvasSize().x, 1920, 0.01f);
  EXPECT_NEAR(canvas->canvasSize().y, 1080, 0.01f);
}

// The panel is centred on (1060, 540), so its lower-left corner is (660, 340). The bar spans the
// panel's width less 40, which is 760, and so starts at 680; its bottom is 20 above the panel's,
// at 360.
TEST_F(LayoutTest, NestedAnchorsFollowTheParentsSize) {
  LoadScene(R"({"objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0.5, 0.5],
         "anchorMax": [0.5, 0.5], "sizeDelta": [800, 400], "anchoredPosition": [100, 0]}],
       "children": [
         {"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
            "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [-40, 30],
            "anchoredPosition": [0, 20]}]}]}]}]})");
  ExpectRect(RT("Canvas/Panel/Bar")->ScreenRect(), {680, 360, 760, 30}, "bar in panel");
  // Growing the panel stretches the bar with it at once.
  RT("Canvas/Panel")->setSizeDelta({1000, 400});
  // The panel now reaches from 560 to 1560, so the bar is 1000 - 40 = 960 wide and starts at 580.
  ExpectRect(RT("Canvas/Panel/Bar")->ScreenRect(), {580, 360, 960, 30}, "after the panel grew");
  EXPECT_NEAR(RT("Canvas/Panel/Bar")->size().x, 960, 1e-3f);
}

// The pivot sits on the screen's centre (960, 540). A quarter turn counter-clockwise sends the
// 200-wide side up and the 100-high side to the left, giving x from 860 to 960 and y from 540 to
// 740.
TEST_F(LayoutTest, RotationAndScaleApplyAboutThePivot) {
  LoadScene(kOneElement);
  RectTransform* e = RT("Canvas/E");
  e->setPivot({0, 0});
  e->setSizeDelta({200, 100});
  e->transform().setLocalRotation(math::Euler(0, 0, 90));  // positive z: counter-clockwise
  ExpectRect(e->ScreenRect(), {860, 540, 100, 200}, "turned a quarter about its lower-left pivot");
  EXPECT_TRUE(e->ContainsScreenPoint({900, 700}));    // inside the turned rectangle
  EXPECT_FALSE(e->ContainsScreenPoint({1100, 560}));  // where it stood before turning

  // The identity rotation, with w first. It has to be undone before the scale check, which expects
  // an upright 400x200 rectangle around (960, 540).
  e->transform().setLocalRotation(Quaternion(1, 0, 0, 0));
  e->setPivot({0.5f, 0.5f});
  e->transform().setLocalScale({2, 2, 1});
  ExpectRect(e->ScreenRect(), {760, 440, 400, 200}, "doubled about its centre");
}

TEST_F(LayoutTest, LayoutIsImmediateAndForcingItChangesNothing) {
  LoadScene(kOneElement);
  RectTransform* e = RT("Canvas/E");
  e->setAnchoredPosition({300, -200});
  // No tick needed: the Transform already stands there.
  EXPECT_NEAR(e->transform().position().x, 1260, 1e-3f);
  // The centre anchor plus the offset: 960 + 300 = 1260 across and 540 - 200 = 340 up.
  EXPECT_NEAR(e->transform().position().y, 340, 1e-3f);
  Rect before = e->ScreenRect();
  // Applying a layout that is already in force must not count as a move of the Transform, even
  // when repeated.
  uint32_t moves = e->transform().changeCount();
  e->ApplyLayout();
  e->ApplyLayout();
  EXPECT_EQ(e->transform().changeCount(), moves);
  ExpectRect(e->ScreenRect(), before, "forced layout");
  // A new screen size reaches the layout at the next query.
  Screen::Set(960, 540);
  // The scale drops to 0.5, so the offset (300, -200) becomes (150, -100) pixels and the default
  // 100-unit side becomes 50, half of which lies on either side of the pivot.
  ExpectRect(e->ScreenRect(), {480 + 150 - 25, 270 - 100 - 25, 50, 50}, "half-size screen");
}

TEST_F(LayoutTest, DirectTransformWritesBecomeTheAnchoredPosition) {
  LoadScene(R"({"objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "A", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
         "pivot": [0, 0], "anchoredPosition": [100, 100], "sizeDelta": [400, 300]}]},
      {"name": "B", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
         "pivot": [1, 1], "anchoredPosition": [-100, -100], "sizeDelta": [400, 300]}]},
      {"name": "Marker", "components": [{"type": "RectTransform", "sizeDelta": [50, 50]}]}]}]})");
  RectTransform* marker = RT("Canvas/Marker");
  // Put onto an entry the way a highlighter is: parent it, then move it onto the entry.
  marker->transform().SetParent(&Obj("Canvas/A")->transform());
  // A's position is its pivot, the lower-left corner at (100, 100). The marker is anchored to A's
  // centre at (300, 250), so writing this position must turn into an anchored position of (-200,
  // -150).
  marker->transform().setPosition(Obj("Canvas/A")->transform().position());
  EXPECT_NEAR(marker->anchoredPosition().x, -200, 1e-3f);  // A's pivot, from A's centre anchor
  EXPECT_NEAR(marker->anchoredPosition().y, -150, 1e-3f);
  ExpectRect(marker->ScreenRect(), {75, 75, 50, 50}, "on A's pivot");
  // Re-parenting keeps the world position; layout then keeps the new anchored position.
  marker->transform().SetParent(&Obj("Canvas/B")->transform());
  ExpectRect(marker->ScreenRect(), {75, 75, 50, 50}, "after moving under B");
  RT("Canvas/B")->setSizeDelta({600, 300});  // B grows to the left; the marker follows B
  // B's right edge is pinned at 1820, so growing by 200 moves its centre, the marker's anchor,
  // from 1620 to 1520. The marker goes 100 to the left with it, partly off the screen.
  ExpectRect(marker->ScreenRect(), {75 - 100, 75, 50, 50}, "B grew");
}

// On a 1920x1080 screen Over covers x 860 to 1060 and Under 760 to 1160, both around the centre.
// Viewport ends at x = 460 while its Item runs from 410 to 610. Behind fills the screen on the
// lower canvas, so it catches whatever Low lets through.
constexpr const char* kOverlap = R"({"objects": [
  {"name": "Low", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
    {"name": "Under", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]}, {"type": "Image"}]},
    {"name": "Over", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]}, {"type": "Image"}]},
    {"name": "Group", "components": [{"type": "RectTransform", "anchoredPosition": [600, 0], "sizeDelta": [300, 300]},
       {"type": "CanvasGroup", "blocksRaycasts": false}, {"type": "Image"}]},
    {"name": "Viewport", "components": [{"type": "RectTransform", "anchoredPosition": [-600, 0], "sizeDelta": [200, 200]},
       {"type": "RectMask2D"}], "children": [
       {"name": "Item", "components": [{"type": "RectTransform", "anchoredPosition": [150, 0], "sizeDelta": [200, 200]},
          {"type": "Image"}]}]},
    {"name": "Silent", "components": [{"type": "RectTransform", "anchoredPosition": [0, 400], "sizeDelta": [200, 200]},
       {"type": "Image", "raycastTarget": false}]}]},
  {"name": "High", "components": [{"type": "Canvas", "sortingOrder": 1}], "children": [
    {"name": "Behind", "components": [{"type": "RectTransform", "sizeDelta": [1920, 1080]}, {"type": "Image"}]}]}
]})";

TEST_F(LayoutTest, HitsFollowDrawOrderCanvasesGroupsAndMasks) {
  LoadScene(kOverlap);
  // Gives a name even when nothing is hit, so a miss shows as "none" in a failure and does not
  // dereference null.
  auto top = [](float x, float y) {
    GameObject* g = EventSystem::RaycastTop({x, y});
    return g ? g->name() : std::string("none");
  };
  struct Case {
    Vector2 p;
    const char* want;
  } cases[] = {
      {{960, 540}, "Over"},          // later sibling on top
      {{1100, 540}, "Under"},        // only the larger one there
      {{1560, 540}, "Behind"},       // the group lets presses through to the lower canvas
      {{360 + 90, 540}, "Item"},     // inside the viewport
      {{360 + 150, 540}, "Behind"},  // the item reaches past its viewport: clipped
      {{960, 940}, "Behind"},        // not a raycast target
      {{5, 5}, "Behind"},
  };
  for (const Case& c : cases) EXPECT_EQ(top(c.p.x, c.p.y), c.want) << c.p.x << ", " << c.p.y;

  // Moving an element to the first sibling puts it under the rest.
  Obj("Low/Over")->transform().SetAsFirstSibling();
  // Over still lies under the point but is now drawn before Under, so the larger image takes the
  // hit.
  EXPECT_EQ(top(960, 540), "Under");
  // Root canvases stack by sorting order, not by creation.
  Obj("High")->GetComponent<Canvas>()->sortingOrder = 9;
  EXPECT_EQ(top(960, 540), "Behind");
  // All the hits at the point are listed, not just the top one: Behind, Under and Over.
  EXPECT_EQ(EventSystem::RaycastAll({960, 540}).size(), 3u);
}

}  // namespace
}  // namespace mb

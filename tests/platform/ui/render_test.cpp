// The UI drawn offscreen (GL on Mesa llvmpipe): colours at chosen pixels of a panel, its shadow
// and its rounded corner, text, a raw image, a radial fill; the sample HUD and menu within their
// draw-call budget. With MB_UI_SHOTS=<folder> it also writes screenshots of the sample screens
// at 1920x1080 and 1080x1920 (for looking at, not for comparing).
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/app/window.h"
#include "platform/render/texture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/imgui/gui.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/ui_atlas.h"
#include "sample_screens.h"
#include "ui_fixture.h"

namespace mb {
namespace {

// The permission rationale dialog over the menu, for the portrait screenshot.
class ShotDialog : public Component {
  MB_COMPONENT(ShotDialog)
 public:
  void OnGUI() override {
    Rect r{float(Screen::width() / 2 - 400), float(Screen::height() / 2 - 200), 800, 400};
    GUI::ModalWindow(0, r, "Permissions Request Dialog", [](int) {
      GUI::Label({10, 20, 780, 350}, "Please let me use the External Storage.");
      GUI::Button({10, 370, 100, 20}, "No");
      GUI::Button({690, 370, 100, 20}, "Yes");
    });
  }
};

struct Pixel {
  int r, g, b;
};

class UIRenderTest : public test::UITest {
 protected:
  bool Open(int w, int h) {
    ShutdownUIGraphics();
    Window::Close();
    WindowOptions o;
    o.offscreen = true;
    o.width = w;
    o.height = h;
    o.vsync = false;
    std::string error;
    if (!Window::Open(o, error)) {
      ADD_FAILURE() << "no offscreen GL: " << error;
      return false;
    }
    return true;
  }
  void TearDown() override {
    ShutdownUIGraphics();
    Window::Close();
    UITest::TearDown();
  }
  // One frame over a plain background (the 3D renderer's part, done by hand here).
  static void Frame(float r = 0.3f, float g = 0.5f, float b = 0.7f) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Tick();
  }
  static Pixel At(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    EXPECT_TRUE(Window::ReadPixel(x, y, p));
    return {p[0], p[1], p[2]};
  }
  static void ExpectNear(const Pixel& got, const Pixel& want, int tol, const char* what) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
  }
};

TEST_F(UIRenderTest, PanelShadowCornerAndTextLandWhereTheLayoutSays) {
  if (!Open(1280, 720)) return;
  // Canvas units are 1.5 pixels at 1280x720 (reference 1920x1080).
  LoadScene(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [800, 400]},
       {"type": "Image", "sprite": "panel", "color": [0.9, 0.2, 0.2, 1]}]},
    {"name": "Block", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
       "pivot": [0, 0], "anchoredPosition": [30, 30], "sizeDelta": [150, 150]},
       {"type": "Image", "color": [0, 1, 0, 1]}]},
    {"name": "Label", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
       "pivot": [1, 1], "anchoredPosition": [-30, -30], "sizeDelta": [600, 200]},
       {"type": "Text", "text": "MMMM", "fontSize": 120, "color": [1, 1, 1, 1]}]}]}]})");
  Frame();
  if (const char* dir = std::getenv("MB_UI_SHOTS")) {
    std::string error;
    EXPECT_TRUE(Window::SaveScreenshot(std::string(dir) + "/pixels.png", error));
  }
  const Pixel bg{77, 128, 179};
  ExpectNear(At(640, 360), {230, 51, 51}, 24, "panel centre (graded body)");
  ExpectNear(At(30, 300), bg, 3, "background");
  ExpectNear(At(40, 40), {0, 255, 0}, 2, "plain block");
  // The rounded corner leaves the background (minus a little shadow) at the very corner.
  Pixel corner = At(640 - 400 * 2 / 3 + 2, 360 + 200 * 2 / 3 - 2);
  EXPECT_GT(corner.b, 120) << "corner is cut round";
  // The drop shadow darkens the background just below the panel.
  Pixel below = At(640, 360 - 200 * 2 / 3 - 6);
  EXPECT_LT(below.b, bg.b - 15) << "shadow under the panel";
  // Text: white strokes inside the label's rectangle, background between letters' tops.
  int white = 0;
  for (int x = 1280 - 20 - 400; x < 1280 - 20; x += 2) {
    Pixel p = At(x, 720 - 20 - 67);
    if (p.r > 240 && p.g > 240 && p.b > 240) ++white;
  }
  EXPECT_GT(white, 40) << "letters drawn";
  EXPECT_EQ(ui::DrawCallsLastFrame(), 1);
}

// The atlas texture holds only the rows in use and grows as they do: text baked below the
// first texture's rows is drawn from the right rows of the grown one.
TEST_F(UIRenderTest, TextBakedBelowTheFirstAtlasRowsDraws) {
  if (!Open(1280, 720)) return;
  LoadScene(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
    {"name": "Hint", "components": [{"type": "RectTransform", "sizeDelta": [300, 100]},
       {"type": "Text", "text": "o", "fontSize": 40, "color": [1, 1, 1, 1]}]}]}]})");
  Frame();
  int x = 0, y = 0;  // a tall block: the next shelf starts below the first texture's rows
  ASSERT_TRUE(detail::UIAtlas::Get().Allocate(64, 600, x, y));
  LoadScene(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
    {"name": "Label", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
       "pivot": [1, 1], "anchoredPosition": [-30, -30], "sizeDelta": [600, 200]},
       {"type": "Text", "text": "MMMM", "fontSize": 120, "color": [1, 1, 1, 1]}]}]}]})");
  Frame();
  EXPECT_GT(detail::UIAtlas::Get().usedRows(), 600);
  int white = 0, other = 0;
  for (int x = 1280 - 20 - 400; x < 1280 - 20; x += 2) {
    Pixel p = At(x, 720 - 20 - 67);
    if (p.r > 240 && p.g > 240 && p.b > 240) ++white;
    if (p.b < 170) ++other;  // neither a stroke nor the background between letters
  }
  EXPECT_GT(white, 40) << "letters drawn";
  EXPECT_EQ(other, 0) << "nothing but letters and background";
}

TEST_F(UIRenderTest, RawImagesAndFillsDraw) {
  if (!Open(800, 800)) return;
  LoadScene(
      R"({"objects": [{"name": "C", "components": [{"type": "Canvas", "scaleMode": "ConstantPixelSize"}],
    "children": [
    {"name": "Icon", "components": [{"type": "RectTransform", "anchoredPosition": [-200, 0], "sizeDelta": [200, 200]},
       {"type": "RawImage"}]},
    {"name": "Pie", "components": [{"type": "RectTransform", "anchoredPosition": [200, 0], "sizeDelta": [200, 200]},
       {"type": "Image", "color": [1, 1, 0, 1], "imageType": "Filled", "fillMethod": "Radial360",
        "fillOrigin": 2, "fillAmount": 0.25}]}]}]})");
  // A texture: top half red, bottom half blue (rows run from the top).
  std::vector<uint8_t> px(4 * 4 * 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = &px[size_t(y * 4 + x) * 4];
      p[0] = y < 2 ? 255 : 0;
      p[2] = y < 2 ? 0 : 255;
      p[3] = 255;
    }
  }
  Obj("C/Icon")->GetComponent<RawImage>()->texture = Texture::FromPixels(4, 4, px);
  Frame(0, 0, 0);
  ExpectNear(At(200, 450), {255, 0, 0}, 2, "upper half of the texture");
  ExpectNear(At(200, 350), {0, 0, 255}, 2, "lower half");
  // A quarter from the top, clockwise: the upper-right quarter of the pie only.
  ExpectNear(At(650, 450), {255, 255, 0}, 2, "filled quarter");
  ExpectNear(At(550, 450), {0, 0, 0}, 2, "upper left not filled");
  ExpectNear(At(650, 350), {0, 0, 0}, 2, "lower right not filled");
  EXPECT_EQ(ui::DrawCallsLastFrame(), 1);
}

TEST_F(UIRenderTest, SampleHudAndMenuStayWithinTheirDrawCallBudget) {
  if (!Open(1280, 720)) return;
  GameObject* hud = gallery::BuildSampleHud();
  ASSERT_NE(hud, nullptr);
  Frame();
  const int hudCalls = ui::DrawCallsLastFrame();
  EXPECT_EQ(hudCalls, ui::CountDrawCalls());
  EXPECT_LE(hudCalls, 10);
  hud->SetActive(false);
  ASSERT_NE(gallery::BuildSampleMenu(), nullptr);
  Frame();
  EXPECT_GE(ui::DrawCallsLastFrame(), 1);
  EXPECT_LE(ui::DrawCallsLastFrame(), 10);
}

TEST_F(UIRenderTest, Screenshots) {
  const char* dir = std::getenv("MB_UI_SHOTS");
  if (!dir) GTEST_SKIP() << "set MB_UI_SHOTS=<folder> to write screenshots";
  struct Shot {
    int w, h;
    bool menu;
    const char* file;
    bool dialog;
  } shots[] = {{1920, 1080, false, "hud_landscape.png", false},
               {1080, 1920, false, "hud_portrait.png", false},
               {1920, 1080, true, "menu_landscape.png", false},
               {1080, 1920, true, "menu_portrait.png", false},
               {1080, 1920, true, "dialog_portrait.png", true}};
  for (const Shot& s : shots) {
    Engine::Get().Reset();
    if (!Open(s.w, s.h)) return;
    if (s.dialog) GameObject::Create("Dialog")->AddComponent<ShotDialog>();
    if (s.menu) {
      gallery::BuildSampleMenu();
    } else {
      gallery::BuildSampleHud();
    }
    Frame(0.45f, 0.62f, 0.78f);
    Frame(0.45f, 0.62f, 0.78f);
    std::string error;
    EXPECT_TRUE(Window::SaveScreenshot(std::string(dir) + "/" + s.file, error)) << error;
  }
  // Every sprite of the atlas on a sheet, to look each one over.
  Engine::Get().Reset();
  if (!Open(1920, 1080)) return;
  GameObject* canvas = GameObject::Create("Sheet");
  canvas->AddComponent<Canvas>()->scaleMode = CanvasScaleMode::ConstantPixelSize;
  int i = 0;
  for (const std::string& name : Sprite::Names()) {
    GameObject* o = GameObject::Create(name);
    o->transform().SetParent(&canvas->transform(), false);
    auto* rt = o->AddComponent<RectTransform>();
    rt->setAnchors({0, 1}, {0, 1});
    rt->setPivot({0, 1});
    rt->setSizeDelta({120, 120});
    rt->setAnchoredPosition({20 + float(i % 12) * 155, -20 - float(i / 12) * 155});
    auto* img = o->AddComponent<Image>();
    img->sprite = Sprite(name);
    img->preserveAspect = true;
    img->color = name.rfind("button", 0) == 0 || name == "panel" || name == "circle_button" ||
                         name == "pill_button" || name == "rounded" || name == "white"
                     ? Color(0.18f, 0.53f, 0.93f)
                     : Color(1, 1, 1);
    ++i;
  }
  Frame(0.45f, 0.62f, 0.78f);
  std::string error;
  EXPECT_TRUE(Window::SaveScreenshot(std::string(dir) + "/sprites.png", error)) << error;
}

}  // namespace
}  // namespace mb

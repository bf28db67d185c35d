// What images put into the draw list: fill amounts for each fill method, and batching into few
// draw calls (all atlas shapes in one call, one more per raw-image texture), headless.
#include <gtest/gtest.h>

#include "platform/render/texture.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/ui_core.h"
#include "sample_screens.h"
#include "ui_fixture.h"

namespace mb {
namespace {

class GraphicsTest : public test::UITest {
 protected:
  // Whether the draw list covers the screen point (any triangle contains it).
  static bool Covered(const detail::UIMesh& mesh, Vector2 p) {
    const auto& v = mesh.vertices();
    const auto& idx = mesh.indices();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      Vector2 a(v[idx[i]].x, v[idx[i]].y), b(v[idx[i + 1]].x, v[idx[i + 1]].y),
          c(v[idx[i + 2]].x, v[idx[i + 2]].y);
      auto side = [](Vector2 p0, Vector2 p1, Vector2 q) {
        return (p1.x - p0.x) * (q.y - p0.y) - (p1.y - p0.y) * (q.x - p0.x);
      };
      float d0 = side(a, b, p), d1 = side(b, c, p), d2 = side(c, a, p);
      bool neg = d0 < 0 || d1 < 0 || d2<0, pos = d0> 0 || d1 > 0 || d2 > 0;
      if (!(neg && pos)) return true;
    }
    return false;
  }
  static detail::UIMesh Mesh() {
    detail::UIMesh m;
    detail::UICore::Get().BuildMesh(m);
    return m;
  }
};

TEST_F(GraphicsTest, FillAmountsCutTheImage) {
  // A 400 x 400 plain image centred on the screen: x from 760 to 1160, y from 340 to 740.
  LoadScene(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
    {"name": "Bar", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]},
      {"type": "Image", "imageType": "Filled"}]}]}]})");
  Image* img = Obj("C/Bar")->GetComponent<Image>();
  auto at = [](float fx, float fy) { return Vector2(760 + 400 * fx, 340 + 400 * fy); };
  struct Case {
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    Vector2 in, out;  // fractions of the image
  } cases[] = {
      {FillMethod::Horizontal, 0, true, 0.3f, {0.2f, 0.5f}, {0.4f, 0.5f}},
      {FillMethod::Horizontal, 1, true, 0.3f, {0.8f, 0.5f}, {0.6f, 0.5f}},
      {FillMethod::Vertical, 0, true, 0.5f, {0.5f, 0.25f}, {0.5f, 0.75f}},
      {FillMethod::Vertical, 1, true, 0.5f, {0.5f, 0.75f}, {0.5f, 0.25f}},
      // Radial fills sweep from the origin's edge: clockwise from the bottom goes left first.
      {FillMethod::Radial360, 0, true, 0.25f, {0.25f, 0.25f}, {0.75f, 0.25f}},
      {FillMethod::Radial360, 2, true, 0.25f, {0.75f, 0.75f}, {0.25f, 0.75f}},
      {FillMethod::Radial360, 2, false, 0.25f, {0.25f, 0.75f}, {0.75f, 0.75f}},
      {FillMethod::Radial360, 1, true, 0.6f, {0.25f, 0.5f}, {0.6f, 0.9f}},
  };
  for (const Case& c : cases) {
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->fillAmount = c.amount;
    detail::UIMesh m = Mesh();
    EXPECT_TRUE(Covered(m, at(c.in.x, c.in.y)))
        << int(c.method) << "/" << c.origin << " " << c.amount;
    EXPECT_FALSE(Covered(m, at(c.out.x, c.out.y)))
        << int(c.method) << "/" << c.origin << " " << c.amount;
  }
  // Out of range: drawn as empty or full, read back as set.
  img->fillMethod = FillMethod::Horizontal;
  img->fillAmount = -0.5f;
  EXPECT_TRUE(Mesh().vertices().empty());
  EXPECT_EQ(img->fillAmount, -0.5f);
  img->fillAmount = 1.5f;
  EXPECT_TRUE(Covered(Mesh(), at(0.99f, 0.5f)));
  // Only Filled images fill.
  img->type = ImageType::Simple;
  img->fillAmount = 0;
  EXPECT_TRUE(Covered(Mesh(), at(0.5f, 0.5f)));
}

TEST_F(GraphicsTest, AtlasShapesShareOneDrawCallAndEachTextureAddsOne) {
  ASSERT_NE(gallery::BuildSampleHud(), nullptr);
  EXPECT_EQ(ui::CountDrawCalls(), 1);  // text, icons and panels all come from the UI atlas
  ASSERT_NE(gallery::BuildSampleMenu(), nullptr);
  const int both = ui::CountDrawCalls();
  EXPECT_LE(both, 10);
  // Another raw image on top, with a texture of its own: one more call; the same texture again
  // right after it: none.
  GameObject* menu = Obj("SampleMenu");
  auto tex = Texture::FromPixels(1, 1, {255, 255, 255, 255});
  for (int i = 0; i < 2; ++i) {
    GameObject* o = GameObject::Create("Extra" + std::to_string(i));
    o->transform().SetParent(&menu->transform(), false);
    o->AddComponent<RectTransform>();
    o->AddComponent<RawImage>()->texture = tex;
  }
  EXPECT_EQ(ui::CountDrawCalls(), both + 1);
}

}  // namespace
}  // namespace mb

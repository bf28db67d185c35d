// Pixels of known scenes drawn offscreen: a lit box, its shadow, fog far away, the left-handed
// screen orientation, point lights switched by `enabled` and lighting only what they reach at
// any count, debug shapes only in the debug view, and the default framebuffer left ready for the
// UI. Colours are checked by relation (brighter, redder, close to the sky), never against golden
// images. Anti-aliasing in each mode softens a slanted edge, and only when it is on, also when
// the frame is drawn at half the screen's size and scaled up.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/app/window.h"
#include "platform/core/debug_draw.h"
#include "platform/core/settings.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"

namespace mb {
namespace {

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
  int sum() const { return r + g + b; }
};

class OffscreenRenderTest : public test::EngineTest {
 protected:
  static void SetUpTestSuite() {
    WindowOptions o;
    o.offscreen = true;
    o.width = 320;
    o.height = 240;
    o.vsync = false;
    std::string error;
    ok_ = Window::Open(o, error) && InitRenderer();
  }
  static void TearDownTestSuite() {
    ShutdownRenderer();
    Window::Close();
  }
  void SetUp() override {
    if (!ok_) GTEST_SKIP() << "no offscreen GL";
    EngineTest::SetUp();
    RegisterRenderTypes();
    RenderSettings::Reset();
    DebugDraw::SetEnabled(false);
  }
  void TearDown() override {
    DebugDraw::SetEnabled(false);
    DebugDraw::Clear();
    EngineTest::TearDown();
  }
  static Rgba At(const Vector3& world) {
    Vector3 p = Camera::main()->WorldToScreenPoint(world);
    return Pixel(int(p.x), int(p.y));
  }
  static Rgba Pixel(int x, int y) {
    uint8_t px[4] = {};
    EXPECT_TRUE(Window::ReadPixel(x, y, px));
    return {px[0], px[1], px[2], px[3]};
  }
  // A grey floor, a red box on it, a sun from above and slightly behind (+z) with shadows, a
  // camera looking down at the box from -z.
  static constexpr const char* kScene = R"({"objects": [
    {"name": "Sun", "rotation": [60, 180, 0], "components": [
      {"type": "Light", "lightType": "directional", "intensity": 1.2, "shadows": "soft",
       "shadowStrength": 0.9}]},
    {"name": "Floor", "components": [
      {"type": "MeshFilter", "mesh": {"primitive": "plane", "size": [2000, 1, 2000]}},
      {"type": "MeshRenderer", "material": {"color": [0.6, 0.6, 0.6, 1]}}]},
    {"name": "Box", "position": [0, 1, 0], "components": [
      {"type": "MeshFilter", "mesh": {"primitive": "box", "size": [2, 2, 2]}},
      {"type": "MeshRenderer", "material": {"color": [0.9, 0.1, 0.1, 1]}}]},
    {"name": "Marker", "position": [3, 0.5, 0], "components": [
      {"type": "MeshFilter", "mesh": {"primitive": "sphere", "radius": 0.5}},
      {"type": "MeshRenderer", "material": {"color": [0.1, 0.2, 0.9, 1]}}]},
    {"name": "Camera", "tag": "MainCamera", "position": [0, 6, -10], "rotation": [25, 0, 0],
     "components": [{"type": "Camera", "fieldOfView": 60, "farClipPlane": 2000}]}]})";
  static inline bool ok_ = false;
};

TEST_F(OffscreenRenderTest, LitBoxShadowUnderItAndFogFarAway) {
  LoadScene(kScene);
  Tick();
  // The sun comes from +z at 60 degrees: the box's top is lit and red.
  Rgba top = At({0, 2, 0.2f});
  EXPECT_GT(top.r, 150);
  EXPECT_GT(top.r, top.g + 80);
  // Its shadow falls towards -z, onto the floor in front of the box.
  Rgba shadow = At({0, 0, -1.5f});
  Rgba open = At({-6, 0, -1.5f});
  EXPECT_LT(shadow.sum() + 60, open.sum()) << "shadowed floor is clearly darker";
  EXPECT_NEAR(open.r, open.g, 12) << "the floor stays grey";
  // Far along the floor the fog reaches the horizon colour of the sky.
  const Color horizon = RenderSettings::current().skyHorizon;
  Rgba far = At({0, 0, 800});
  EXPECT_NEAR(far.r, horizon.r * 255, 12);
  EXPECT_NEAR(far.g, horizon.g * 255, 12);
  EXPECT_NEAR(far.b, horizon.b * 255, 12);
  // Above the horizon, sky: bluer than it is red.
  Rgba sky = Pixel(160, 235);
  EXPECT_GT(sky.b, sky.r + 40);
  const RenderStats& s = Renderer::stats();
  EXPECT_GT(s.shadowDrawCalls, 0);
  EXPECT_EQ(s.instances, 3);
}

// A black unlit box turned 20 degrees on a white background: without anti-aliasing every pixel
// is one or the other; with it, pixels along the slanted edges take grey steps between.
TEST_F(OffscreenRenderTest, AntiAliasingSoftensSlantedEdgesOnlyWhenOn) {
  static constexpr const char* kEdge = R"({"objects": [
    {"name": "Box", "position": [0, 0, 0], "rotation": [0, 0, 20], "components": [
      {"type": "MeshFilter", "mesh": {"primitive": "box", "size": [2, 2, 0.2]}},
      {"type": "MeshRenderer", "material": {"color": [0, 0, 0, 1], "shading": "unlit"}}]},
    {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -5], "components": [
      {"type": "Camera", "fieldOfView": 60, "clearFlags": "solidColor",
       "backgroundColor": [1, 1, 1, 1]}]}]})";
  auto greySteps = [] {
    std::vector<uint8_t> px(320 * 240 * 4);
    glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int grey = 0;
    for (size_t i = 0; i < px.size(); i += 4) grey += px[i] > 20 && px[i] < 235;
    return grey;
  };
  std::map<std::string, int> steps;
  struct Case {
    const char* mode;
    const char* scale;
  };
  for (const Case c :
       {Case{"off", "1"}, Case{"fxaa", "1"}, Case{"msaa", "1"}, Case{"fxaa", "0.5"}}) {
    ShutdownRenderer();
    Settings::Set("AntiAliasing", c.mode);
    Settings::Set("RenderScale", c.scale);
    ASSERT_TRUE(InitRenderer());
    LoadScene(kEdge);
    Tick();
    const std::string name = std::string(c.mode) + "@" + c.scale;
    steps[name] = greySteps();
    if (std::string(c.mode) == "msaa") {
      EXPECT_NE(Renderer::antiAliasing(), AntiAliasing::Off) << "msaa, or fxaa without samples";
    } else {
      EXPECT_STREQ(AntiAliasingName(Renderer::antiAliasing()), c.mode);
    }
    // Scaled or not, the frame fills the screen: the box in the middle, white at the corners.
    EXPECT_LT(Pixel(160, 120).sum(), 60) << name;
    EXPECT_GT(Pixel(2, 2).sum(), 700) << name;
    EXPECT_GT(Pixel(317, 237).sum(), 700) << name;
  }
  ShutdownRenderer();
  Settings::Set("AntiAliasing", "auto");
  Settings::Set("RenderScale", "");
  ASSERT_TRUE(InitRenderer());
  EXPECT_EQ(steps["off@1"], 0) << "a hard edge has no grey";
  // The box's outline is about 4 x 100 pixels long: softened, a good part of it turns grey.
  EXPECT_GT(steps["fxaa@1"], 150);
  EXPECT_GT(steps["msaa@1"], 150);
  EXPECT_GT(steps["fxaa@0.5"], 150);
}

TEST_F(OffscreenRenderTest, PlusXIsOnTheRightOfTheScreen) {
  LoadScene(kScene);
  Tick();
  Vector3 p = Camera::main()->WorldToScreenPoint({3, 0.5f, 0});
  EXPECT_GT(p.x, 160);
  Rgba marker = Pixel(int(p.x), int(p.y));
  EXPECT_GT(marker.b, marker.r + 60) << "the blue sphere is drawn where the camera maths says";
  Rgba mirrored = Pixel(320 - int(p.x), int(p.y));
  EXPECT_LT(mirrored.b, mirrored.r + 30) << "and not mirrored to the left";
}

TEST_F(OffscreenRenderTest, PointLightsFollowEnabledAndIntensity) {
  LoadScene(kScene);
  GameObject* lamp = GameObject::Create("Lamp");
  lamp->transform().setPosition({-6, 0.6f, -1.5f});
  Light* l = lamp->AddComponent<Light>();
  l->type = LightType::Point;
  l->color = {1, 0.1f, 0.1f, 1};
  l->intensity = 3;
  l->range = 4;
  Tick();
  Rgba lit = At({-6, 0, -1.5f});
  EXPECT_GT(lit.r, lit.g + 25);
  EXPECT_EQ(Renderer::stats().pointLights, 1);
  l->setEnabled(false);
  Tick();
  Rgba off = At({-6, 0, -1.5f});
  EXPECT_NEAR(off.r, off.g, 12);
  EXPECT_EQ(Renderer::stats().pointLights, 0);
  l->setEnabled(true);
  l->intensity = 0;
  Tick();
  EXPECT_NEAR(At({-6, 0, -1.5f}).r, off.r, 3);
}

// Two grey boxes that share a mesh and a material; the lamps crowd around the left one only.
// Each count lands in a different shader variant (and 3 and 5 leave spare slots), so a lost
// light, a spare slot that adds light, or a lamp leaking onto the far box all show in pixels.
TEST_F(OffscreenRenderTest, PointLightsLightOnlyWhatTheyReachWhateverTheirCount) {
  static constexpr const char* kBoxes = R"({"objects": [
    {"name": "Near", "position": [-3, 0.5, 0], "components": [
      {"type": "MeshFilter", "mesh": {"primitive": "box", "size": [1, 1, 1]}},
      {"type": "MeshRenderer", "material": {"color": [0.5, 0.5, 0.5, 1]}}]},
    {"name": "Far", "position": [3, 0.5, 0], "components": [
      {"type": "MeshFilter", "mesh": {"primitive": "box", "size": [1, 1, 1]}},
      {"type": "MeshRenderer", "material": {"color": [0.5, 0.5, 0.5, 1]}}]},
    {"name": "Camera", "tag": "MainCamera", "position": [0, 3, -8], "rotation": [15, 0, 0],
     "components": [{"type": "Camera", "fieldOfView": 60}]}]})";
  LoadScene(kBoxes);
  std::vector<Light*> lamps;
  for (int i = 0; i < 8; ++i) {
    GameObject* lamp = GameObject::Create("Lamp");
    lamp->transform().setPosition({-3 + 0.05f * float(i), 0.5f, -1.5f});
    Light* l = lamp->AddComponent<Light>();
    l->type = LightType::Point;
    l->intensity = 0.2f;
    l->range = 1.6f;
    lamps.push_back(l);
  }
  const Vector3 nearFace(-3, 0.5f, -0.5f), farFace(3, 0.5f, -0.5f);
  int lastSum = -1;
  Rgba farNone;
  for (int count : {0, 1, 2, 3, 5, 8}) {
    SCOPED_TRACE("lamps: " + std::to_string(count));
    for (int i = 0; i < 8; ++i) lamps[size_t(i)]->setEnabled(i < count);
    Tick();
    EXPECT_EQ(Renderer::stats().pointLights, count);
    Rgba nearPx = At(nearFace), farPx = At(farFace);
    EXPECT_GT(nearPx.sum(), lastSum + 6) << "every lamp adds to the box it reaches";
    lastSum = nearPx.sum();
    if (count == 0) farNone = farPx;
    EXPECT_NEAR(farPx.sum(), farNone.sum(), 3) << "no lamp reaches the far box";
  }
}

// A skid-mark strip: a dynamic mesh faded by its vertex alpha, rebuilt by game code.
TEST_F(OffscreenRenderTest, DynamicMeshIsDrawnAgainAfterEachChange) {
  LoadScene(kScene);
  GameObject* marks = GameObject::Create("Skidmarks");
  auto mesh = std::make_shared<Mesh>();
  mesh->dynamic = true;
  marks->AddComponent<MeshFilter>()->mesh = mesh;
  auto* r = marks->AddComponent<MeshRenderer>();
  r->material.color = {0.05f, 0.05f, 0.05f, 1};
  r->material.renderMode = RenderMode::Transparent;
  auto strip = [&](float x, float alpha) {
    mesh->Clear();
    mesh->SetVertices(
        {{x - 1, 0.02f, -3}, {x + 1, 0.02f, -3}, {x - 1, 0.02f, 0}, {x + 1, 0.02f, 0}});
    mesh->SetNormals(std::vector<Vector3>(4, Vector3(0, 1, 0)));
    mesh->SetColors(std::vector<Color>(4, Color(0, 0, 0, alpha)));
    mesh->SetTriangles({0, 2, 1, 2, 3, 1});
  };
  Tick();
  const Rgba floor = At({-6, 0, -1.5f});
  strip(-6, 1);
  Tick();
  EXPECT_LT(At({-6, 0, -1.5f}).sum() + 200, floor.sum()) << "an opaque mark is dark";
  strip(-6, 0.3f);
  Tick();
  Rgba faded = At({-6, 0, -1.5f});
  EXPECT_GT(faded.sum(), floor.sum() / 2) << "vertex alpha fades it";
  EXPECT_LT(faded.sum() + 20, floor.sum());
  strip(6, 1);
  Tick();
  EXPECT_NEAR(At({-6, 0, -1.5f}).sum(), floor.sum(), 6) << "moved away: the old place is clean";
  EXPECT_LT(At({6, 0, -1.5f}).sum() + 200, floor.sum());
}

TEST_F(OffscreenRenderTest, ParticlesGlowWhileEmittingAndFadeAfter) {
  LoadScene(kScene);
  Tick();
  const Rgba before = At({-6, 1, -1.5f});
  GameObject* o = GameObject::Create("Flame");
  o->transform().setPosition({-6, 1, -1.5f});
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->blend = ParticleBlend::Additive;
  ps->startColor = {0.2f, 0.5f, 0.1f, 1};  // green: the grey floor has room to brighten
  ps->startSize = 1.5f;
  ps->startSpeed = 0;
  ps->startLifetime = 0.3f;
  ps->emission.rateOverTime = 60;
  Run(0.25f);
  Rgba glowing = At({-6, 1, -1.5f});
  EXPECT_GT(glowing.g, before.g + 15);
  EXPECT_GT(Renderer::stats().particles, 5);
  ps->emission.enabled = false;
  Run(0.5f);
  EXPECT_EQ(Renderer::stats().particles, 0);
  EXPECT_NEAR(At({-6, 1, -1.5f}).g, before.g, 3);
}

TEST_F(OffscreenRenderTest, DebugShapesOnlyInTheDebugView) {
  LoadScene(kScene);
  const Vector3 a{-8, 0.1f, -2}, b{-4, 0.1f, -2};
  Tick();
  Rgba before = At({-6, 0.1f, -2});
  Renderer::SetDebugView(true);
  DebugDraw::Line(a, b, {0, 1, 0, 1}, 1.0f);
  Tick();
  Rgba shown = At({-6, 0.1f, -2});
  EXPECT_GT(shown.g, shown.r + 80);
  Renderer::SetDebugView(false);
  Tick();
  EXPECT_NEAR(At({-6, 0.1f, -2}).g, before.g, 3);
}

TEST_F(OffscreenRenderTest, WithoutACameraTheFrameIsClearedAndGlIsLeftAtDefaults) {
  Tick();
  Rgba p = Pixel(10, 10);
  EXPECT_LT(p.sum(), 120);
  GLboolean depth = 1;
  // After Render the UI draws into the default framebuffer with default state.
  glGetBooleanv(GL_DEPTH_TEST, &depth);
  EXPECT_FALSE(depth);
  GLint fbo = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  EXPECT_EQ(fbo, 0);
}

// Plain boxes of three sizes and tilings with one material are one instanced draw (the unit box
// stretched per instance), and a stretched box's
// faces are lit as its own normals say (the top of a flat slab as bright as a cube's top).
TEST_F(OffscreenRenderTest, ShapesOfAnySizeShareADrawAndKeepTheirLighting) {
  static constexpr const char* kShapes = R"({"objects": [
    {"name": "Sun", "rotation": [50, 30, 0], "components": [
      {"type": "Light", "lightType": "directional", "intensity": 1.0, "shadows": "none"}]},
    {"name": "Cube", "position": [-3, 0, 0], "components": [
      {"type": "MeshFilter", "mesh": {"primitive": "box", "size": [1, 1, 1]}},
      {"type": "MeshRenderer", "material": {"color": [0.8, 0.8, 0.8, 1]}}]},
    {"name": "Slab", "position": [0, 0, 0], "components": [
      {"type": "MeshFilter", "mesh": {"primitive": "box", "size": [2, 0.5, 4]}},
      {"type": "MeshRenderer", "material": {"color": [0.8, 0.8, 0.8, 1], "tiling": [2, 4]}}]},
    {"name": "Post", "position": [3, 0, 0], "components": [
      {"type": "MeshFilter", "mesh": {"primitive": "box", "size": [0.5, 3, 0.5]}},
      {"type": "MeshRenderer", "material": {"color": [0.8, 0.8, 0.8, 1], "tiling": [1, 3]}}]},
    {"name": "Camera", "tag": "MainCamera", "position": [0, 8, -8], "rotation": [40, 0, 0],
     "components": [{"type": "Camera", "fieldOfView": 60, "clearFlags": "solidColor",
                     "backgroundColor": [0, 0, 0, 1]}]}]})";
  LoadScene(kShapes);
  Tick();
  const RenderStats& s = Renderer::stats();
  const int resolve = Renderer::antiAliasing() == AntiAliasing::Fxaa ? 1 : 0;
  EXPECT_EQ(s.instances, 3);
  EXPECT_EQ(s.drawCalls - resolve, 1) << "one draw for the three boxes";
  Rgba cubeTop = At({-3, 0.5f, 0});
  Rgba slabTop = At({0, 0.25f, 0});
  EXPECT_GT(cubeTop.sum(), 150);
  EXPECT_NEAR(slabTop.sum(), cubeTop.sum(), 24) << "a flat slab's top is lit as a cube's";
  // The post's top and its face towards the camera (and the sun) are lit, not black.
  EXPECT_GT(At({3, 0.5f, -0.25f}).sum(), 60);
  EXPECT_GT(At({3, 1.5f, 0}).sum(), 60);
}

}  // namespace
}  // namespace mb

// Camera screen maths in the engine's left-handed axes, and which camera is the main one. No GL
// needed: these work headless.
#include "platform/render/camera.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/core/screen.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"

namespace mb {
namespace {

// Pins the screen to 800 x 600 so the tests can state pixels as plain numbers: the centre is (400,
// 300) and the top edge is y = 600. Make gives each camera its tag and pose, so a test differs
// only in those and in what it projects.
class CameraTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Screen::Set(800, 600);
  }
  void TearDown() override {
    // The screen size is static state shared with other tests, so the 1280 x 720 size is set again
    // here before the base class tears down.
    Screen::Set(1280, 720);
    EngineTest::TearDown();
  }
  static Camera* Make(const char* name, const char* tag, const Vector3& pos, const Vector3& euler) {
    GameObject* o = GameObject::Create(name);
    o->setTag(tag);
    o->transform().setPosition(pos);
    o->transform().setEulerAngles(euler);
    return o->AddComponent<Camera>();
  }
};

TEST_F(CameraTest, LeftHandedViewPutsPlusXOnTheRight) {
  // Unrotated at z = -10 the camera looks along +z, so the origin lies 10 units ahead on its axis
  // and lands on the screen centre.
  Camera* c = Make("Cam", "MainCamera", {0, 0, -10}, {0, 0, 0});
  Vector3 centre = c->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, 400, 1e-3);
  EXPECT_NEAR(centre.y, 300, 1e-3);
  EXPECT_NEAR(centre.z, 10, 1e-4) << "depth in front of the camera";
  EXPECT_GT(c->WorldToScreenPoint({1, 0, 0}).x, 400);
  EXPECT_GT(c->WorldToScreenPoint({0, 1, 0}).y, 300) << "pixels count up from the bottom";
  EXPECT_LT(c->WorldToScreenPoint({0, 0, -20}).z, 0) << "behind the camera";
  // 60 degrees vertical: a point at the top edge is tan(30) * distance up.
  EXPECT_NEAR(c->WorldToScreenPoint({0, std::tan(30 * math::kDeg2Rad) * 10, 0}).y, 600, 0.05f);
}

TEST_F(CameraTest, RaysThroughPixelsAndBackAgain) {
  // Moved and turned about two axes, so a mistake in either the translation or the rotation would
  // break the round trip.
  Camera* c = Make("Cam", "MainCamera", {3, 2, 1}, {20, 40, 0});
  Ray mid = c->ScreenPointToRay(Vector2(400, 300));
  EXPECT_NEAR(glm::dot(mid.direction, c->transform().forward()), 1, 1e-5);
  struct Case {
    Vector3 pixel;
  } cases[] = {{{0, 0, 5}}, {{800, 600, 12}}, {{123, 456, 2}}, {{400, 300, 50}}};
  for (const Case& k : cases) {
    Vector3 world = c->ScreenToWorldPoint(k.pixel);
    Vector3 back = c->WorldToScreenPoint(world);
    EXPECT_NEAR(back.x, k.pixel.x, 0.02f);
    EXPECT_NEAR(back.y, k.pixel.y, 0.02f);
    EXPECT_NEAR(back.z, k.pixel.z, 1e-3f);
    // Dropping the depth leaves only the pixel, so one ray has to pass through the world point
    // whatever depth it was unprojected at.
    Ray r = c->ScreenPointToRay(Vector2(k.pixel));
    Vector3 toWorld = glm::normalize(world - r.origin);
    // Both vectors have unit length, so their dot product is the cosine between them and reaches 1
    // only when they line up.
    EXPECT_NEAR(glm::dot(toWorld, r.direction), 1, 1e-5) << "the ray passes through the point";
  }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  Camera* other = Make("Overview", "Untagged", {0, 50, 0}, {90, 0, 0});
  // An enabled camera exists by now, but without the tag it does not count.
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = Make("Chase", "MainCamera", {0, 2, -5}, {});
  Camera* second = Make("Spare", "MainCamera", {0, 2, -5}, {});
  EXPECT_EQ(Camera::main(), first);
  // No tick runs between these changes and the checks, so main() must reflect them at once.
  // Disabling the component and deactivating its object both rule a camera out.
  first->setEnabled(false);
  EXPECT_EQ(Camera::main(), second);
  second->gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  (void)other;
}

// Headless (no GL context): the renderer stays out of the tick and the components still work.
TEST_F(CameraTest, WithoutAContextTheRendererDrawsNothingAndComponentsWork) {
  // A live renderer would make the inactive checks below fail for reasons unrelated to this test.
  if (Renderer::active()) GTEST_SKIP() << "a window from another suite is open";
  EXPECT_FALSE(InitRenderer());
  EXPECT_FALSE(Renderer::active());
  // Comes before LoadScene, whose JSON names the render components by type string.
  RegisterRenderTypes();
  LoadScene(R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera"}]},
    {"name": "Box", "components": [
      {"type": "MeshFilter", "mesh": {"primitive": "box", "size": [2, 2, 2]}},
      {"type": "MeshRenderer"}]},
    {"name": "Dust", "components": [{"type": "ParticleSystem", "emission": {"rateOverTime": 30}}]}]})");
  Run(1.0f);
  EXPECT_EQ(Renderer::stats().drawCalls, 0);
  // 30 particles a second for one second gives about 30, so 20 leaves a margin.
  EXPECT_GT(GameObject::Find("Dust")->GetComponent<ParticleSystem>()->particleCount(), 20);
  auto* box = GameObject::Find("Box")->GetComponent<MeshRenderer>();
  EXPECT_EQ(box->worldBounds().size(), Vector3(2, 2, 2));
  EXPECT_NEAR(Camera::main()->WorldToScreenPoint({0, 0, 0}).x, 400, 1e-3);
}

}  // namespace
}  // namespace mb

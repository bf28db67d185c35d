// The obstacle templates and the demo scene, run headless with physics: what is tagged "Hurdle"
// can be touched, and the moving obstacles really push what lies in their way.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "app/register_types.h"
#include "engine_fixture.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/tween/tween_engine.h"
#include "props/props_types.h"

namespace mb {
namespace {

class PropsSceneTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // As the program sets up: every type, every system in its row of the table.
    RegisterAllTypes();
    InitSystems();
    tween::TweenEngine::Get().KillAll();
  }
};

void VisitTree(Transform& t, const std::function<void(GameObject&)>& visit) {
  visit(t.gameObject());
  for (Transform* c : t.children()) VisitTree(*c, visit);
}

TEST_F(PropsSceneTest, HurdlesCanBeTouchedAndWearHazardColours) {
  const char* templates[] = {"props/spinning_bar", "props/rotating_cylinder", "props/rotating_ring",
                             "props/windmill",     "props/capsule_sweeper",   "props/roller",
                             "props/hammer",       "props/pendulum"};
  for (const char* path : templates) {
    std::string error;
    GameObject* root = Resources::LoadTemplate(path, error);
    ASSERT_NE(root, nullptr) << error;
    int hurdles = 0;
    VisitTree(root->transform(), [&](GameObject& o) {
      if (!o.CompareTag("Hurdle")) return;
      ++hurdles;
      // Touching ends the run only through a collider of the tagged object itself.
      EXPECT_NE(o.GetComponent<Collider>(), nullptr) << path << ": " << o.name();
      if (auto* r = o.GetComponent<MeshRenderer>()) {
        const Material& m = r->material;
        bool striped = m.texture != nullptr;
        bool signalRed = m.color.r > 0.7f && m.color.g < 0.25f && m.color.b < 0.25f;
        EXPECT_TRUE(striped || signalRed) << path << ": " << o.name() << " is not hazard-coloured";
      }
    });
    EXPECT_GT(hurdles, 0) << path;
  }
}

TEST_F(PropsSceneTest, DemoSceneObstaclesKnockLooseThingsAbout) {
  LogCapture log;
  std::string error;
  ASSERT_TRUE(SceneFile::LoadIntoScene(Paths::Asset("scenes/props_demo.json"), error)) << error;
  std::map<std::string, Vector3> start;
  for (RigidBody* body : GameObject::FindObjectsOfType<RigidBody>()) {
    start[body->gameObject().name()] = body->transform().position();
  }
  ASSERT_GE(start.size(), 8u);
  Run(8.0f);
  int moved = 0;
  for (const auto& [name, from] : start) {
    Vector3 now = GameObject::Find(name)->transform().position();
    EXPECT_GT(now.y, -0.1f) << name << " went through the ground";
    if (glm::length(now - from) > 0.5f) ++moved;
  }
  // Each loose thing lies in an obstacle's sweep (the player's ball rolls off its ramp).
  EXPECT_EQ(moved, int(start.size()));
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace mb

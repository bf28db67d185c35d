// Every course is a closed world: whatever edge a bike leaves it by, of the ground or of a pool
// of water, it comes to rest on a floor inside the level (in the water's basin or on the ground),
// never under the world where the camera would film its underside. A box of the bike's size and
// mass stands in for the bike: it is thrown at 14 m/s over every water edge and at the boundary
// all round, and must end above the catch floor that lies under each course.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/level_list.h"
#include "game_fixture.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/transform.h"

namespace {

using mb::GameObject;
using mb::Vector3;

struct Rect {
  float x0, z0, x1, z1;  // world metres
  bool Contains(float x, float z, float margin) const {
    return x > x0 - margin && x < x1 + margin && z > z0 - margin && z < z1 + margin;
  }
};

// The world rectangle a box collider covers (the courses' pools and floors are not turned).
Rect Bounds(const GameObject& o) {
  const mb::BoxCollider* b = o.GetComponent<mb::BoxCollider>();
  const Vector3 c = o.transform().TransformPoint(b->center);
  const Vector3 s = o.transform().lossyScale();
  const float hx = 0.5f * s.x * b->size.x, hz = 0.5f * s.z * b->size.z;
  return {c.x - hx, c.z - hz, c.x + hx, c.z + hz};
}

struct Probe {
  Vector3 start, velocity;
  std::string what;
};

class LevelEdgesTest : public game_test::GameTest {
 protected:
  // Loads the course alone, throws one probe over every edge, and checks where each ends.
  void CheckCourse(const std::string& templatePath) {
    SCOPED_TRACE(templatePath);
    mb::Engine::Get().Reset();  // one course at a time
    LoadScene(R"({"objects": [{"name": "Course", "template": ")" + templatePath + R"("}]})");
    GameObject* course = GameObject::Find("Course");
    ASSERT_NE(course, nullptr);
    Tick(1, 1.0f / 50.0f);  // the course's colliders join the world at the first step
    std::vector<Rect> pools;
    const GameObject* floor = nullptr;
    std::function<void(mb::Transform&)> visit = [&](mb::Transform& t) {
      const GameObject& o = t.gameObject();
      if (o.name() == "Sea" && o.CompareTag("Sea") && o.GetComponent<mb::BoxCollider>()) {
        pools.push_back(Bounds(o));
      }
      if (o.name() == "SafetyFloor") floor = &o;
      for (mb::Transform* child : t.children()) visit(*child);
    };
    visit(course->transform());
    ASSERT_NE(floor, nullptr) << "no catch floor under the course";
    ASSERT_TRUE(floor->CompareTag("Sea")) << "a fall to the catch floor must end the run";
    const Rect world = Bounds(*floor);

    // A bike that has fallen in sinks to the basin's floor still moving: each pool probe starts
    // there, a little short of an edge, heading for it.
    const float speed = 14, height = 0.8f, sunk = -1.2f;  // m/s, metres, metres
    std::vector<Probe> probes;
    for (size_t i = 0; i < pools.size(); ++i) {
      const Rect& p = pools[i];
      const float mx = 0.5f * (p.x0 + p.x1), mz = 0.5f * (p.z0 + p.z1);
      const float ix = std::min(3.0f, 0.5f * (p.x1 - p.x0) - 0.5f);
      const float iz = std::min(3.0f, 0.5f * (p.z1 - p.z0) - 0.5f);
      const std::string pool = "pool " + std::to_string(i);
      probes.push_back({{p.x0 + ix, sunk, mz}, {-speed, 0, 0}, pool + " west edge"});
      probes.push_back({{p.x1 - ix, sunk, mz}, {speed, 0, 0}, pool + " east edge"});
      probes.push_back({{mx, sunk, p.z0 + iz}, {0, 0, -speed}, pool + " south edge"});
      probes.push_back({{mx, sunk, p.z1 - iz}, {0, 0, speed}, pool + " north edge"});
    }
    // Boundary probes: on lines across the level, from the edge of the catch floor inwards to
    // the first ground or hedge (the course may be narrower than its floor: a hill), 4 m further
    // in; on the ground there, or sunk in the water where the boundary runs through a basin.
    auto boundary = [&](Vector3 from, Vector3 inward, const std::string& what) {
      for (float d = 0; d < 200; d += 2) {
        const Vector3 p = from + inward * d;
        float y = 0;
        if (GroundHeight(p.x, p.z, y)) {
          // Clear of whatever stands on the ground there (a hedge, a gate, a house).
          Vector3 start = p + inward * 4.0f;
          int k = 0;
          for (; k < 20 && Tops(start.x, start.z) > 1; ++k) start += inward * 2.0f;
          if (k == 20) return;  // the line runs along a wall: the lines beside it cover it
          float ys = 0;
          ys = GroundHeight(start.x, start.z, ys) ? ys + height : sunk;
          probes.push_back({{start.x, ys, start.z}, inward * -speed, what});
          return;
        }
      }
    };
    for (int k = 1; k <= 5; ++k) {
      const float tx = world.x0 + (world.x1 - world.x0) * k / 6.0f;
      const float tz = world.z0 + (world.z1 - world.z0) * k / 6.0f;
      boundary({world.x0, 0, tz}, {1, 0, 0}, "boundary west");
      boundary({world.x1, 0, tz}, {-1, 0, 0}, "boundary east");
      boundary({tx, 0, world.z0}, {0, 0, 1}, "boundary south");
      boundary({tx, 0, world.z1}, {0, 0, -1}, "boundary north");
    }

    std::vector<mb::RigidBody*> bodies;
    for (size_t i = 0; i < probes.size(); ++i) {
      std::string error;
      const std::string name = "Probe" + std::to_string(i);
      const Vector3& s = probes[i].start;
      const std::string json = R"({"objects": [{"name": ")" + name + R"(", "position": [)" +
                               std::to_string(s.x) + ", " + std::to_string(s.y) + ", " +
                               std::to_string(s.z) +
                               R"(], "components": [{"type": "RigidBody", "mass": 250},
              {"type": "BoxCollider", "size": [0.8, 1.0, 2.0]}]}]})";
      ASSERT_TRUE(mb::SceneFile::LoadIntoSceneFromText(json, name, error)) << error;
      mb::RigidBody* body = GameObject::Find(name)->GetComponent<mb::RigidBody>();
      body->setVelocity(probes[i].velocity);
      bodies.push_back(body);
    }
    Run(5.0f, 1.0f / 50.0f);
    for (size_t i = 0; i < probes.size(); ++i) {
      const Vector3 at = bodies[i]->transform().position();
      SCOPED_TRACE(probes[i].what + " from (" + std::to_string(probes[i].start.x) + ", " +
                   std::to_string(probes[i].start.z) + ")");
      EXPECT_GT(at.y, -2.6f) << "fell under the world to " << at.y << " at (" << at.x << ", "
                             << at.z << ")";
      EXPECT_TRUE(world.Contains(at.x, at.z, 0.5f))
          << "left the level: (" << at.x << ", " << at.z << ")";
    }
  }

  // How many tops there are at (x, z) above the basins: 1 on open ground.
  static int Tops(float x, float z) {
    int n = 0;
    for (const mb::RaycastHit& hit : mb::Physics::RaycastAll({x, 200, z}, {0, -1, 0}, 400)) {
      if (hit.point.y > -1) ++n;
    }
    return n;
  }

  // The ground at (x, z): the lowest top there above the basins, so that a probe starts on
  // the ground, not on a hedge or a roof.
  static bool GroundHeight(float x, float z, float& y) {
    bool found = false;
    for (const mb::RaycastHit& hit : mb::Physics::RaycastAll({x, 200, z}, {0, -1, 0}, 400)) {
      if (hit.point.y > -1 && (!found || hit.point.y < y)) {
        y = hit.point.y;
        found = true;
      }
    }
    return found;
  }
};

TEST_F(LevelEdgesTest, EveryCourseCatchesABikeThatLeavesItOverAnyEdge) {
  const LevelList& list = LevelList::Get();
  ASSERT_FALSE(list.levels.empty());
  for (const LevelEntry& e : list.levels) CheckCourse(e.templatePath);
  for (const LevelEntry& e : list.bonus) CheckCourse(e.templatePath);
}

}  // namespace

// Ray casts: what a hit reports for each shape, exact hits on large stretched shapes, layer
// masks and the default set, triggers, rays that start inside a collider, children of bodies,
// colliders added since the last step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/scene/layers.h"

namespace mb {
namespace {

class RaycastTest : public test::PhysicsTest {};

TEST_F(RaycastTest, HitReportsPointNormalDistanceAndCollider) {
  GameObject* box = StaticBox({0, 0, 10}, {2, 2, 2});
  GameObject* ball = GameObject::Create("Ball");
  ball->transform().setPosition({10, 0, 10});
  ball->AddComponent<SphereCollider>()->radius = 1;
  GameObject* pill = GameObject::Create("Pill");
  pill->transform().setPosition({-10, 0, 10});
  auto* capsule = pill->AddComponent<CapsuleCollider>();
  capsule->direction = 2;  // along z: the ray meets its rounded end
  capsule->height = 4;
  capsule->radius = 0.5f;
  GameObject* ramp = GameObject::Create("Ramp");
  ramp->transform().setPosition({20, 0, 10});
  ramp->AddComponent<MeshCollider>()->SetMesh({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}},
                                              {0, 1, 2, 0, 2, 3});  // facing -z
  struct Case {
    const char* name;
    Vector3 origin;
    GameObject* expected;
    float distance;
  } cases[] = {
      {"box face", {0, 0, 0}, box, 9},
      {"sphere", {10, 0, 0}, ball, 9},
      {"capsule end", {-10, 0, 0}, pill, 8},
      {"mesh front face", {20, 0, 0}, ramp, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(c.origin, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), c.expected->name());
    EXPECT_NEAR(hit.distance, c.distance, 0.02f);
    EXPECT_NEAR(glm::length(hit.point - (c.origin + Vector3(0, 0, c.distance))), 0, 0.02f);
    EXPECT_NEAR(hit.normal.z, -1, 0.01f);
    EXPECT_EQ(hit.rigidbody(), nullptr);
    EXPECT_EQ(hit.transform(), &c.expected->transform());
  }
  // A mesh is one-sided: from behind, the ray passes.
  EXPECT_FALSE(Physics::Raycast({20, 0, 20}, {0, 0, -1}, 20));
  // Length, direction and distance limits.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 8.9f));
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 5}, 9.1f));  // direction need not be unit
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}));
}

// Wheels stand on these rays: on road-sized boxes, spheres, hulls and capsules, at any stretch,
// every downward ray lands on the surface with its normal.
TEST_F(RaycastTest, LargeStretchedShapesGiveExactHits) {
  // A 12 x 340 road by the object's scale; the same by the box's size, tilted and turned; a
  // 100 m sphere; the road as a hull; a 400 m capsule lying along z.
  GameObject* road = GameObject::Create("Road");
  road->transform().setPosition({0, -0.17f, 150});
  road->transform().setLocalScale({12, 0.4f, 340});
  road->AddComponent<BoxCollider>();
  GameObject* tilted = StaticBox({1000, 20, 0}, {12, 0.4f, 340}, math::Euler(4, 30, 0));
  GameObject* ball = GameObject::Create("Ball");
  ball->transform().setPosition({2000, 0, 0});
  ball->AddComponent<SphereCollider>()->radius = 100;
  GameObject* hull = GameObject::Create("Hull");
  hull->transform().setPosition({3000, -0.17f, 150});
  hull->transform().setLocalScale({12, 0.4f, 340});
  std::vector<Vector3> cube;
  for (int i = 0; i < 8; ++i) {
    cube.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
  }
  auto* mesh = hull->AddComponent<MeshCollider>();
  mesh->convex = true;
  mesh->SetMesh(cube, {});
  GameObject* pill = GameObject::Create("Pill");
  pill->transform().setPosition({4000, 0, 0});
  auto* capsule = pill->AddComponent<CapsuleCollider>();
  capsule->direction = 2;
  capsule->radius = 5;
  capsule->height = 400;
  Steps(1);

  struct Case {
    GameObject* object;
    // The surface point (world) and its normal at u, v in -1 ... 1 across the upper side.
    void (*surface)(float u, float v, Vector3& point, Vector3& normal);
  } cases[] = {
      {road,
       [](float u, float v, Vector3& p, Vector3& n) {
         p = {6 * u, 0.03f, 150 + 170 * v};
         n = math::kUp;
       }},
      {tilted,
       [](float u, float v, Vector3& p, Vector3& n) {
         Quaternion q = math::Euler(4, 30, 0);
         p = Vector3(1000, 20, 0) + q * Vector3(6 * u, 0.2f, 170 * v);
         n = q * math::kUp;
       }},
      {ball,
       [](float u, float v, Vector3& p, Vector3& n) {
         n = glm::normalize(Vector3(0.8f * u, 1, 0.8f * v));
         p = Vector3(2000, 0, 0) + 100.0f * n;
       }},
      {hull,
       [](float u, float v, Vector3& p, Vector3& n) {
         p = {3000 + 6 * u, 0.03f, 150 + 170 * v};
         n = math::kUp;
       }},
      {pill,
       [](float u, float v, Vector3& p, Vector3& n) {
         n = {std::sin(u), std::cos(u), 0};  // up to 57 degrees round the axis
         p = Vector3(4000, 0, 195 * v) + 5.0f * n;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object->name());
    int missed = 0;
    float worstPoint = 0, worstNormal = 0;
    for (int i = 0; i < 200; ++i) {
      // A scattered grid over the side, 2 % clear of its edges.
      float u = 0.98f * (2.0f * float((i * 37) % 200) / 199.0f - 1);
      float v = 0.98f * (2.0f * float(i) / 199.0f - 1);
      Vector3 at, normal;
      c.surface(u, v, at, normal);
      RaycastHit hit;
      if (!Physics::Raycast(at + Vector3(0, 3, 0), {0, -1, 0}, hit, 10) ||
          &hit.collider->gameObject() != c.object) {
        ++missed;
        continue;
      }
      worstPoint = std::max(worstPoint, glm::length(hit.point - at));
      worstNormal = std::max(worstNormal, glm::length(hit.normal - normal));
    }
    EXPECT_EQ(missed, 0);
    EXPECT_LT(worstPoint, 1e-3f);
    EXPECT_LT(worstNormal, 1e-4f);
  }
}

TEST_F(RaycastTest, LayerMasksAndTheDefaultSet) {
  Layers::Define(8, "Near");
  Layers::Define(9, "Far");
  GameObject* nearBox = StaticBox({0, 0, 5}, {1, 1, 1});
  nearBox->setLayer(8);
  GameObject* farBox = StaticBox({0, 0, 10}, {1, 1, 1});
  farBox->setLayer(9);
  GameObject* hidden = StaticBox({0, 0, 2}, {1, 1, 1});
  hidden->setLayer(Layers::kIgnoreRaycast);
  struct Case {
    uint32_t mask;
    GameObject* expected;
  } cases[] = {
      {Physics::DefaultRaycastLayers, nearBox},
      {1u << 9, farBox},
      {Layers::GetMask({"Near", "Far"}), nearBox},
      {Physics::AllLayers, hidden},
      {1u << 4, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    RaycastHit hit;
    bool any = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, c.mask);
    EXPECT_EQ(any, c.expected != nullptr);
    if (any && c.expected) {
      EXPECT_EQ(&hit.collider->gameObject(), c.expected);
    }
  }
  auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100, Physics::AllLayers);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(&all[0].collider->gameObject(), hidden);
  EXPECT_EQ(&all[2].collider->gameObject(), farBox);
}

TEST_F(RaycastTest, TriggersOnlyWhenAsked) {
  GameObject* zone = StaticBox({0, 0, 5}, {2, 2, 2});
  zone->GetComponent<Collider>()->isTrigger = true;
  GameObject* wall = StaticBox({0, 0, 10}, {2, 2, 2});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(&hit.collider->gameObject(), wall);
  ASSERT_TRUE(
      Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Physics::DefaultRaycastLayers, true));
  EXPECT_EQ(&hit.collider->gameObject(), zone);
}

TEST_F(RaycastTest, RayStartingInsideAColliderSeesBeyondIt) {
  struct Case {
    const char* shape;
  } cases[] = {{"box"}, {"sphere"}, {"capsule"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    Engine::Get().Reset();
    GameObject* around = GameObject::Create("Around");
    if (std::string(c.shape) == "box") {
      around->AddComponent<BoxCollider>()->size = {4, 4, 4};
    } else if (std::string(c.shape) == "sphere") {
      around->AddComponent<SphereCollider>()->radius = 2;
    } else {
      around->AddComponent<CapsuleCollider>()->height = 6;
    }
    GameObject* beyond = StaticBox({0, 0, 10}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0.5f}, {0, 0, 1}, hit));
    EXPECT_EQ(&hit.collider->gameObject(), beyond);
    // From outside, the same collider is hit.
    ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(&hit.collider->gameObject(), around);
  }
}

TEST_F(RaycastTest, ChildCollidersOfABodyAndMovedBodies) {
  Physics::setGravity(Vector3(0));
  GameObject* root = GameObject::Create("Bike");
  auto* rb = root->AddComponent<RigidBody>();
  GameObject* front = GameObject::Create("FrontWheel");
  front->transform().SetParent(&root->transform());
  front->transform().setLocalPosition({0, 0, 1});
  front->AddComponent<SphereCollider>()->radius = 0.3f;
  GameObject* back = GameObject::Create("BackWheel");
  back->transform().SetParent(&root->transform());
  back->transform().setLocalPosition({0, 0, -1});
  back->AddComponent<SphereCollider>()->radius = 0.3f;
  // Seen at once, before any step.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, -1}, {0, -1, 0}, hit));
  EXPECT_EQ(&hit.collider->gameObject(), back);
  EXPECT_EQ(hit.rigidbody(), rb);
  EXPECT_NEAR(hit.distance, 4.7f, 0.01f);
  // After the body moves, the ray sees it where the last step left it.
  rb->setVelocity({10, 0, 0});
  Steps(10);
  EXPECT_FALSE(Physics::Raycast({0, 5, -1}, {0, -1, 0}, 10));
  ASSERT_TRUE(Physics::Raycast(rb->position() + Vector3(0, 5, 1), {0, -1, 0}, hit));
  EXPECT_EQ(&hit.collider->gameObject(), front);
}

}  // namespace
}  // namespace mb

namespace mb {
namespace {

class RemovalTest : public test::PhysicsTest {};

// Removed colliders leave Bullet's world at its next use, in removal order (cheap for a whole
// scene at once): a ray right after a removal, a removal of every other one of many, and a
// world emptied and filled again all see exactly the colliders that are live.
TEST_F(RemovalTest, RaysSeeOnlyLiveCollidersAfterBatchesOfRemovals) {
  std::vector<GameObject*> row;
  for (int i = 0; i < 400; ++i) row.push_back(StaticBox({float(i) * 3, 0, 10}, {1, 1, 1}));
  auto hits = [&] {
    int n = 0;
    for (int i = 0; i < 400; ++i) n += Physics::Raycast({float(i) * 3, 0, 0}, {0, 0, 1}, 20);
    return n;
  };
  EXPECT_EQ(hits(), 400);
  for (int i = 0; i < 400; i += 2) row[size_t(i)]->SetActive(false);
  EXPECT_EQ(hits(), 200) << "a ray right after the removals";
  for (int i = 1; i < 400; i += 2) {
    EXPECT_TRUE(Physics::Raycast({float(i) * 3, 0, 0}, {0, 0, 1}, 20)) << i;
  }
  for (int i = 1; i < 400; i += 2) row[size_t(i)]->SetActive(false);
  EXPECT_EQ(hits(), 0) << "the world emptied at once";
  row[7]->SetActive(true);  // back in a fresh world
  EXPECT_TRUE(Physics::Raycast({21, 0, 0}, {0, 0, 1}, 20));
  row[7]->SetActive(false);
  GameObject* again = StaticBox({0, 0, 10}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), again->name());
}

// The broadphase starts small and grows when full: a world that outgrew it twice, with a body
// resting on one box and another falling onto the last one, keeps every collider for rays and
// contacts.
TEST_F(RemovalTest, AWorldLargerThanTheFirstBroadphaseKeepsEveryCollider) {
  constexpr int kBoxes = 3000;
  RigidBody* resting = nullptr;
  for (int i = 0; i < kBoxes; ++i) {
    StaticBox({float(i) * 3, 0, 10}, {1, 1, 1});
    if (i == 100) {
      resting = DynamicBox({300, 1.0f, 10}, {1, 1, 1}, 1);
      Steps(50);  // settled on box 100 before the broadphase grows
    }
  }
  RigidBody* falling = DynamicBox({float(kBoxes - 1) * 3, 3, 10}, {1, 1, 1}, 1);
  int hits = 0;
  for (int i = 0; i < kBoxes; ++i) hits += Physics::Raycast({float(i) * 3, 0, 0}, {0, 0, 1}, 20);
  EXPECT_EQ(hits, kBoxes);
  Steps(100);
  EXPECT_NEAR(resting->position().y, 1.0f, 0.05f) << "still on its box";
  EXPECT_NEAR(falling->position().y, 1.0f, 0.05f) << "landed on the last box";
}

}  // namespace
}  // namespace mb

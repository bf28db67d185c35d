// Colliders and contacts: trigger and collision callbacks (once per start, on the right
// objects, with the right other collider), compound bodies, layers, enabled flags, moving
// static colliders, meshes, scene files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/core/debug_draw.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/mesh_collider.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_file.h"

namespace mb {
namespace {

struct ContactLog {
  std::string receiver, what, other;
  Collision collision;
};

std::vector<ContactLog>& Log() {
  static std::vector<ContactLog> log;
  return log;
}

// Records every contact callback of its object.
class ContactRecorder : public Component {
  MB_COMPONENT(ContactRecorder)
 public:
  void OnTriggerEnter(Collider& other) override { Note("TriggerEnter", other); }
  void OnTriggerExit(Collider& other) override { Note("TriggerExit", other); }
  void OnCollisionEnter(const Collision& c) override { Note("CollisionEnter", *c.collider, &c); }
  void OnCollisionExit(const Collision& c) override { Note("CollisionExit", *c.collider, &c); }

 private:
  void Note(const char* what, Collider& other, const Collision* c = nullptr) {
    Log().push_back({name(), what, other.gameObject().name(), c ? *c : Collision{}});
  }
};

// Destroys whatever trigger touches it (a coin pick-up).
class Collector : public Component {
  MB_COMPONENT(Collector)
 public:
  void OnTriggerEnter(Collider& other) override { Destroy(&other.gameObject()); }
};

// Moves its object along x at `speed` world units per second in Update.
class Slider : public Component {
  MB_COMPONENT(Slider)
 public:
  float speed = 2;
  void Update() override {
    transform().setPosition(transform().position() + Vector3(speed * Time::deltaTime(), 0, 0));
  }
};

// Turns its object about y at 90 degrees per second in Update.
class Spinner : public Component {
  MB_COMPONENT(Spinner)
 public:
  void Update() override { transform().Rotate(Vector3(0, 90 * Time::deltaTime(), 0)); }
};

int Count(const std::string& receiver, const std::string& what) {
  int n = 0;
  for (const ContactLog& e : Log()) n += (e.receiver == receiver && e.what == what);
  return n;
}

const ContactLog* Find(const std::string& receiver, const std::string& what) {
  for (const ContactLog& e : Log()) {
    if (e.receiver == receiver && e.what == what) return &e;
  }
  return nullptr;
}

class ContactsTest : public test::PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    (void)ContactRecorder::StaticType();
    (void)Collector::StaticType();
    (void)Slider::StaticType();
    Log().clear();
  }
};

// A body of two child colliders passes through a trigger: one enter and one exit for the
// trigger and for the body, whichever child touches first and last.
TEST_F(ContactsTest, TriggerEnteredOncePerBody) {
  LoadScene(R"({"objects": [
    {"name": "Gate", "position": [0, 0, 10],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 1]},
                    {"type": "ContactRecorder"}]},
    {"name": "Car", "position": [0, 0, 0],
     "components": [{"type": "RigidBody", "useGravity": false}, {"type": "ContactRecorder"}],
     "children": [
       {"name": "Front", "position": [0, 0, 1],
        "components": [{"type": "BoxCollider"}, {"type": "ContactRecorder"}]},
       {"name": "Back", "position": [0, 0, -1],
        "components": [{"type": "BoxCollider"}, {"type": "ContactRecorder"}]}]}]})");
  auto* car = GameObject::Find("Car")->GetComponent<RigidBody>();
  car->setVelocity({0, 0, 10});
  Run(2.0f);
  EXPECT_EQ(Count("Gate", "TriggerEnter"), 1);
  EXPECT_EQ(Count("Car", "TriggerEnter"), 1);
  EXPECT_EQ(Count("Gate", "TriggerExit"), 1);
  EXPECT_EQ(Count("Car", "TriggerExit"), 1);
  const ContactLog* e = Find("Gate", "TriggerEnter");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->other, "Front");  // the leading collider got there first
  EXPECT_EQ(Find("Car", "TriggerEnter")->other, "Gate");
  EXPECT_EQ(Count("Front", "TriggerEnter") + Count("Back", "TriggerEnter"), 1);
  EXPECT_EQ(Count("Car", "CollisionEnter"), 0);  // triggers never collide
}

TEST_F(ContactsTest, CollisionStartReportedOnceWithTheOtherCollider) {
  LoadScene(R"({"objects": [
    {"name": "Left", "position": [-3, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [4, 1, 4]}, {"type": "ContactRecorder"}]},
    {"name": "Right", "position": [3, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [4, 1, 4]}, {"type": "ContactRecorder"}]},
    {"name": "Ball", "position": [3, 3, 0],
     "components": [{"type": "RigidBody", "mass": 2}, {"type": "SphereCollider", "radius": 0.5},
                    {"type": "ContactRecorder"}]}]})");
  Run(3.0f);  // falls, lands, rests
  EXPECT_EQ(Count("Ball", "CollisionEnter"), 1);
  EXPECT_EQ(Count("Right", "CollisionEnter"), 1);
  EXPECT_EQ(Count("Left", "CollisionEnter"), 0);
  EXPECT_EQ(Count("Ball", "CollisionExit"), 0);
  const ContactLog* e = Find("Ball", "CollisionEnter");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->other, "Right");
  const Collision& c = e->collision;
  EXPECT_EQ(c.rigidbody, nullptr);  // a static collider
  EXPECT_EQ(c.gameObject, GameObject::Find("Right"));
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_GT(c.normal.y, 0.99f);  // towards the ball
  EXPECT_NEAR(c.contacts[0].point.y, 0, 0.05f);
  // Dropped from 2.5 m: about 7 m/s at impact, the ground rising relative to the ball.
  EXPECT_NEAR(c.relativeVelocity.y, 7.0f, 0.3f);
  const Collision& r = Find("Right", "CollisionEnter")->collision;
  EXPECT_EQ(r.collider, GameObject::Find("Ball")->GetComponent<Collider>());
  EXPECT_NE(r.rigidbody, nullptr);
  EXPECT_LT(r.normal.y, -0.99f);
  EXPECT_LT(r.relativeVelocity.y, -6.5f);

  // Lifted off: one exit each.
  GameObject::Find("Ball")->GetComponent<RigidBody>()->setVelocity({0, 8, 0});
  Run(0.3f);
  EXPECT_EQ(Count("Ball", "CollisionExit"), 1);
  EXPECT_EQ(Count("Right", "CollisionExit"), 1);
}

TEST_F(ContactsTest, ChildCollidersJoinTheBodyAndReportToBothObjects) {
  Floor();
  // The left sphere hangs lower, so it touches first.
  LoadScene(R"({"objects": [
    {"name": "Cart", "position": [0, 2, 0],
     "components": [{"type": "RigidBody", "mass": 10}, {"type": "ContactRecorder"}],
     "children": [
       {"name": "Wheel", "position": [-1, -1.1, 0],
        "components": [{"type": "SphereCollider", "radius": 0.5}, {"type": "ContactRecorder"}]},
       {"name": "Wheel2", "position": [1, -1, 0],
        "components": [{"type": "SphereCollider", "radius": 0.5}, {"type": "ContactRecorder"}]}]}]})");
  auto* cart = GameObject::Find("Cart")->GetComponent<RigidBody>();
  auto* wheel = GameObject::Find("Wheel")->GetComponent<Collider>();
  EXPECT_EQ(wheel->attachedRigidbody(), cart);
  EXPECT_NEAR(cart->centerOfMass().y, -1.05f, 1e-5f);  // between the two spheres
  Run(3.0f);
  // Rests on its two child spheres.
  EXPECT_NEAR(cart->position().y, 1.55f, 0.03f);
  // One contact start for the body with the floor, on the body's object and on the object of
  // the collider that touched.
  EXPECT_EQ(Count("Cart", "CollisionEnter"), 1);
  EXPECT_EQ(Count("Wheel", "CollisionEnter"), 1);
  EXPECT_EQ(Count("Wheel2", "CollisionEnter"), 0);
  const Collision& c = Find("Wheel", "CollisionEnter")->collision;
  EXPECT_EQ(c.contacts.at(0).thisCollider, wheel);
  EXPECT_EQ(c.gameObject->name(), "Box");
}

TEST_F(ContactsTest, LayerMatrixAndEnabledFlagDecideContacts) {
  Layers::Define(8, "Crate");
  Layers::Define(9, "Ghost floor");
  struct Case {
    bool ignoreLayers;
    bool disableFloor;
    bool lands;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ignoreLayers) + std::to_string(c.disableFloor));
    Engine::Get().Reset();
    Physics::ResetSettings();
    GameObject* floor = Floor();
    floor->setLayer(9);
    RigidBody* crate = DynamicBox({0, 1, 0}, {1, 1, 1}, 1);
    crate->gameObject().setLayer(8);
    if (c.ignoreLayers) Physics::IgnoreLayerCollision(8, 9);
    if (c.disableFloor) floor->GetComponent<Collider>()->setEnabled(false);
    Steps(60);
    if (c.lands) {
      EXPECT_NEAR(crate->position().y, 0.5f, 0.02f);
    } else {
      EXPECT_LT(crate->position().y, -2);
    }
  }
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 9));  // reset above
  Physics::IgnoreLayerCollision(9, 8);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9));
}

// Two bodies kept apart pass through each other and still meet everything else: set before
// they first touch, or while one rests on the other (the pair found before goes).
TEST_F(ContactsTest, IgnoredBodyPairsPassThroughEachOtherOnly) {
  for (bool whileTouching : {false, true}) {
    SCOPED_TRACE(whileTouching ? "while touching" : "before touching");
    Engine::Get().Reset();
    Log().clear();
    Floor();
    RigidBody* base = DynamicBox({0, 0.5f, 0}, {2, 1, 2}, 50);
    RigidBody* crate = DynamicBox({0, 2, 0}, {1, 1, 1}, 1);
    crate->gameObject().setName("Crate");
    crate->gameObject().AddComponent<ContactRecorder>();
    RigidBody* other = DynamicBox({5, 0.5f, 0}, {2, 1, 2}, 50);  // not in the pair
    RigidBody* dropped = DynamicBox({5, 2, 0}, {1, 1, 1}, 1);
    if (!whileTouching) Physics::IgnoreCollision(*crate, *base);
    Steps(60);
    if (whileTouching) {
      ASSERT_NEAR(crate->position().y, 1.5f, 0.02f) << "resting on the base";
      Physics::IgnoreCollision(*base, *crate);
      Steps(60);
    }
    EXPECT_TRUE(Physics::GetIgnoreCollision(*base, *crate));
    EXPECT_NEAR(crate->position().y, 0.5f, 0.05f) << "through the base, on the floor";
    EXPECT_NEAR(base->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(dropped->position().y, 1.5f, 0.02f) << "other pairs still meet";
    EXPECT_FALSE(Physics::GetIgnoreCollision(*other, *dropped));
    EXPECT_EQ(Count("Crate", "CollisionEnter"), whileTouching ? 2 : 1);  // floor (and base)
  }
}

// Allowed again, a pair meets at once even when their boxes already overlap (the broadphase
// would only notice a new overlap); the pair outlives disabling either body.
TEST_F(ContactsTest, IgnoredPairsComeBackAndSurviveDisabling) {
  Floor();
  RigidBody* pusher = DynamicBox({0, 0.5f, 0}, {1, 1, 1}, 10);
  RigidBody* box = DynamicBox({1.01f, 0.5f, 0}, {1, 1, 1}, 10);
  Physics::IgnoreCollision(*pusher, *box);
  box->gameObject().SetActive(false);
  box->gameObject().SetActive(true);
  Steps(10);
  EXPECT_TRUE(Physics::GetIgnoreCollision(*pusher, *box));
  pusher->setVelocity({3, 0, 0});
  Steps(20);
  EXPECT_NEAR(box->position().x, 1.01f, 0.01f) << "passed through";
  pusher->transform().setPosition({0, 0.5f, 0});
  pusher->setVelocity({0, 0, 0});
  Steps(5);
  Physics::IgnoreCollision(*box, *pusher, false);
  EXPECT_FALSE(Physics::GetIgnoreCollision(*pusher, *box));
  pusher->setVelocity({3, 0, 0});
  Steps(20);
  EXPECT_GT(box->position().x, 1.1f) << "pushed";
}

TEST_F(ContactsTest, LayerOrTriggerChangesAtRunTimeTakeEffect) {
  GameObject* floor = Floor();
  RigidBody* crate = DynamicBox({0, 0.5f, 0}, {1, 1, 1}, 1);
  Steps(30);
  EXPECT_NEAR(crate->position().y, 0.5f, 0.02f);
  floor->GetComponent<Collider>()->isTrigger = true;  // the floor gives way
  Steps(30);
  EXPECT_LT(crate->position().y, -0.5f);
}

// Game code spins and slides obstacles that have no rigid body; they must push bodies, not
// pass through them.
TEST_F(ContactsTest, MovingStaticColliderPushesABody) {
  Floor();
  GameObject* pusher = StaticBox({-2, 0.75f, 0}, {1, 1.5f, 3});
  pusher->AddComponent<Slider>()->speed = 3;
  RigidBody* crate = DynamicBox({0, 0.5f, 0}, {1, 1, 1}, 5);
  crate->gameObject().AddComponent<ContactRecorder>();
  crate->gameObject().setName("Crate");
  Run(2.0f);
  // The pusher's face went from -1.5 to 4.5; the crate rides in front of it.
  float face = pusher->transform().position().x + 0.5f;
  EXPECT_GT(crate->position().x, face + 0.4f);
  EXPECT_LT(crate->position().x, face + 1.5f);
  EXPECT_NEAR(crate->position().z, 0, 0.1f);
  EXPECT_GE(Count("Crate", "CollisionEnter"), 2);  // the floor and the pusher
}

TEST_F(ContactsTest, SpinningStaticColliderSweepsABody) {
  Floor();
  // A bar turning about y at 90 degrees per second, rotated in Update by game code.
  GameObject* bar = StaticBox({0, 0.5f, 0}, {8, 1, 0.4f});
  bar->AddComponent<Spinner>();
  RigidBody* ball = DynamicSphere({2.5f, 0.4f, -1.0f}, 0.4f, 1);
  Run(1.5f);
  // Hit by the bar and thrown off: it moved well away from where it sat.
  EXPECT_GT(glm::length(ball->position() - Vector3(2.5f, 0.4f, -1.0f)), 1.0f);
  EXPECT_GT(ball->position().y, 0.3f);  // not pushed through the floor
}

TEST_F(ContactsTest, TeleportedStaticColliderDoesNotFlingWhatItPasses) {
  Floor();
  RigidBody* ball = DynamicSphere({0, 0.5f, 0}, 0.5f, 1);
  GameObject* wall = StaticBox({-20, 1, 0}, {1, 2, 4});
  Steps(10);
  wall->transform().setPosition({20, 1, 0});  // through the ball's place, in one frame
  Steps(30);
  EXPECT_NEAR(ball->position().x, 0, 1e-3f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({10, 1, 0}, {1, 0, 0}, hit));
  EXPECT_NEAR(hit.point.x, 19.5f, 0.02f);
}

// A trigger on a moving body (a pick-up sensor) meets static colliders as the body carries it.
TEST_F(ContactsTest, TriggerCarriedByABody) {
  LoadScene(R"({"objects": [
    {"name": "Post", "position": [0, 0, 6],
     "components": [{"type": "BoxCollider"}, {"type": "ContactRecorder"}]},
    {"name": "Cart", "position": [3, 0, 0],
     "components": [{"type": "RigidBody", "useGravity": false}, {"type": "ContactRecorder"}],
     "children": [
       {"name": "Sensor", "position": [-3, 0, 0],
        "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 1},
                       {"type": "ContactRecorder"}]}]}]})");
  GameObject::Find("Cart")->GetComponent<RigidBody>()->setVelocity({0, 0, 6});
  Run(2.0f);
  EXPECT_EQ(Count("Post", "TriggerEnter"), 1);
  EXPECT_EQ(Count("Sensor", "TriggerEnter"), 1);
  EXPECT_EQ(Count("Cart", "TriggerEnter"), 1);
  EXPECT_EQ(Count("Post", "TriggerExit"), 1);
  EXPECT_EQ(Find("Post", "TriggerEnter")->other, "Sensor");
  // The sensor passed the post 3 units to the side of the body: the body never touched it.
  EXPECT_EQ(Count("Cart", "CollisionEnter"), 0);
}

TEST_F(ContactsTest, TriggerCallbackMayDestroyWhatItTouches) {
  LoadScene(R"({"objects": [
    {"name": "Coin", "position": [0, 0, 3],
     "components": [{"type": "SphereCollider", "isTrigger": true}, {"type": "ContactRecorder"}]},
    {"name": "Bike", "components": [{"type": "RigidBody", "useGravity": false},
                                    {"type": "BoxCollider"}, {"type": "Collector"},
                                    {"type": "ContactRecorder"}]}]})");
  GameObject::Find("Bike")->GetComponent<RigidBody>()->setVelocity({0, 0, 10});
  Run(1.0f);
  EXPECT_EQ(GameObject::Find("Coin"), nullptr);
  EXPECT_EQ(Count("Bike", "TriggerEnter"), 1);
  EXPECT_EQ(Count("Bike", "TriggerExit"), 0);  // a destroyed collider ends without an exit
}

TEST_F(ContactsTest, ContactsNeedABodyOnOneSide) {
  // A static trigger around a static collider, and a kinematic body resting in another
  // trigger and on a static floor: triggers count kinematic bodies, collisions do not.
  LoadScene(R"({"objects": [
    {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 3]},
                                    {"type": "ContactRecorder"}]},
    {"name": "Rock", "components": [{"type": "BoxCollider"}, {"type": "ContactRecorder"}]},
    {"name": "Bay", "position": [10, 0, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 3]},
                    {"type": "ContactRecorder"}]},
    {"name": "Slab", "position": [10, -1, 0],
     "components": [{"type": "BoxCollider", "size": [5, 1, 5]}, {"type": "ContactRecorder"}]},
    {"name": "Parked", "position": [10, 0, 0],
     "components": [{"type": "RigidBody", "isKinematic": true}, {"type": "BoxCollider"},
                    {"type": "ContactRecorder"}]}]})");
  Steps(10);
  EXPECT_EQ(Count("Zone", "TriggerEnter"), 0);
  EXPECT_EQ(Count("Rock", "TriggerEnter"), 0);
  EXPECT_EQ(Count("Bay", "TriggerEnter"), 1);
  EXPECT_EQ(Count("Parked", "TriggerEnter"), 1);
  EXPECT_EQ(Count("Parked", "CollisionEnter"), 0);
  EXPECT_EQ(Count("Slab", "CollisionEnter"), 0);
}

TEST_F(ContactsTest, MeshFloorAndConvexHullBody) {
  GameObject* floor = GameObject::Create("Terrain");
  auto* mesh = floor->AddComponent<MeshCollider>();
  // Two triangles of a 20 x 20 square at y = 0, clockwise seen from above (facing up).
  mesh->SetMesh({{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}}, {0, 1, 2, 0, 2, 3});
  GameObject* rock = GameObject::Create("Rock");
  rock->transform().setPosition({0, 2, 0});
  auto* rb = rock->AddComponent<RigidBody>();
  auto* hull = rock->AddComponent<MeshCollider>();
  hull->convex = true;
  std::vector<Vector3> cube;
  for (int i = 0; i < 8; ++i) {
    cube.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
  }
  hull->SetMesh(cube, {});
  Steps(100);
  EXPECT_NEAR(rb->position().y, 0.5f, 0.03f);  // hull margin of 1 cm allowed
  EXPECT_NEAR(rb->position().x, 0, 0.02f);

  // A bad mesh is reported by name and simply not built.
  LogCapture log;
  GameObject* bad = GameObject::Create("Broken");
  bad->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7});
  Steps(1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "'Broken'")) << "no error logged";
  EXPECT_TRUE(log.Contains(LogLevel::Error, "triangles[2]"));
}

TEST_F(ContactsTest, SceneFileBuildsEveryColliderType) {
  LoadScene(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
    {"name": "Pill", "position": [0, 3, 0], "rotation": [0, 0, 90],
     "components": [{"type": "RigidBody"},
                    {"type": "CapsuleCollider", "radius": 0.25, "height": 2, "direction": 1}]},
    {"name": "Pebble", "position": [3, 3, 0],
     "components": [{"type": "RigidBody"}, {"type": "SphereCollider", "radius": 0.2, "center": [0, 0.1, 0]}]},
    {"name": "Ramp", "position": [-5, 0, 0],
     "components": [{"type": "MeshCollider", "vertices": [[0,0,0],[0,1,1],[1,1,1],[1,0,0]],
                     "triangles": [0, 1, 2, 0, 2, 3]}]}]})");
  Steps(150);
  // The capsule lies on its side: its axis, turned 90 degrees, is horizontal at radius height.
  auto* pill = GameObject::Find("Pill")->GetComponent<RigidBody>();
  EXPECT_NEAR(pill->position().y, 0.25f, 0.02f);
  auto* pebble = GameObject::Find("Pebble")->GetComponent<RigidBody>();
  EXPECT_NEAR(pebble->position().y, 0.1f, 0.02f);

  std::string error;
  EXPECT_FALSE(SceneFile::LoadIntoSceneFromText(
      R"({"objects": [{"name": "X", "components": [{"type": "SphereCollider", "radious": 1}]}]})",
      "typo-scene", error));
  EXPECT_NE(error.find("radious"), std::string::npos) << error;
}

// Looks at the debug shapes during the frame (they last one frame).
class DebugProbe : public Component {
  MB_COMPONENT(DebugProbe)
 public:
  bool sawBox = false;
  void LateUpdate() override {
    sawBox = false;
    for (const DebugShape& d : DebugDraw::Shapes()) {
      sawBox |= d.kind == DebugShape::Kind::WireBox &&
                glm::length(d.a - Vector3(3, 0, 0)) < 1e-5f &&
                glm::length(d.b - Vector3(1, 2, 3)) < 1e-4f;
    }
  }
};

TEST_F(ContactsTest, DebugViewDrawsShapesOnlyWhenOn) {
  StaticBox({3, 0, 0}, {1, 2, 3});
  auto* probe = GameObject::Create("Probe")->AddComponent<DebugProbe>();
  Steps(2);
  EXPECT_FALSE(probe->sawBox);
  DebugDraw::SetEnabled(true);
  Steps(1);
  DebugDraw::SetEnabled(false);
  EXPECT_TRUE(probe->sawBox);
}

}  // namespace
}  // namespace mb

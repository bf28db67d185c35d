// The same inputs give bit-identical states: a scripted ride (a bike on wheel colliders, a
// spinning obstacle, a stack of crates it knocks over) run twice in one process, each time in
// a fresh world, hashes the same, and the same as the value pinned here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "physics_fixture.h"
#include "platform/loop/time.h"
#include "platform/physics/wheel_collider.h"
#include "state_hash.h"

namespace mb {
namespace {

// Drives the bike from a fixed script, one decision per physics step.
class ScriptedRider : public Component {
  MB_COMPONENT(ScriptedRider)
 public:
  WheelCollider* front = nullptr;
  WheelCollider* rear = nullptr;
  float steerAt = 2.0f;  // seconds into the ride when steering starts
  int step = 0;
  void FixedUpdate() override {
    float t = step++ * Time::fixedDeltaTime();
    rear->motorTorque = t < 3 ? 900 : 0;
    front->steerAngle = t > steerAt ? 15 * std::sin(t * 2) : 0;
    rear->brakeTorque = front->brakeTorque = t > 4.5f ? 4000 : 0;
    if (t > 1 && t < 1.02f) GetComponent<RigidBody>()->AddForce({300, 0, 0}, ForceMode::Impulse);
  }
};

class Spinner : public Component {
  MB_COMPONENT(Spinner)
 public:
  void Update() override { transform().Rotate(Vector3(0, 120 * Time::deltaTime(), 0)); }
};

class DeterminismTest : public test::PhysicsTest {
 protected:
  uint64_t Ride(float steerAt) {
    Engine::Get().Reset();
    Floor();
    GameObject* bar = StaticBox({0, 0.5f, 16}, {6, 0.6f, 0.4f});
    bar->AddComponent<Spinner>();
    std::vector<RigidBody*> bodies;
    for (int i = 0; i < 6; ++i) {
      bodies.push_back(DynamicBox({float(i % 2) - 0.5f, 0.45f + float(i / 2) * 0.9f, 7},
                                  {0.9f, 0.9f, 0.9f}, 20));
    }
    GameObject* bike = GameObject::Create("Bike");
    bike->transform().setPosition({0, 0.4f, 0});
    auto* rb = bike->AddComponent<RigidBody>();
    rb->setMass(250);
    rb->setConstraints(RigidbodyConstraints::FreezeRotationZ);
    rb->setCenterOfMass({0, -0.3f, 0});
    bike->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 1.8f};
    auto wheel = [&](float z) {
      GameObject* o = GameObject::Create("Wheel");
      o->transform().SetParent(&bike->transform(), false);
      o->transform().setLocalPosition({0, 0, z});
      return o->AddComponent<WheelCollider>();
    };
    auto* rider = bike->AddComponent<ScriptedRider>();
    rider->front = wheel(0.8f);
    rider->rear = wheel(-0.8f);
    rider->steerAt = steerAt;
    bodies.push_back(rb);
    // Uneven frames: 0, 1 or 2 steps each, as on a real device.
    const float frames[] = {1 / 60.0f, 1 / 45.0f, 1 / 90.0f, 1 / 30.0f};
    for (int i = 0; i < 500; ++i) Engine::Get().Tick(frames[i % 4]);
    test::StateHash h;
    for (RigidBody* b : bodies) {
      h.Add(b->position());
      h.Add(Vector3(b->rotation().x, b->rotation().y, b->rotation().z));
      h.Add(b->velocity());
      h.Add(b->angularVelocity());
      h.Add(b->transform().position());
    }
    h.Add(rider->front->rpm());
    h.Add(rider->rear->rpm());
    return h.value();
  }
};

TEST_F(DeterminismTest, SameRideSameStateBitForBit) {
  uint64_t first = Ride(2.0f);
  uint64_t second = Ride(2.0f);
  EXPECT_EQ(first, second);
  // Pinned, so that any change to what the engine computes for this ride shows here. When a
  // change is meant to alter results (a new solver setting, a fix to the step loop), check the
  // ride still behaves, then pin the new value.
  EXPECT_EQ(first, 0x956d9504b0917fe7ull)
      << std::hex << "the ride's final state hashes to 0x" << first;
  // The hash does see the ride: steering a step later changes it.
  EXPECT_NE(Ride(2.02f), first);
}

}  // namespace
}  // namespace mb

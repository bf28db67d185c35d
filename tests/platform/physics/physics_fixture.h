// Physics tests: a clean engine and default physics settings per test, whole 0.02 s steps, and
// small helpers to build bodies in code.
#pragma once

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"

namespace mb::test {

class PhysicsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterPhysicsTypes();
    InitPhysics();
    Physics::ResetSettings();
  }
  void TearDown() override {
    EngineTest::TearDown();
    Physics::ResetSettings();
  }
  // `n` frames of exactly one physics step each.
  static void Steps(int n) { Tick(n, 0.02f); }

  static GameObject* StaticBox(const Vector3& position, const Vector3& size,
                               const Quaternion& rotation = Quaternion(1, 0, 0, 0)) {
    GameObject* o = GameObject::Create("Box");
    o->transform().SetPositionAndRotation(position, rotation);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  // A flat floor whose top is at y = 0.
  static GameObject* Floor() { return StaticBox({0, -0.5f, 0}, {200, 1, 200}); }

  static RigidBody* DynamicBox(const Vector3& position, const Vector3& size, float mass,
                               const Quaternion& rotation = Quaternion(1, 0, 0, 0)) {
    GameObject* o = GameObject::Create("Body");
    o->transform().SetPositionAndRotation(position, rotation);
    auto* rb = o->AddComponent<RigidBody>();
    rb->setMass(mass);
    o->AddComponent<BoxCollider>()->size = size;
    return rb;
  }
  static RigidBody* DynamicSphere(const Vector3& position, float radius, float mass) {
    GameObject* o = GameObject::Create("Ball");
    o->transform().setPosition(position);
    auto* rb = o->AddComponent<RigidBody>();
    rb->setMass(mass);
    o->AddComponent<SphereCollider>()->radius = radius;
    return rb;
  }
};

}  // namespace mb::test

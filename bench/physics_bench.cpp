// Physics steps per second of a level-like scene: one two-wheel bike riding a circle on our
// wheel colliders, among 300 static colliders and 20 obstacles that game code spins (kinematic
// sweeps). Then the same bike body on Bullet's own raycast vehicle (two wheels, same world and
// substeps), for comparison. Each iteration is one engine tick of one 0.02 s physics step.
// Prints {"steps_per_second": ..., "wheel_vs_raycast_vehicle": ...}: the wheel-collider scene's
// rate, and its time per step over the raycast vehicle's (1.0 = as cheap).
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_report.h"
#include "platform/loop/engine.h"
#include "platform/loop/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"

namespace {

using namespace mb;

constexpr int kStatics = 300;
constexpr int kMovers = 20;
constexpr float kCruise = 10;        // metres per second
constexpr float kSteerDegrees = 4;   // a circle of about 21 m about the origin
constexpr float kCircleRadius = 21;  // world units

// Turns its object about y (degrees per second), as the game's spinners do, in Update.
class Spin : public Component {
  MB_COMPONENT(Spin)
 public:
  float rate = 90;
  void Update() override { transform().Rotate(Vector3(0, rate * Time::deltaTime(), 0)); }
};

// Rides the wheel-collider bike round a circle at cruising speed.
class WheelRider : public Component {
  MB_COMPONENT(WheelRider)
 public:
  WheelCollider* front = nullptr;
  WheelCollider* rear = nullptr;
  RigidBody* body = nullptr;
  void FixedUpdate() override {
    float speed = glm::length(body->velocity());
    rear->motorTorque = speed < kCruise ? 600.0f : 0.0f;
    front->steerAngle = kSteerDegrees;
  }
};

// The same for Bullet's vehicle.
class VehicleRider : public Component {
  MB_COMPONENT(VehicleRider)
 public:
  btRaycastVehicle* vehicle = nullptr;
  RigidBody* body = nullptr;
  void FixedUpdate() override {
    float speed = glm::length(body->velocity());
    vehicle->applyEngineForce(speed < kCruise ? 2000.0f : 0.0f, 1);
    vehicle->setSteeringValue(kSteerDegrees * math::kDeg2Rad, 0);
  }
};

// A small fixed generator so both scenes are laid out alike.
float Next(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return float(s >> 8) / float(1u << 24);
}

GameObject* StaticShape(int kind, const Vector3& at, float size) {
  GameObject* o = GameObject::Create("Prop");
  o->transform().setPosition(at);
  if (kind == 0) {
    o->AddComponent<BoxCollider>()->size = Vector3(size);
  } else if (kind == 1) {
    o->AddComponent<SphereCollider>()->radius = size * 0.5f;
  } else {
    auto* c = o->AddComponent<CapsuleCollider>();
    c->radius = size * 0.3f;
    c->height = size * 2;
  }
  return o;
}

// Ground, props outside the bike's circle, spinning bars, and a bike body (no wheels yet).
RigidBody* BuildLevel() {
  Engine::Get().Reset();
  RegisterPhysicsTypes();
  GameObject* ground = GameObject::Create("Ground");
  ground->transform().setPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {600, 1, 600};
  uint32_t seed = 7;
  for (int i = 0; i < kStatics; ++i) {
    float angle = Next(seed) * 2 * math::kPi;
    float radius = 55 + Next(seed) * 120;
    float size = 0.5f + Next(seed) * 2;
    StaticShape(i % 3, {radius * std::cos(angle), size * 0.5f, radius * std::sin(angle)}, size);
  }
  for (int i = 0; i < kMovers; ++i) {
    float angle = float(i) / kMovers * 2 * math::kPi;
    GameObject* bar = GameObject::Create("Spinner");
    bar->transform().setPosition({45 * std::cos(angle), 0.6f, 45 * std::sin(angle)});
    bar->AddComponent<BoxCollider>()->size = {5, 0.4f, 0.4f};
    bar->AddComponent<Spin>()->rate = 60 + 10 * float(i);
  }
  GameObject* bike = GameObject::Create("Bike");
  // Heading +x and steering right: the circle's centre is the origin.
  bike->transform().setPosition({0, 0.75f, kCircleRadius});
  bike->transform().setRotation(math::Euler(0, 90, 0));
  auto* rb = bike->AddComponent<RigidBody>();
  rb->setMass(250);
  rb->setConstraints(RigidbodyConstraints::FreezeRotationZ);
  rb->setCenterOfMass({0, -0.6f, 0});
  auto* box = bike->AddComponent<BoxCollider>();
  box->center = {0, 0.3f, 0};
  box->size = {0.5f, 0.5f, 2.0f};
  return rb;
}

WheelCollider* AddWheel(GameObject* bike, float z) {
  GameObject* o = GameObject::Create("Wheel");
  o->transform().SetParent(&bike->transform(), false);
  o->transform().setLocalPosition({0, -0.2f, z});
  return o->AddComponent<WheelCollider>();
}

// The ride must still be a ride at the end: upright, on its wheels, at speed, on its circle.
void Report(benchmark::State& state, RigidBody* rb) {
  state.counters["speed_mps"] = glm::length(rb->velocity());
  state.counters["circle_m"] = glm::length(Vector2(rb->position().x, rb->position().z));
  state.counters["upright"] = (rb->rotation() * math::kUp).y;
}

void BM_WheelColliderBike(benchmark::State& state) {
  RigidBody* rb = BuildLevel();
  auto* rider = rb->gameObject().AddComponent<WheelRider>();
  rider->body = rb;
  rider->front = AddWheel(&rb->gameObject(), 0.75f);
  rider->rear = AddWheel(&rb->gameObject(), -0.75f);
  for (int i = 0; i < 250; ++i) Engine::Get().Tick(0.02f);  // up to speed
  for (auto _ : state) Engine::Get().Tick(0.02f);
  Report(state, rb);
  Engine::Get().Reset();
}
BENCHMARK(BM_WheelColliderBike)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_RaycastVehicleBike(benchmark::State& state) {
  RigidBody* rb = BuildLevel();
  Engine::Get().Tick(0.02f);  // builds the body
  btDiscreteDynamicsWorld* world = detail::PhysicsWorld::Get().btWorld();
  btRigidBody* chassis = detail::PhysicsWorld::Get().BodyOf(*rb);
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = 35000.0f / 125.0f;  // per sprung kilogram, as our spring
  tuning.m_suspensionDamping = 4000.0f / 125.0f;
  tuning.m_suspensionCompression = 4000.0f / 125.0f;
  tuning.m_maxSuspensionForce = 100000;
  tuning.m_frictionSlip = 1.0f;
  btDefaultVehicleRaycaster raycaster(world);
  btRaycastVehicle vehicle(tuning, chassis, &raycaster);
  vehicle.setCoordinateSystem(0, 1, 2);
  chassis->setActivationState(DISABLE_DEACTIVATION);
  // Wheel mounts in the chassis frame, which Bullet centres on the centre of mass.
  const btVector3 com(0, -0.6f, 0), down(0, -1, 0), axle(-1, 0, 0);
  for (float z : {0.75f, -0.75f}) {
    btWheelInfo& w =
        vehicle.addWheel(btVector3(0, -0.2f, z) - com, down, axle, 0.2f, 0.3f, tuning, z > 0);
    w.m_rollInfluence = 0.1f;
  }
  world->addAction(&vehicle);
  auto* rider = rb->gameObject().AddComponent<VehicleRider>();
  rider->vehicle = &vehicle;
  rider->body = rb;
  for (int i = 0; i < 250; ++i) Engine::Get().Tick(0.02f);
  for (auto _ : state) Engine::Get().Tick(0.02f);
  Report(state, rb);
  world->removeAction(&vehicle);
  Engine::Get().Reset();
}
BENCHMARK(BM_RaycastVehicleBike)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  mb::InitPhysics();
  mb::bench::TimingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double wheelNs = reporter.NanosPerIteration("WheelCollider");
  const double vehicleNs = reporter.NanosPerIteration("RaycastVehicle");
  std::printf("{\"steps_per_second\": %.1f, \"wheel_vs_raycast_vehicle\": %.3f}\n",
              wheelNs > 0 ? 1e9 / wheelNs : 0.0, vehicleNs > 0 ? wheelNs / vehicleNs : 0.0);
  return 0;
}

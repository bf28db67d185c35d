// Internal to this folder's .cpp files: what the pieces of the physics world share (Bullet's
// objects, the stepping world, constants and small helpers). physics_world.h is the world's
// interface to the rest of the folder; this header is its implementation's.
//
// Where each phase of the world lives:
//   physics_world.cpp           set-up, settings, registration of colliders and bodies
//   physics_world_shapes.cpp    flush: shapes, compounds, mass, body settings, wheels attached
//   physics_world_step.cpp      sync and substeps: poses, sweeps, forces, interpolated write-back
//   physics_world_contacts.cpp  which pairs may touch, contacts read before the solver, delivery
//   physics_world_raycast.cpp   Physics::Raycast
//   physics_world_debug.cpp     the debug view's shapes
//   joint.cpp                   joints: made in the step once both bodies are live (SyncJoints,
//                               after SyncBodies), torn down in RemoveBody, drawn in the debug
//                               view; Bullet solves them with the contacts
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>

#include "platform/physics/physics_world.h"

namespace mb::detail {

inline constexpr float kStepSeconds = Engine::kFixedStepSeconds;
// Broadphase bounds and capacity. Sweep and prune orders proxies by coordinates only, so pairs
// (and hence the solver's order) are the same in every run; Bullet's tree broadphase reshapes
// itself by comparing node addresses, which made a run depend on the heap. Objects outside the
// bounds still collide, only less efficiently.
inline constexpr btScalar kWorldHalfExtent = 20000;  // world units
inline constexpr unsigned kMaxProxies = 32768;
// The broadphase starts with room for this many and doubles when full (a level has a few
// hundred objects; room for the most up front held 4.5 MB).
inline constexpr unsigned kFirstProxies = 1024;

inline int ClampLayer(int layer) { return (layer < 0 || layer >= Layers::kCount) ? 0 : layer; }

// The pose of `t` in the frame of `root` (world units, root's rotation removed), from local
// values only, so it does not jitter as the root moves. False when `t` is not below `root`.
bool RelativePose(const Transform& t, const Transform& root, Pose& out);

class StepWorld final : public btDiscreteDynamicsWorld {
 public:
  StepWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
            btCollisionConfiguration* c, PhysicsWorld& owner)
      : btDiscreteDynamicsWorld(d, b, s, c), owner_(owner) {}

  // One substep. Bullet's own stepSimulation would split a tick into substeps by float
  // accumulation (sometimes 3, sometimes 5); we count them exactly instead.
  void Substep(btScalar h) {
    applyGravity();
    internalSingleStepSimulation(h);
    clearForces();
  }

 protected:
  // Contacts are read fresh from collision detection, before the solver changes velocities
  // (so the impact speed is reported). Wheels run after the solver and before integration:
  // their hold impulses then cancel this substep's gravity before positions move, which keeps
  // a braked vehicle from creeping down a slope.
  void solveConstraints(btContactSolverInfo& info) override {
    owner_.OnPreSolve();
    btDiscreteDynamicsWorld::solveConstraints(info);
    owner_.OnPostSolve(info.m_timeStep);
  }

 private:
  PhysicsWorld& owner_;
};

// Asks the world whether two of its actors may form a pair (physics_world_contacts.cpp).
struct PairFilter final : btOverlapFilterCallback {
  explicit PairFilter(PhysicsWorld& w) : world(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  PhysicsWorld& world;
};

struct PhysicsWorld::Bullet {
  // Bullet's pools hold 4096 contact manifolds and 4096 pair algorithms up front (4.4 MB); a
  // level keeps a few dozen. Past the pool Bullet takes more from the heap, so the size
  // changes memory only, never a result.
  static btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
  }
  static std::unique_ptr<bt32BitAxisSweep3> NewBroadphase(unsigned capacity) {
    return std::make_unique<bt32BitAxisSweep3>(
        btVector3(-kWorldHalfExtent, -kWorldHalfExtent, -kWorldHalfExtent),
        btVector3(kWorldHalfExtent, kWorldHalfExtent, kWorldHalfExtent), capacity);
  }
  explicit Bullet(PhysicsWorld& owner)
      : config(PoolSizes()),
        broadphase(NewBroadphase(kFirstProxies)),
        filter(owner),
        world(&dispatcher, broadphase.get(), &solver, &config, owner) {
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Static objects never move on their own; we refresh the AABBs of those we move.
    world.setForceUpdateAllAabbs(false);
    // Push overlapping shapes apart by position only (split impulses) however shallow the
    // overlap: Bullet's default corrects shallow ones through velocity, which makes objects
    // with no bounciness bounce after a fast landing.
    world.getSolverInfo().m_splitImpulse = 1;
    world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
  }
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  std::unique_ptr<bt32BitAxisSweep3> broadphase;
  unsigned capacity = kFirstProxies;  // proxies the broadphase has room for
  btSequentialImpulseConstraintSolver solver;
  PairFilter filter;
  StepWorld world;
};

}  // namespace mb::detail

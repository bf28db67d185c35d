// Internal: the physics world behind the public physics types. Bullet is included here and in
// this folder's .cpp files only; game code never includes this header (the physics tests and
// benchmark do, to reach Bullet's own objects).
//
// One world, a lazily built singleton that registers itself with the engine. Each 0.02 s
// PhysicsStep runs these phases:
//   1. flush     attach colliders registered since the last step, rebuild changed shapes
//   2. sync      teleports and moves from game code, moved static colliders (kinematic
//                sweeps), centre of mass, settings
//   3. simulate  N substeps; in each: kinematic poses, forces, axis locks; gravity; Bullet's
//                collision detection; contact collection (before the solver); the solver;
//                wheel colliders; integration
//   4. deliver   contact starts and ends, found by comparing this step's touching pairs with
//                the last step's; callbacks run after the world has finished stepping
// AfterPhysicsSteps writes interpolated poses to transforms. The implementation is split by these
// phases over physics_world*.cpp; physics_world_internal.h says which file holds which.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/loop/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/ray_test.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/object.h"

namespace mb {

class Joint;

namespace detail {

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

struct Pose {
  Vector3 position{0};
  Quaternion rotation{1, 0, 0, 0};
  bool operator==(const Pose& o) const { return position == o.position && rotation == o.rotation; }
};

// What a collider's shape is, in its own object frame before scale.
struct ShapeDesc {
  enum class Kind { None, Box, Sphere, Capsule, ConvexHull, TriangleMesh };
  Kind kind = Kind::None;
  Vector3 center{0};
  Vector3 size{0};    // box edges
  float radius = 0;   // sphere, capsule
  float height = 0;   // capsule, end to end
  int direction = 1;  // capsule axis
  const std::vector<Vector3>* vertices = nullptr;
  const std::vector<int>* triangles = nullptr;
  uint32_t meshVersion = 0;
  bool operator==(const ShapeDesc& o) const = default;
};

// The user pointer of every shape we build: per-child layer filtering and hit lookup.
struct ShapeTag {
  Collider* collider = nullptr;
  int layer = 0;
  const std::vector<HullPlane>* hullPlanes = nullptr;  // a convex hull's, for exact rays
};

struct Actor;

// The physics side of one shape collider, owned by the world while the collider is live.
struct ColliderProxy {
  Collider* collider = nullptr;
  uint64_t order = 0;          // registration order
  size_t slot = 0;             // index in the world's list of proxies
  Actor* actor = nullptr;      // where it lives; null while waiting to be attached
  RigidBody* owner = nullptr;  // the body it moves with, or null (static)
  bool broken = false;         // the shape could not be built (logged); retried on change
  // As built:
  ShapeDesc desc;
  Vector3 scale{1};
  bool trigger = false;
  float friction = 0, bounciness = 0;
  int layer = 0;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::vector<HullPlane> hullPlanes;
  ShapeTag tag;
  btVector3 offset{0, 0, 0};  // shape origin in the object frame (center x scale)
  float volume = 0;           // world units cubed
  Vector3 localCentroid{0};   // object frame
  // Body-owned: pose of the object in the owner's object frame.
  Pose rel;
  int childIndex = -1;
  // Static: the object's world pose at the last check.
  uint32_t seenChange = 0;
  Pose seenPose;
};

struct WheelState;

// One Bullet body: a RigidBody with its compound shape, a static collider, or a trigger.
struct Actor {
  enum class Kind { Body, Static, Trigger };
  Kind kind = Kind::Static;
  uint64_t id = 0;                            // creation order in this world
  size_t slot = 0;                            // index in the world's list of actors
  bool leaving = false;                       // removed; its body waits to leave Bullet's world
  RigidBody* rb = nullptr;                    // Body
  ColliderProxy* solo = nullptr;              // Static, Trigger
  Actor* follow = nullptr;                    // Trigger on a body: moves with that body's actor
  std::unique_ptr<btCompoundShape> compound;  // Body
  std::vector<ColliderProxy*> children;       // Body: solid colliders, compound order
  std::vector<Actor*> followers;              // Body: its triggers
  std::vector<WheelState*> wheels;            // Body: its wheel colliders
  btVector3 startLinear{0, 0, 0}, startAngular{0, 0, 0};  // velocity as a substep began
  std::unique_ptr<btRigidBody> body;
  uint32_t layerBits = 0;    // layers of its colliders
  uint32_t collideMask = 0;  // layers those collide with
  bool kinematic = false;    // Bullet flags in force (Body: isKinematic; Static: has moved)

  // A sweep from one pose of the object to another over the coming step.
  bool sweeping = false;
  Pose sweepFrom, sweepTo;

  // Body bookkeeping.
  Vector3 com{0};      // centre of mass in force, object frame
  Vector3 autoCom{0};  // the colliders' centre
  Vector3 inertia{1};  // principal moments in force (before axis locks)
  bool massDirty = true;
  Pose prev, cur;         // object poses after the last two steps (interpolation)
  bool writeBack = true;  // its transform follows the physics pose
  uint32_t seenChange = 0;
  Pose seenPose;  // the transform's pose when last seen or written
  // Settings in force, to notice changes.
  float appliedMass = -1;
  RigidbodyConstraints appliedConstraints = RigidbodyConstraints::None;
  bool constraintsApplied = false;

  bool dynamic() const { return kind == Kind::Body && !kinematic; }
  bool hasBody() const { return kind == Kind::Body || follow != nullptr; }
  const Actor* eventOwner() const { return follow ? follow : this; }
};

// The physics side of one joint (joint.cpp): its frames as first made, and the Bullet
// constraint while both bodies are in the world.
struct JointState {
  Joint* joint = nullptr;
  bool framesSet = false;    // frames are fixed when the joint is first made
  Pose frameA, frameB;       // in the object frames of its body and the connected one (or world)
  Actor* a = nullptr;        // the bodies joined while live
  Actor* b = nullptr;        //   (b null: the world)
  Vector3 comA{0}, comB{0};  // the centres of mass the Bullet frames were made with
  std::unique_ptr<btTypedConstraint> constraint;
};

class PhysicsWorld final : public EngineSystem {
 public:
  static PhysicsWorld& Get();

  // Components.
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void AddBody(RigidBody& rb);
  void RemoveBody(RigidBody& rb);
  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);

  // Settings.
  Vector3 gravity() const { return gravity_; }
  void SetGravity(const Vector3& g);
  bool LayersCollide(int a, int b) const;
  uint32_t CollideMask(int layer) const;  // the layers `layer` collides with
  int LayerOf(const Collider& c) const;   // as built (the object's layer before that)
  void SetLayersCollide(int a, int b, bool collide);
  // Pairs of bodies kept apart (Physics::IgnoreCollision); actors compare their bodies (a
  // trigger on a body, that body).
  void SetBodiesIgnored(const RigidBody& a, const RigidBody& b, bool ignore);
  bool BodiesIgnored(const RigidBody& a, const RigidBody& b) const;
  bool BodiesIgnored(const Actor& a, const Actor& b) const;
  void ForgetBody(const RigidBody& rb);  // a destroyed body's pairs go with it
  int substeps() const { return substeps_; }
  void SetSubsteps(int n);
  void ResetSettings();

  // Queries.
  void Flush();
  // Brings one body up to date for a read from frame code (colliders added since the last
  // step, a new mass): cheap when nothing changed.
  void Refresh(Actor& a);
  std::vector<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                  float maxDistance, uint32_t layerMask, bool queryTriggers,
                                  bool closestOnly);
  // The collider a ray or contact touched: `index` is the child index for a body's compound.
  Collider* ColliderOf(const Actor& a, int index) const;
  static Actor* ActorOf(const btCollisionObject* o) {
    return o ? static_cast<Actor*>(o->getUserPointer()) : nullptr;
  }

  // EngineSystem.
  void PhysicsStep(float stepSeconds) override;
  void AfterPhysicsSteps() override;

  // Called by the stepping world around Bullet's solver.
  void OnPreSolve();
  void OnPostSolve(btScalar substepSeconds);
  bool ActorsMayCollide(const Actor& a, const Actor& b) const;

  // Bullet's world, built on first use (null until then); the benchmark adds its own vehicle.
  btDiscreteDynamicsWorld* btWorld();
  btRigidBody* BodyOf(const RigidBody& rb) const;

 private:
  PhysicsWorld();
  void EnsureWorld();
  void MaybeDestroyWorld();
  void DestroyWorld();

  // Structure.
  RigidBody* FindOwner(const Component& c) const;
  bool BuildShape(ColliderProxy& p);
  void Attach(ColliderProxy& p);
  void Detach(ColliderProxy& p);
  Actor* NewActor(Actor::Kind kind);
  void RemoveActor(Actor* a);
  void AddToWorld(Actor& a);
  void GrowBroadphase();
  void RebuildCompound(Actor& a);
  void UpdateMassProps(Actor& a);
  void ApplyCenterOfMass(Actor& a, const Vector3& com);
  void ApplyBodySettings(Actor& a);
  void SetKinematicFlags(Actor& a, bool kinematic);
  void AttachWheels();
  void PurgePairs(uint64_t actorId);
  // Removed parts leave Bullet's world at its next use, in the order they were removed (so
  // every run gives Bullet the same calls), or all at once with the world when nothing is left:
  // Bullet's sweep-and-prune pays a pass over every other object for each single removal, which
  // made tearing down a scene of N colliders cost N^2.
  void Leave(Actor& a);
  void SettleRemovals();
  // Closes the gaps removals left in proxies_ and actors_; only where no loop runs over them.
  void CompactLists();

  // Step phases.
  void ScanChanges();
  void SyncBodies();
  void SyncStatics();
  void PrepareSubstep(int index, int count, btScalar h);
  void FinishStep();
  void CollectTriggerPair(const btPersistentManifold& m, Actor& a, Actor& b);
  void CollectSolidPair(const btPersistentManifold& m, Actor& a, Actor& b);
  void DeliverContacts();
  void DrawDebug() const;
  // Joints (joint.cpp): made when both bodies are live, frames kept on the centres of mass.
  void SyncJoints();
  void DropJoints(const Actor& a);  // before a body leaves the world
  void DrawJoints() const;
  void MakeJoint(JointState& s, Actor* a, Actor* b);
  void FreeJoint(JointState& s);

  // Poses.
  Pose ObjectPose(const Actor& a) const;  // physics pose of a body's object
  btTransform BodyTransform(const Actor& a, const Pose& objectPose) const;
  btTransform FollowTransform(const Actor& trigger) const;
  void PlaceBody(Actor& a, const Pose& objectPose);
  bool StartSweep(Actor& a, const Pose& from, const Pose& to);
  bool UpdateRelPoses(Actor& a);

  struct Bullet;
  std::unique_ptr<Bullet> bt_;
  Vector3 gravity_{0, -9.81f, 0};
  uint32_t collideRows_[32];
  std::set<std::pair<uint64_t, uint64_t>> ignoredBodies_;  // instance ids, lower first
  int substeps_ = 4;
  uint64_t nextOrder_ = 0;
  uint64_t nextActorId_ = 0;
  bool ownersDirty_ = false;
  bool flushNeeded_ = false;
  bool refilter_ = false;
  bool stepping_ = false;
  int substepIndex_ = 0;

  // Registration and creation order; a removed entry is null until SettleRemovals compacts.
  std::vector<std::unique_ptr<ColliderProxy>> proxies_;  // registration order
  std::vector<std::unique_ptr<Actor>> actors_;           // creation order
  size_t liveProxies_ = 0, liveActors_ = 0;
  std::vector<btRigidBody*> leavingBodies_;  // still in Bullet's world, in removal order
  // What the leaving bodies still point at (their actors, the shapes of their colliders).
  std::vector<std::unique_ptr<Actor>> retiredActors_;
  std::vector<std::unique_ptr<ColliderProxy>> retiredProxies_;
  std::vector<std::unique_ptr<btCollisionShape>> retiredShapes_;
  std::vector<std::unique_ptr<btTriangleIndexVertexArray>> retiredMeshes_;
  std::vector<WheelState*> wheels_;                  // registration order
  std::vector<std::unique_ptr<JointState>> joints_;  // registration order

  // Contact pairs: bodies (or a body and a static collider) touching, and triggers overlapped,
  // keyed by actor ids so that every run delivers them in the same order.
  struct PairKey {
    int kind;  // 0 solid, 1 trigger
    uint64_t a, b;
    bool operator<(const PairKey& o) const {
      if (kind != o.kind) return kind < o.kind;
      if (a != o.a) return a < o.a;
      return b < o.b;
    }
  };
  struct PairInfo {
    Ref<Collider> colliderA, colliderB;  // solid: sides a, b; trigger: the trigger, the other
    Ref<RigidBody> bodyA, bodyB;         // each side's body (the trigger's body for A)
    Vector3 normal{0};                   // towards A
    Vector3 relativeVelocity{0};         // B minus A
    std::vector<ContactPoint> contacts;  // seen from A
    int substep = -1;
  };
  std::map<PairKey, PairInfo> touching_, touchedLastStep_;

  friend struct WheelState;
  friend class mb::WheelCollider;
};

// The physics side of one wheel collider (the model is in wheel_collider.cpp).
struct WheelState {
  WheelCollider* wheel = nullptr;
  uint64_t order = 0;
  Actor* actor = nullptr;  // the body it carries; null while it has none
  bool warnedNoBody = false;
  Pose local;  // its object's pose in the body's object frame
  Vector3 scale{1};
  float omega = 0;       // spin, radians per second, positive rolling forward
  float spinAngle = 0;   // radians, for drawing
  float sprungMass = 0;  // kilograms
  // Results of the latest substep.
  bool grounded = false;
  float extension = 0;  // suspension extension, world units (0 = fully compressed)
  WheelHit hit;
  Ref<Collider> hitCollider;
  // This substep's cast.
  btVector3 top{0, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  btVector3 point{0, 0, 0}, normal{0, 1, 0};
  const btCollisionObject* ground = nullptr;
  float castExtension = 0;
  bool castHit = false;
};

// One substep of the wheels of a body: all cast, then each applies its forces (so that the
// overshoot limits know how many wheels share the load this substep).
void StepWheels(PhysicsWorld& world, btDynamicsWorld& bullet, Actor& body, btScalar h);
// Sprung mass of each wheel of a body at rest: the masses sum to the body's and balance about
// its centre of mass in the horizontal plane (least-squares split for three or more wheels).
void UpdateSprungMasses(Actor& body);

}  // namespace detail
}  // namespace mb

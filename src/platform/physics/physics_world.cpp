#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/debug_draw.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"

namespace mb::detail {

namespace {

constexpr float kStepSeconds = Engine::kFixedStepSeconds;
// Bodies sleep after 2 s below these (about Unity's 0.005 mass-normalised energy).
constexpr btScalar kSleepLinear = 0.1f;   // world units per second
constexpr btScalar kSleepAngular = 0.1f;  // radians per second
// A ray of "infinite" length stops here (world units).
constexpr float kMaxRayLength = 100000.0f;
// Convex hulls get a thin rounding (Bullet needs some for robust contacts), world units.
constexpr btScalar kHullMargin = 0.01f;
// Physics runs early in each phase so that renderers see this frame's poses.
constexpr int kSystemOrder = -100;
// Broadphase bounds and capacity. Sweep and prune orders proxies by coordinates only, so pairs
// (and hence the solver's order) are the same in every run; Bullet's tree broadphase reshapes
// itself by comparing node addresses, which made a run depend on the heap. Objects outside the
// bounds still collide, only less efficiently.
constexpr btScalar kWorldHalfExtent = 20000;  // world units
constexpr unsigned kMaxProxies = 32768;

int ClampLayer(int layer) { return (layer < 0 || layer >= Layers::kCount) ? 0 : layer; }

// Bullet damps velocity by (1 - d)^h per substep of h seconds. This d scales it by
// max(0, 1 - drag * 0.02) over each 0.02 s step, whatever the substep count.
btScalar DampingFor(float drag) {
  float perStep = std::max(0.0f, 1.0f - std::max(0.0f, drag) * kStepSeconds);
  return btScalar(1.0) - btPow(btScalar(perStep), btScalar(1.0 / kStepSeconds));
}

bool ChildShapesCollide(const btCollisionShape* a, const btCollisionShape* b) {
  auto* ta = static_cast<const ShapeTag*>(a->getUserPointer());
  auto* tb = static_cast<const ShapeTag*>(b->getUserPointer());
  if (!ta || !tb) return true;
  return PhysicsWorld::Get().LayersCollide(ta->layer, tb->layer);
}

// The pose of `t` in the frame of `root` (world units, root's rotation removed), from local
// values only, so it does not jitter as the root moves. False when `t` is not below `root`.
bool RelativePose(const Transform& t, const Transform& root, Pose& out) {
  Vector3 p(0);
  Quaternion q(1, 0, 0, 0);
  const Transform* cur = &t;
  while (cur != &root) {
    if (!cur) return false;
    p = cur->localPosition() + cur->localRotation() * (cur->localScale() * p);
    q = cur->localRotation() * q;
    cur = cur->parent();
  }
  out.position = root.lossyScale() * p;
  out.rotation = q;
  return true;
}

// Angular velocity (world, radians per second) that turns `from` into `to` in `seconds`.
btVector3 AngularVelocityBetween(const Quaternion& from, const Quaternion& to, float seconds) {
  Quaternion d = glm::normalize(to * glm::inverse(from));
  if (d.w < 0) d = -d;
  float s = std::sqrt(std::max(0.0f, 1.0f - d.w * d.w));
  if (s < 1e-7f) return btVector3(0, 0, 0);
  float angle = 2.0f * std::atan2(s, d.w);
  Vector3 axis = Vector3(d.x, d.y, d.z) / s;
  return ToBt(axis * (angle / seconds));
}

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

struct PairFilter final : btOverlapFilterCallback {
  explicit PairFilter(PhysicsWorld& w) : world(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    Actor* a = PhysicsWorld::ActorOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    Actor* b = PhysicsWorld::ActorOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) {  // objects of others (the benchmark's): Bullet's group test
      return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
             (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
    }
    return world.ActorsMayCollide(*a, *b);
  }
  PhysicsWorld& world;
};

// Collects every hit of a ray (nearest first after sorting).
struct AllHits final : btCollisionWorld::RayResultCallback {
  struct Hit {
    const btCollisionObject* object;
    btScalar fraction;
    btVector3 normal;
    int part, index;
  };
  AllHits(uint32_t mask, bool triggers) : layerMask(mask), queryTriggers(triggers) {
    m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
              btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    Actor* a = PhysicsWorld::ActorOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!a) return false;
    if (!queryTriggers && a->kind == Actor::Kind::Trigger) return false;
    return (a->layerBits & layerMask) != 0;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Hit h;
    h.object = r.m_collisionObject;
    h.fraction = r.m_hitFraction;
    h.normal = normalInWorldSpace
                   ? r.m_hitNormalLocal
                   : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
    h.index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    hits.push_back(h);
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;  // unchanged: keep collecting
  }
  uint32_t layerMask;
  bool queryTriggers;
  std::vector<Hit> hits;
};

// True when `point` (world) lies inside the collider's shape placed at `shapeWorld`.
bool ContainsPoint(const ColliderProxy& p, const btTransform& shapeWorld, const btVector3& point) {
  btVector3 local = shapeWorld.invXform(point);
  switch (p.desc.kind) {
    case ShapeDesc::Kind::Box: {
      btVector3 half = static_cast<const btBoxShape*>(p.shape.get())->getHalfExtentsWithMargin();
      return std::fabs(local.x()) <= half.x() && std::fabs(local.y()) <= half.y() &&
             std::fabs(local.z()) <= half.z();
    }
    case ShapeDesc::Kind::Sphere:
      return local.length() <= static_cast<const btSphereShape*>(p.shape.get())->getRadius();
    case ShapeDesc::Kind::Capsule: {
      auto* c = static_cast<const btCapsuleShape*>(p.shape.get());
      int axis = c->getUpAxis();
      btScalar half = c->getHalfHeight();
      btVector3 onAxis(0, 0, 0);
      onAxis[axis] = btClamped(local[axis], -half, half);
      return (local - onAxis).length() <= c->getRadius();
    }
    default:
      return false;  // hulls: judged by a hit at the origin; meshes: rays hit front faces only
  }
}

}  // namespace

struct PhysicsWorld::Bullet {
  explicit Bullet(PhysicsWorld& owner)
      : broadphase(btVector3(-kWorldHalfExtent, -kWorldHalfExtent, -kWorldHalfExtent),
                   btVector3(kWorldHalfExtent, kWorldHalfExtent, kWorldHalfExtent), kMaxProxies),
        filter(owner),
        world(&dispatcher, &broadphase, &solver, &config, owner) {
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
  bt32BitAxisSweep3 broadphase;
  btSequentialImpulseConstraintSolver solver;
  PairFilter filter;
  StepWorld world;
};

// ---------------------------------------------------------------------------------------------
// Set-up

PhysicsWorld& PhysicsWorld::Get() {
  // Never destroyed: components may be torn down after static destructors at exit.
  static PhysicsWorld* world = [] {
    auto* w = new PhysicsWorld();
    Engine::Get().AddSystem(w, kSystemOrder);
    return w;
  }();
  return *world;
}

PhysicsWorld::PhysicsWorld() {
  for (uint32_t& row : collideRows_) row = ~0u;
  gCompoundChildShapePairCallback = &ChildShapesCollide;
  gCompoundCompoundChildShapePairCallback = &ChildShapesCollide;
}

void PhysicsWorld::EnsureWorld() {
  if (bt_) return;
  bt_ = std::make_unique<Bullet>(*this);
  bt_->world.setGravity(ToBt(gravity_));
  nextActorId_ = 0;
}

void PhysicsWorld::MaybeDestroyWorld() {
  if (bt_ && actors_.empty() && proxies_.empty() && wheels_.empty()) DestroyWorld();
}

// An empty scene gets a fresh Bullet world next time: the broadphase, solver and pair caches
// start from scratch, so a run repeated in the same process gives bit-identical results.
void PhysicsWorld::DestroyWorld() {
  touching_.clear();
  touchedLastStep_.clear();
  bt_.reset();
  nextOrder_ = 0;
  nextActorId_ = 0;
}

btDiscreteDynamicsWorld* PhysicsWorld::btWorld() {
  EnsureWorld();
  return &bt_->world;
}

btRigidBody* PhysicsWorld::BodyOf(const RigidBody& rb) const {
  return rb.actor_ ? rb.actor_->body.get() : nullptr;
}

void PhysicsWorld::SetGravity(const Vector3& g) {
  gravity_ = g;
  if (bt_) bt_->world.setGravity(ToBt(g));
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  return (collideRows_[ClampLayer(a)] >> ClampLayer(b)) & 1u;
}

uint32_t PhysicsWorld::CollideMask(int layer) const { return collideRows_[ClampLayer(layer)]; }

int PhysicsWorld::LayerOf(const Collider& c) const {
  return c.proxy_ ? c.proxy_->layer : ClampLayer(c.gameObject().layer());
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
  if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) {
    Log::Error("IgnoreLayerCollision: layers must be 0 ... 31 (got " + std::to_string(a) + ", " +
               std::to_string(b) + ")");
    return;
  }
  if (LayersCollide(a, b) == collide) return;
  if (collide) {
    collideRows_[a] |= 1u << b;
    collideRows_[b] |= 1u << a;
  } else {
    collideRows_[a] &= ~(1u << b);
    collideRows_[b] &= ~(1u << a);
  }
  refilter_ = true;
  flushNeeded_ = true;
}

void PhysicsWorld::SetSubsteps(int n) { substeps_ = std::clamp(n, 1, 100); }

void PhysicsWorld::ResetSettings() {
  SetGravity(Vector3(0, -9.81f, 0));
  for (uint32_t& row : collideRows_) row = ~0u;
  refilter_ = true;
  flushNeeded_ = true;
  substeps_ = 4;
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsWorld::AddCollider(Collider& c) {
  EnsureWorld();
  if (c.isWheel()) {
    auto& wheel = static_cast<WheelCollider&>(c);
    WheelState* w = wheel.wheel_.get();
    if (std::find(wheels_.begin(), wheels_.end(), w) != wheels_.end()) return;
    w->order = ++nextOrder_;
    w->actor = nullptr;
    wheels_.push_back(w);
    flushNeeded_ = true;
    return;
  }
  if (c.proxy_) return;
  auto p = std::make_unique<ColliderProxy>();
  p->collider = &c;
  p->order = ++nextOrder_;
  c.proxy_ = p.get();
  proxies_.push_back(std::move(p));
  flushNeeded_ = true;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  if (c.isWheel()) {
    WheelState* w = static_cast<WheelCollider&>(c).wheel_.get();
    if (w->actor) {
      auto& list = w->actor->wheels;
      list.erase(std::remove(list.begin(), list.end(), w), list.end());
      w->actor = nullptr;
    }
    wheels_.erase(std::remove(wheels_.begin(), wheels_.end(), w), wheels_.end());
    w->grounded = false;
    MaybeDestroyWorld();
    return;
  }
  ColliderProxy* p = c.proxy_;
  if (!p) return;
  Detach(*p);
  c.proxy_ = nullptr;
  proxies_.erase(
      std::remove_if(proxies_.begin(), proxies_.end(),
                     [p](const std::unique_ptr<ColliderProxy>& q) { return q.get() == p; }),
      proxies_.end());
  MaybeDestroyWorld();
}

void PhysicsWorld::AddBody(RigidBody& rb) {
  EnsureWorld();
  if (rb.actor_) return;
  Actor* a = NewActor(Actor::Kind::Body);
  a->rb = &rb;
  a->compound = std::make_unique<btCompoundShape>(/*enableDynamicAabbTree=*/false, 2);
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, nullptr, a->compound.get(),
                                                btVector3(1, 1, 1));
  a->body = std::make_unique<btRigidBody>(info);
  a->body->setUserPointer(a);
  a->body->setSleepingThresholds(kSleepLinear, kSleepAngular);
  Transform& t = rb.transform();
  Pose pose{t.position(), t.rotation()};
  a->seenPose = pose;
  a->seenChange = t.changeCount();
  a->prev = a->cur = pose;
  a->body->setCenterOfMassTransform(BodyTransform(*a, pose));
  rb.actor_ = a;
  ApplyBodySettings(*a);
  rb.pending_.settingsDirty = false;
  UpdateMassProps(*a);
  AddToWorld(*a);
  ownersDirty_ = true;
  flushNeeded_ = true;
}

void PhysicsWorld::RemoveBody(RigidBody& rb) {
  Actor* a = rb.actor_;
  if (!a) return;
  DropJoints(*a);
  if (a->body->getBroadphaseHandle()) bt_->world.removeRigidBody(a->body.get());
  for (ColliderProxy* c : a->children) {
    c->actor = nullptr;
    c->owner = nullptr;
    c->childIndex = -1;
  }
  a->children.clear();
  std::vector<Actor*> followers = a->followers;
  for (Actor* f : followers) {
    ColliderProxy* p = f->solo;
    RemoveActor(f);
    p->actor = nullptr;
    p->owner = nullptr;
  }
  for (WheelState* w : a->wheels) {
    w->actor = nullptr;
    w->grounded = false;
  }
  RemoveActor(a);
  rb.actor_ = nullptr;
  ownersDirty_ = true;
  flushNeeded_ = true;
  MaybeDestroyWorld();
}

Actor* PhysicsWorld::NewActor(Actor::Kind kind) {
  auto a = std::make_unique<Actor>();
  a->kind = kind;
  a->id = ++nextActorId_;
  actors_.push_back(std::move(a));
  return actors_.back().get();
}

void PhysicsWorld::RemoveActor(Actor* a) {
  PurgePairs(a->id);
  if (a->body && a->body->getBroadphaseHandle()) bt_->world.removeRigidBody(a->body.get());
  if (a->follow) {
    auto& f = a->follow->followers;
    f.erase(std::remove(f.begin(), f.end(), a), f.end());
  }
  actors_.erase(std::remove_if(actors_.begin(), actors_.end(),
                               [a](const std::unique_ptr<Actor>& b) { return b.get() == a; }),
                actors_.end());
}

void PhysicsWorld::PurgePairs(uint64_t id) {
  for (auto* map : {&touching_, &touchedLastStep_}) {
    for (auto it = map->begin(); it != map->end();) {
      it = (it->first.a == id || it->first.b == id) ? map->erase(it) : std::next(it);
    }
  }
}

void PhysicsWorld::AddToWorld(Actor& a) {
  if (bt_->world.getNumCollisionObjects() >= int(kMaxProxies) - 1) {
    Log::Error("physics: more than " + std::to_string(kMaxProxies - 1) +
               " colliders and bodies; the rest are left out");
    return;
  }
  // Our overlap filter decides pairs; groups only matter to foreign objects.
  bt_->world.addRigidBody(a.body.get(), btBroadphaseProxy::DefaultFilter,
                          btBroadphaseProxy::AllFilter);
}

RigidBody* PhysicsWorld::FindOwner(const Component& c) const {
  for (const Transform* t = &c.transform(); t; t = t->parent()) {
    RigidBody* rb = t->gameObject().GetComponent<RigidBody>();
    if (rb && rb->actor_) return rb;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Shapes

bool PhysicsWorld::BuildShape(ColliderProxy& p) {
  Collider& c = *p.collider;
  ShapeDesc d;
  c.Describe(d);
  Transform& t = c.transform();
  Vector3 s = t.lossyScale();
  Vector3 as = glm::abs(s);
  p.desc = d;
  p.scale = s;
  p.trigger = c.isTrigger;
  p.friction = c.friction;
  p.bounciness = c.bounciness;
  p.layer = ClampLayer(c.gameObject().layer());
  p.shape.reset();
  p.meshArray.reset();
  p.meshVertices.clear();
  p.meshIndices.clear();
  p.hullPlanes.clear();
  p.offset = ToBt(d.center * s);
  p.localCentroid = d.center * s;
  const std::string where = "'" + c.gameObject().name() + "'";

  switch (d.kind) {
    case ShapeDesc::Kind::Box: {
      btVector3 half = ToBt(glm::max(glm::abs(d.size * s) * 0.5f, Vector3(1e-4f)));
      p.shape = std::make_unique<btBoxShape>(half);
      p.volume = 8 * half.x() * half.y() * half.z();
      break;
    }
    case ShapeDesc::Kind::Sphere: {
      float r = std::max(1e-4f, std::fabs(d.radius) * std::max({as.x, as.y, as.z}));
      p.shape = std::make_unique<btSphereShape>(r);
      p.volume = 4.0f / 3.0f * math::kPi * r * r * r;
      break;
    }
    case ShapeDesc::Kind::Capsule: {
      int axis = std::clamp(d.direction, 0, 2);
      float radialScale = std::max(as[(axis + 1) % 3], as[(axis + 2) % 3]);
      float r = std::max(1e-4f, std::fabs(d.radius) * radialScale);
      float cylinder = std::max(0.0f, std::fabs(d.height) * as[axis] - 2 * r);
      if (axis == 0) {
        p.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      } else if (axis == 1) {
        p.shape = std::make_unique<btCapsuleShape>(r, cylinder);
      } else {
        p.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      }
      p.volume = math::kPi * r * r * cylinder + 4.0f / 3.0f * math::kPi * r * r * r;
      break;
    }
    case ShapeDesc::Kind::ConvexHull:
    case ShapeDesc::Kind::TriangleMesh: {
      const auto& verts = *d.vertices;
      const auto& tris = *d.triangles;
      if (verts.size() < 3) {
        Log::Error("MeshCollider on " + where + ": needs at least 3 vertices (has " +
                   std::to_string(verts.size()) + ")");
        return false;
      }
      bool hull = d.kind == ShapeDesc::Kind::ConvexHull;
      if (!hull && p.owner) {
        Log::Warn("MeshCollider on " + where +
                  ": a moving body collides through its convex hull (set convex)");
        hull = true;
      }
      if (!hull) {
        if (tris.empty() || tris.size() % 3 != 0) {
          Log::Error("MeshCollider on " + where +
                     ": triangles must hold 3 indices per triangle (has " +
                     std::to_string(tris.size()) + ")");
          return false;
        }
        for (size_t i = 0; i < tris.size(); ++i) {
          if (tris[i] < 0 || size_t(tris[i]) >= verts.size()) {
            Log::Error("MeshCollider on " + where + ": triangles[" + std::to_string(i) +
                       "] = " + std::to_string(tris[i]) + " is not a vertex index (0 ... " +
                       std::to_string(verts.size() - 1) + ")");
            return false;
          }
        }
      }
      Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
      for (const Vector3& v : verts) {
        Vector3 sv = v * s;
        lo = glm::min(lo, sv);
        hi = glm::max(hi, sv);
      }
      Vector3 extent = glm::max(hi - lo, Vector3(1e-4f));
      p.volume = extent.x * extent.y * extent.z;
      p.localCentroid = (lo + hi) * 0.5f;
      p.offset = btVector3(0, 0, 0);
      if (hull) {
        auto h = std::make_unique<btConvexHullShape>();
        std::vector<btVector3> points;
        points.reserve(verts.size());
        for (const Vector3& v : verts) points.push_back(ToBt(v * s));
        for (const btVector3& v : points) h->addPoint(v, false);
        p.hullPlanes = HullPlanes(points);
        h->recalcLocalAabb();
        h->setMargin(kHullMargin);
        p.shape = std::move(h);
      } else {
        p.meshVertices.reserve(verts.size() * 3);
        for (const Vector3& v : verts) {
          Vector3 sv = v * s;
          p.meshVertices.push_back(sv.x);
          p.meshVertices.push_back(sv.y);
          p.meshVertices.push_back(sv.z);
        }
        p.meshIndices = tris;
        p.meshArray = std::make_unique<btTriangleIndexVertexArray>(
            int(p.meshIndices.size() / 3), p.meshIndices.data(), int(3 * sizeof(int)),
            int(verts.size()), p.meshVertices.data(), int(3 * sizeof(btScalar)));
        p.shape = std::make_unique<btBvhTriangleMeshShape>(p.meshArray.get(), true);
      }
      break;
    }
    case ShapeDesc::Kind::None:
      return false;
  }
  p.tag = ShapeTag{&c, p.layer, &p.hullPlanes};
  p.shape->setUserPointer(&p.tag);
  return true;
}

void PhysicsWorld::Attach(ColliderProxy& p) {
  Collider& c = *p.collider;
  p.owner = FindOwner(c);
  if (!BuildShape(p)) {
    p.broken = true;
    p.owner = nullptr;
    return;
  }
  Transform& t = c.transform();
  p.seenPose = Pose{t.position(), t.rotation()};
  p.seenChange = t.changeCount();

  if (!p.trigger && p.owner) {
    Actor* a = p.owner->actor_;
    RelativePose(t, p.owner->transform(), p.rel);
    auto& kids = a->children;
    auto at = std::find_if(kids.begin(), kids.end(),
                           [&](ColliderProxy* k) { return k->order > p.order; });
    kids.insert(at, &p);
    p.actor = a;
    RebuildCompound(*a);
    a->massDirty = true;
    if (a->dynamic()) a->body->activate(true);
    return;
  }

  Actor* a = NewActor(p.trigger ? Actor::Kind::Trigger : Actor::Kind::Static);
  a->solo = &p;
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, p.shape.get());
  a->body = std::make_unique<btRigidBody>(info);
  a->body->setUserPointer(a);
  a->body->setFriction(std::sqrt(std::max(0.0f, p.friction)));
  a->body->setRestitution(std::sqrt(std::clamp(p.bounciness, 0.0f, 1.0f)));
  a->layerBits = 1u << p.layer;
  a->collideMask = collideRows_[p.layer];
  if (p.trigger) {
    a->body->setCollisionFlags(a->body->getCollisionFlags() |
                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  if (p.trigger && p.owner) {
    a->follow = p.owner->actor_;
    a->follow->followers.push_back(a);
    RelativePose(t, p.owner->transform(), p.rel);
    SetKinematicFlags(*a, true);
    a->body->setCenterOfMassTransform(FollowTransform(*a));
    a->body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    a->body->setCenterOfMassTransform(BodyTransform(*a, p.seenPose));
  }
  AddToWorld(*a);
  p.actor = a;
}

void PhysicsWorld::Detach(ColliderProxy& p) {
  flushNeeded_ = true;  // to be attached again, unless it is being removed
  Actor* a = p.actor;
  p.actor = nullptr;
  p.owner = nullptr;
  if (!a) return;
  if (a->kind == Actor::Kind::Body) {
    auto& kids = a->children;
    kids.erase(std::remove(kids.begin(), kids.end(), &p), kids.end());
    p.childIndex = -1;
    RebuildCompound(*a);
    a->massDirty = true;
    if (a->dynamic()) a->body->activate(true);
  } else {
    RemoveActor(a);
  }
  p.shape.reset();
  p.meshArray.reset();
}

void PhysicsWorld::RebuildCompound(Actor& a) {
  btCompoundShape& cs = *a.compound;
  for (int i = cs.getNumChildShapes() - 1; i >= 0; --i) cs.removeChildShapeByIndex(i);
  uint32_t bits = 0, mask = 0;
  for (size_t i = 0; i < a.children.size(); ++i) {
    ColliderProxy& c = *a.children[i];
    c.childIndex = int(i);
    btTransform local(
        ToBt(c.rel.rotation),
        ToBt(c.rel.position) + quatRotate(ToBt(c.rel.rotation), c.offset) - ToBt(a.com));
    cs.addChildShape(local, c.shape.get());
    bits |= 1u << c.layer;
    mask |= collideRows_[c.layer];
  }
  cs.recalculateLocalAabb();
  if (!a.children.empty()) {
    a.body->setFriction(std::sqrt(std::max(0.0f, a.children[0]->friction)));
    a.body->setRestitution(std::sqrt(std::clamp(a.children[0]->bounciness, 0.0f, 1.0f)));
  }
  bool filterChanged = bits != a.layerBits || mask != a.collideMask;
  a.layerBits = bits;
  a.collideMask = mask;
  if (!a.body->getBroadphaseHandle()) return;
  if (filterChanged) {
    // Pairs are filtered when they form: re-adding makes the broadphase look again.
    bt_->world.removeRigidBody(a.body.get());
    AddToWorld(a);
  } else {
    bt_->world.updateSingleAabb(a.body.get());
    bt_->world.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
        a.body->getBroadphaseHandle(), &bt_->dispatcher);
  }
}

// Mass is spread over the colliders by volume. The inertia tensor is summed about their
// volume-weighted centre (parallel axes) and kept diagonal in the object's frame; it is not
// moved when the centre of mass is set, so that setting it stays cheap.
void PhysicsWorld::UpdateMassProps(Actor& a) {
  RigidBody& rb = *a.rb;
  float mass = std::max(1e-6f, rb.mass_);
  float totalVolume = 0;
  Vector3 centroid(0);
  for (ColliderProxy* c : a.children) {
    totalVolume += c->volume;
    centroid += c->volume * (c->rel.position + c->rel.rotation * c->localCentroid);
  }
  if (totalVolume > 0) centroid /= totalVolume;
  a.autoCom = centroid;

  btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (ColliderProxy* c : a.children) {
    float m = totalVolume > 0 ? mass * c->volume / totalVolume : 0;
    btVector3 li(0, 0, 0);
    c->shape->calculateLocalInertia(m, li);
    btMatrix3x3 r(ToBt(c->rel.rotation));
    btMatrix3x3 diag(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
    btMatrix3x3 ic = r * diag * r.transpose();
    btVector3 d = ToBt(c->rel.position + c->rel.rotation * c->localCentroid - centroid);
    btScalar d2 = d.length2();
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) ic[i][j] += m * ((i == j ? d2 : 0) - d[i] * d[j]);
    }
    sum = sum + ic;
  }
  Vector3 inertia = a.children.empty() ? Vector3(mass / 6.0f)  // a unit cube's
                                       : Vector3(sum[0][0], sum[1][1], sum[2][2]);
  inertia = glm::max(inertia, Vector3(mass * 1e-6f));
  a.inertia = inertia;
  a.appliedMass = rb.mass_;
  a.appliedConstraints = rb.constraints_;
  if (!a.kinematic) {
    a.body->setMassProps(mass, ToBt(inertia));
    // Frozen rotation axes are the body's own: no inverse inertia about them.
    btVector3 inv = a.body->getInvInertiaDiagLocal();
    if (HasFlag(rb.constraints_, RigidbodyConstraints::FreezeRotationX)) inv.setX(0);
    if (HasFlag(rb.constraints_, RigidbodyConstraints::FreezeRotationY)) inv.setY(0);
    if (HasFlag(rb.constraints_, RigidbodyConstraints::FreezeRotationZ)) inv.setZ(0);
    a.body->setInvInertiaDiagLocal(inv);
    a.body->updateInertiaTensor();
  }
  a.massDirty = false;
  ApplyCenterOfMass(a, rb.comSet_ ? rb.com_ : a.autoCom);
}

// Moves the centre of mass without moving the object: the COM frame shifts, the compound's
// children shift the other way, and the new centre gets the velocity that point already had.
void PhysicsWorld::ApplyCenterOfMass(Actor& a, const Vector3& com) {
  if (com == a.com) return;
  btTransform t = a.body->getCenterOfMassTransform();
  const btMatrix3x3& basis = t.getBasis();
  btVector3 oldCentre = t.getOrigin();
  btVector3 origin = oldCentre - basis * ToBt(a.com);
  btVector3 newCentre = origin + basis * ToBt(com);
  if (a.dynamic()) {
    a.body->setLinearVelocity(a.body->getLinearVelocity() +
                              a.body->getAngularVelocity().cross(newCentre - oldCentre));
  }
  t.setOrigin(newCentre);
  a.body->setCenterOfMassTransform(t);
  btVector3 shift = ToBt(com - a.com);
  a.com = com;
  btCompoundShape& cs = *a.compound;
  for (int i = 0; i < cs.getNumChildShapes(); ++i) {
    btTransform child = cs.getChildTransform(i);
    child.setOrigin(child.getOrigin() - shift);
    cs.updateChildTransform(i, child, false);
  }
  cs.recalculateLocalAabb();
  if (a.body->getBroadphaseHandle()) bt_->world.updateSingleAabb(a.body.get());
}

void PhysicsWorld::SetKinematicFlags(Actor& a, bool kinematic) {
  bool inWorld = a.body->getBroadphaseHandle() != nullptr;
  if (inWorld) bt_->world.removeRigidBody(a.body.get());
  a.kinematic = kinematic;
  if (kinematic) {
    a.body->setMassProps(0, btVector3(0, 0, 0));
    a.body->setLinearVelocity(btVector3(0, 0, 0));
    a.body->setAngularVelocity(btVector3(0, 0, 0));
  } else if (a.kind == Actor::Kind::Body) {
    UpdateMassProps(a);
  }
  // setMassProps(0) marks the body static; it is kinematic (or dynamic) instead.
  int flags = a.body->getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  a.body->setCollisionFlags(flags);
  a.body->forceActivationState(ACTIVE_TAG);
  if (inWorld) AddToWorld(a);
}

void PhysicsWorld::ApplyBodySettings(Actor& a) {
  RigidBody& rb = *a.rb;
  if (rb.isKinematic_ != a.kinematic) SetKinematicFlags(a, rb.isKinematic_);
  a.body->setDamping(DampingFor(rb.drag_), DampingFor(rb.angularDrag_));
  // No gyroscopic terms: they fight frozen axes and the game's numbers assume none.
  a.body->setFlags(rb.useGravity_ ? 0 : BT_DISABLE_WORLD_GRAVITY);
  a.body->setGravity(rb.useGravity_ ? ToBt(gravity_) : btVector3(0, 0, 0));
  btVector3 linear(HasFlag(rb.constraints_, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                   HasFlag(rb.constraints_, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                   HasFlag(rb.constraints_, RigidbodyConstraints::FreezePositionZ) ? 0 : 1);
  a.body->setLinearFactor(linear);
  if (rb.mass_ != a.appliedMass || rb.constraints_ != a.appliedConstraints) a.massDirty = true;
  if (a.dynamic()) a.body->activate(true);
}

void PhysicsWorld::AttachWheels() {
  for (WheelState* w : wheels_) {
    if (w->actor) continue;
    RigidBody* owner = FindOwner(*w->wheel);
    if (!owner) {
      if (!w->warnedNoBody) {
        Log::Warn("WheelCollider on '" + w->wheel->gameObject().name() +
                  "' has no RigidBody on itself or a parent: it does nothing");
        w->warnedNoBody = true;
      }
      continue;
    }
    w->warnedNoBody = false;
    Actor* a = owner->actor_;
    auto& list = a->wheels;
    list.insert(
        std::find_if(list.begin(), list.end(), [&](WheelState* o) { return o->order > w->order; }),
        w);
    w->actor = a;
    RelativePose(w->wheel->transform(), owner->transform(), w->local);
    w->scale = w->wheel->transform().lossyScale();
  }
}

void PhysicsWorld::Refresh(Actor& a) {
  if (flushNeeded_) Flush();
  if (a.kind != Actor::Kind::Body) return;
  if (a.rb->pending_.settingsDirty) {
    ApplyBodySettings(a);
    a.rb->pending_.settingsDirty = false;
  }
  if (a.massDirty) UpdateMassProps(a);
}

void PhysicsWorld::Flush() {
  if (!bt_) return;
  flushNeeded_ = false;
  if (refilter_) {
    refilter_ = false;
    for (auto& a : actors_) {
      if (a->kind == Actor::Kind::Body) {
        uint32_t mask = 0;
        for (ColliderProxy* c : a->children) mask |= collideRows_[c->layer];
        a->collideMask = mask;
      } else {
        a->collideMask = collideRows_[a->solo->layer];
      }
      if (a->body->getBroadphaseHandle()) {
        bt_->world.removeRigidBody(a->body.get());
        AddToWorld(*a);
      }
    }
  }
  if (ownersDirty_) {
    ownersDirty_ = false;
    for (auto& p : proxies_) {
      if (p->actor && FindOwner(*p->collider) != p->owner) Detach(*p);
    }
    for (WheelState* w : wheels_) {
      if (!w->actor) continue;
      RigidBody* owner = FindOwner(*w->wheel);
      if (owner && owner->actor_ == w->actor) continue;
      auto& list = w->actor->wheels;
      list.erase(std::remove(list.begin(), list.end(), w), list.end());
      w->actor = nullptr;
    }
  }
  for (size_t i = 0; i < proxies_.size(); ++i) {
    ColliderProxy& p = *proxies_[i];
    if (!p.actor && !p.broken) Attach(p);
  }
  AttachWheels();
  for (auto& a : actors_) {
    if (a->kind == Actor::Kind::Body && a->massDirty) UpdateMassProps(*a);
  }
}

// ---------------------------------------------------------------------------------------------
// Poses

Pose PhysicsWorld::ObjectPose(const Actor& a) const {
  const btTransform& t = a.body->getCenterOfMassTransform();
  Pose p;
  p.rotation = glm::normalize(FromBt(t.getRotation()));
  p.position = FromBt(t.getOrigin() - t.getBasis() * ToBt(a.com));
  return p;
}

btTransform PhysicsWorld::BodyTransform(const Actor& a, const Pose& pose) const {
  btQuaternion q = ToBt(pose.rotation);
  btVector3 local = a.kind == Actor::Kind::Body ? ToBt(a.com) : a.solo->offset;
  return btTransform(q, ToBt(pose.position) + quatRotate(q, local));
}

btTransform PhysicsWorld::FollowTransform(const Actor& trigger) const {
  const Actor& b = *trigger.follow;
  const ColliderProxy& p = *trigger.solo;
  btTransform local(
      ToBt(p.rel.rotation),
      ToBt(p.rel.position) + quatRotate(ToBt(p.rel.rotation), p.offset) - ToBt(b.com));
  return b.body->getCenterOfMassTransform() * local;
}

void PhysicsWorld::PlaceBody(Actor& a, const Pose& pose) {
  a.body->setCenterOfMassTransform(BodyTransform(a, pose));
  if (a.body->getBroadphaseHandle()) bt_->world.updateSingleAabb(a.body.get());
}

bool PhysicsWorld::UpdateRelPoses(Actor& a) {
  const Transform& root = a.rb->transform();
  bool moved = false;
  for (ColliderProxy* c : a.children) {
    Pose rel;
    if (!RelativePose(c->collider->transform(), root, rel) || FindOwner(*c->collider) != a.rb) {
      ownersDirty_ = true;
      continue;
    }
    if (rel == c->rel) continue;
    c->rel = rel;
    btTransform local(ToBt(rel.rotation),
                      ToBt(rel.position) + quatRotate(ToBt(rel.rotation), c->offset) - ToBt(a.com));
    a.compound->updateChildTransform(c->childIndex, local, false);
    moved = true;
  }
  for (Actor* f : a.followers) {
    Pose rel;
    if (RelativePose(f->solo->collider->transform(), root, rel)) {
      f->solo->rel = rel;
    } else {
      ownersDirty_ = true;
    }
  }
  for (WheelState* w : a.wheels) {
    if (!RelativePose(w->wheel->transform(), root, w->local)) ownersDirty_ = true;
    w->scale = w->wheel->transform().lossyScale();
  }
  if (moved) {
    a.compound->recalculateLocalAabb();
    if (!a.rb->comSet_) a.massDirty = true;
  }
  return moved;
}

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::ScanChanges() {
  for (size_t i = 0; i < proxies_.size(); ++i) {
    ColliderProxy& p = *proxies_[i];
    Collider& c = *p.collider;
    ShapeDesc d;
    c.Describe(d);
    bool changed = !(d == p.desc) || c.isTrigger != p.trigger ||
                   ClampLayer(c.gameObject().layer()) != p.layer || c.friction != p.friction ||
                   c.bounciness != p.bounciness;
    if (p.broken) {
      if (changed) p.broken = false;  // try again with the new values
      continue;
    }
    if (!p.actor) continue;
    // Colliders on bodies move with them all the time: check their scale every step.
    if (!changed && p.owner && c.transform().lossyScale() != p.scale) changed = true;
    if (changed) Detach(p);
  }
}

// A kinematic move over the coming step: the pose is swept from `from` to `to` in the substeps
// with the velocity that implies, so contacts on the way are resolved as pushes. A jump too far
// for one step (a teleport by game code) is a placement instead, with no velocity: sweeping it
// would fling whatever lies between. False for a placement.
bool PhysicsWorld::StartSweep(Actor& a, const Pose& from, const Pose& to) {
  constexpr float kMaxSweepDistance = 5;  // world units per step (250 m/s)
  constexpr float kMaxSweepDegrees = 90;  // per step (4500 degrees per second)
  btTransform t0 = BodyTransform(a, from), t1 = BodyTransform(a, to);
  // Moving: keep it awake so that its box follows and it wakes what it touches.
  a.body->forceActivationState(ACTIVE_TAG);
  a.body->setDeactivationTime(0);
  if ((t1.getOrigin() - t0.getOrigin()).length() > kMaxSweepDistance ||
      math::Angle(from.rotation, to.rotation) > kMaxSweepDegrees) {
    a.sweeping = false;
    PlaceBody(a, to);
    a.body->setLinearVelocity(btVector3(0, 0, 0));
    a.body->setAngularVelocity(btVector3(0, 0, 0));
    return false;
  }
  a.sweepFrom = from;
  a.sweepTo = to;
  a.sweeping = true;
  a.body->setLinearVelocity((t1.getOrigin() - t0.getOrigin()) / kStepSeconds);
  a.body->setAngularVelocity(AngularVelocityBetween(from.rotation, to.rotation, kStepSeconds));
  return true;
}

void PhysicsWorld::SyncStatics() {
  std::vector<ColliderProxy*> rebuild;
  for (auto& ap : actors_) {
    Actor& a = *ap;
    if (a.kind == Actor::Kind::Body || a.follow) continue;
    ColliderProxy& p = *a.solo;
    bool wasSweeping = a.sweeping;
    a.sweeping = false;
    Transform& t = p.collider->transform();
    if (t.changeCount() != p.seenChange) {
      Pose now{t.position(), t.rotation()};
      p.seenChange = t.changeCount();
      if (t.lossyScale() != p.scale) {
        rebuild.push_back(&p);
        continue;
      }
      if (FindOwner(*p.collider)) {  // moved under a body
        ownersDirty_ = true;
        continue;
      }
      if (!(now == p.seenPose)) {
        if (!a.kinematic) SetKinematicFlags(a, true);
        Pose from = p.seenPose;
        p.seenPose = now;
        StartSweep(a, from, now);
      }
    }
    if (wasSweeping && !a.sweeping) {
      a.body->setLinearVelocity(btVector3(0, 0, 0));
      a.body->setAngularVelocity(btVector3(0, 0, 0));
    }
  }
  for (ColliderProxy* p : rebuild) {
    Detach(*p);
    Attach(*p);
  }
}

void PhysicsWorld::SyncBodies() {
  for (size_t i = 0; i < actors_.size(); ++i) {
    Actor& a = *actors_[i];
    if (a.kind != Actor::Kind::Body) continue;
    RigidBody& rb = *a.rb;
    auto& pd = rb.pending_;
    if (pd.settingsDirty) {
      ApplyBodySettings(a);
      pd.settingsDirty = false;
    }
    // A dynamic body's pose is physics's to write, also after it followed its transform as a
    // kinematic one (a rag doll switched on).
    if (!a.kinematic) a.writeBack = true;
    UpdateRelPoses(a);
    if (a.massDirty) UpdateMassProps(a);
    ApplyCenterOfMass(a, rb.comSet_ ? rb.com_ : a.autoCom);
    if (!a.wheels.empty()) UpdateSprungMasses(a);
    a.prev = a.cur;

    bool wasSweeping = a.sweeping;
    a.sweeping = false;
    auto startSweep = [&](const Pose& target, bool writeBack) {
      a.writeBack = writeBack;
      if (!StartSweep(a, ObjectPose(a), target)) a.prev = a.cur = target;
    };

    // A transform written by game code (or carried by a moving parent).
    Transform& t = rb.transform();
    if (t.changeCount() != a.seenChange) {
      Pose now{t.position(), t.rotation()};
      a.seenChange = t.changeCount();
      if (!(now == a.seenPose)) {
        a.seenPose = now;
        if (a.kinematic) {
          startSweep(now, false);
        } else {
          PlaceBody(a, now);
          a.prev = a.cur = now;
          a.body->activate(true);
        }
      }
    }
    // Moves and teleports asked through the body.
    if (pd.teleport || pd.move) {
      Pose target = ObjectPose(a);
      if (pd.hasPosition) target.position = pd.position;
      if (pd.hasRotation) target.rotation = glm::normalize(pd.rotation);
      if (a.kinematic && !pd.teleport) {
        startSweep(target, true);
      } else {
        PlaceBody(a, target);
        if (pd.teleport) a.prev = target;
        a.cur = target;
        a.writeBack = true;
        if (a.dynamic()) a.body->activate(true);
      }
      pd.teleport = pd.move = pd.hasPosition = pd.hasRotation = false;
    }
    if (wasSweeping && !a.sweeping && a.kinematic) {
      a.body->setLinearVelocity(btVector3(0, 0, 0));
      a.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    if (a.dynamic()) {
      if (pd.setVelocity) a.body->setLinearVelocity(ToBt(pd.velocity) * a.body->getLinearFactor());
      if (pd.setAngularVelocity) a.body->setAngularVelocity(ToBt(pd.angularVelocity));
      if (pd.sleep) {
        a.body->setLinearVelocity(btVector3(0, 0, 0));
        a.body->setAngularVelocity(btVector3(0, 0, 0));
        a.body->forceActivationState(ISLAND_SLEEPING);
      } else if (pd.wake || pd.setVelocity || pd.setAngularVelocity) {
        a.body->activate(true);
      }
    }
    pd.setVelocity = pd.setAngularVelocity = pd.sleep = pd.wake = false;
  }
}

void PhysicsWorld::PrepareSubstep(int index, int count, btScalar h) {
  (void)h;
  float f = float(index) / float(count);
  for (auto& ap : actors_) {
    Actor& a = *ap;
    if (a.sweeping) {
      Pose p{glm::mix(a.sweepFrom.position, a.sweepTo.position, f),
             glm::slerp(a.sweepFrom.rotation, a.sweepTo.rotation, f)};
      btTransform t = BodyTransform(a, p);
      a.body->setWorldTransform(t);
      a.body->setInterpolationWorldTransform(t);
    } else if (a.follow) {
      btTransform t = FollowTransform(a);
      a.body->setWorldTransform(t);
      a.body->setInterpolationWorldTransform(t);
    }
    if (!a.dynamic()) continue;
    RigidBody& rb = *a.rb;
    auto& pd = rb.pending_;
    btRigidBody& b = *a.body;
    if (!b.isActive()) continue;
    // Continuous forces act in every substep: Bullet clears them after each.
    btVector3 force = ToBt(pd.force + pd.acceleration * rb.mass_);
    btVector3 torque = ToBt(pd.torque);
    if (pd.angularAcceleration != Vector3(0)) {
      const btMatrix3x3& r = b.getWorldTransform().getBasis();
      btMatrix3x3 inertia = r.scaled(ToBt(a.inertia)) * r.transpose();
      torque += inertia * ToBt(pd.angularAcceleration);
    }
    if (!force.isZero()) b.applyCentralForce(force);
    if (!torque.isZero()) b.applyTorque(torque);
    if (index == 0) {
      if (pd.linearImpulse != Vector3(0)) b.applyCentralImpulse(ToBt(pd.linearImpulse));
      if (pd.deltaV != Vector3(0)) {
        b.setLinearVelocity(b.getLinearVelocity() + ToBt(pd.deltaV) * b.getLinearFactor());
      }
      if (pd.angularImpulse != Vector3(0)) b.applyTorqueImpulse(ToBt(pd.angularImpulse));
      if (pd.deltaW != Vector3(0)) b.setAngularVelocity(b.getAngularVelocity() + ToBt(pd.deltaW));
    }
    // Rotation locks are about the body's own axes, which turn as it turns: take out what
    // the turn moved onto a locked axis.
    int c = int(rb.constraints_);
    if (c & int(RigidbodyConstraints::FreezeRotation)) {
      btVector3 w = b.getAngularVelocity();
      const btMatrix3x3& basis = b.getWorldTransform().getBasis();
      for (int axis = 0; axis < 3; ++axis) {
        if (c & (int(RigidbodyConstraints::FreezeRotationX) << axis)) {
          btVector3 ax = basis.getColumn(axis);
          w -= ax * ax.dot(w);
        }
      }
      b.setAngularVelocity(w);
    }
    btScalar maxW = std::max(0.0f, rb.maxAngularVelocity_);
    btScalar w2 = b.getAngularVelocity().length2();
    if (w2 > maxW * maxW) b.setAngularVelocity(b.getAngularVelocity() * (maxW / btSqrt(w2)));
  }
}

void PhysicsWorld::PhysicsStep(float stepSeconds) {
  if (!bt_) return;
  // 1. Flush: structure first, then what changed since (which may detach), then attach again.
  Flush();
  ScanChanges();
  Flush();
  // 2. Sync.
  SyncStatics();
  Flush();  // statics rebuilt or moved under bodies
  SyncBodies();
  SyncJoints();
  // 3. Simulate.
  const int n = substeps_;
  const btScalar h = stepSeconds / btScalar(n);
  stepping_ = true;
  for (int i = 0; i < n; ++i) {
    substepIndex_ = i;
    PrepareSubstep(i, n, h);
    bt_->world.Substep(h);
  }
  stepping_ = false;
  FinishStep();
  // 4. Deliver.
  DeliverContacts();
}

void PhysicsWorld::FinishStep() {
  for (auto& ap : actors_) {
    Actor& a = *ap;
    const bool inWorld = a.body->getBroadphaseHandle() != nullptr;
    if (a.sweeping) {
      btTransform t = BodyTransform(a, a.sweepTo);
      a.body->setWorldTransform(t);
      a.body->setInterpolationWorldTransform(t);
      if (inWorld) bt_->world.updateSingleAabb(a.body.get());
    } else if (a.follow) {
      btTransform t = FollowTransform(a);
      a.body->setWorldTransform(t);
      if (inWorld) bt_->world.updateSingleAabb(a.body.get());
    }
    if (a.kind != Actor::Kind::Body) continue;
    a.cur = a.sweeping ? a.sweepTo : ObjectPose(a);
    auto& pd = a.rb->pending_;
    pd.force = pd.torque = pd.acceleration = pd.angularAcceleration = Vector3(0);
    pd.linearImpulse = pd.angularImpulse = pd.deltaV = pd.deltaW = Vector3(0);
  }
}

void PhysicsWorld::OnPostSolve(btScalar h) {
  for (size_t i = 0; i < actors_.size(); ++i) {
    Actor& a = *actors_[i];
    if (a.kind == Actor::Kind::Body && !a.wheels.empty()) StepWheels(*this, bt_->world, a, h);
  }
}

// ---------------------------------------------------------------------------------------------
// Contacts

bool PhysicsWorld::ActorsMayCollide(const Actor& a, const Actor& b) const {
  if (a.eventOwner() == b.eventOwner()) return false;  // a body never meets itself
  if (!(a.layerBits & b.collideMask)) return false;
  if (a.kind == Actor::Kind::Trigger || b.kind == Actor::Kind::Trigger) {
    return a.hasBody() || b.hasBody();
  }
  return a.dynamic() || b.dynamic();
}

Collider* PhysicsWorld::ColliderOf(const Actor& a, int index) const {
  if (a.kind != Actor::Kind::Body) return a.solo->collider;
  if (a.children.empty()) return nullptr;
  if (index >= 0 && size_t(index) < a.children.size()) return a.children[size_t(index)]->collider;
  return a.children[0]->collider;
}

void PhysicsWorld::OnPreSolve() {
  // Bullet integrates gravity and forces in the solver: velocities here are the substep's start.
  for (auto& a : actors_) {
    if (a->wheels.empty()) continue;
    a->startLinear = a->body->getLinearVelocity();
    a->startAngular = a->body->getAngularVelocity();
  }
  btDispatcher& d = bt_->dispatcher;
  const int count = d.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    Actor* a = ActorOf(m->getBody0());
    Actor* b = ActorOf(m->getBody1());
    if (!a || !b) continue;
    const bool trigger = a->kind == Actor::Kind::Trigger || b->kind == Actor::Kind::Trigger;
    if (trigger) {
      // Triggers count real overlap, not the contact margin.
      int overlapping = -1;
      for (int k = 0; k < points && overlapping < 0; ++k) {
        if (m->getContactPoint(k).getDistance() < 0) overlapping = k;
      }
      if (overlapping < 0) continue;
      const btManifoldPoint& pt = m->getContactPoint(overlapping);
      bool aIsTrigger =
          a->kind == Actor::Kind::Trigger && (b->kind != Actor::Kind::Trigger || a->id < b->id);
      Actor* t = aIsTrigger ? a : b;
      Actor* o = aIsTrigger ? b : a;
      const Actor* owner = o->eventOwner();
      PairKey key{1, t->id, owner->id};
      auto [it, inserted] = touching_.try_emplace(key);
      if (!inserted) continue;
      PairInfo& info = it->second;
      info.colliderA = Ref<Collider>(t->solo->collider);
      info.colliderB = Ref<Collider>(ColliderOf(*o, aIsTrigger ? pt.m_index1 : pt.m_index0));
      info.bodyA = Ref<RigidBody>(t->follow ? t->follow->rb : nullptr);
      info.bodyB = Ref<RigidBody>(owner->kind == Actor::Kind::Body ? owner->rb : nullptr);
      info.substep = substepIndex_;
      continue;
    }
    // Solid contact: sides ordered by actor id.
    bool swap = a->id > b->id;
    Actor* sa = swap ? b : a;
    Actor* sb = swap ? a : b;
    PairKey key{0, sa->id, sb->id};
    auto [it, inserted] = touching_.try_emplace(key);
    PairInfo& info = it->second;
    if (!inserted && info.substep != substepIndex_) continue;  // keep the first impact's points
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      int indexA = swap ? pt.m_index1 : pt.m_index0;
      int indexB = swap ? pt.m_index0 : pt.m_index1;
      // Bullet's normal points from body1 towards body0.
      btVector3 towardsA = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
      btVector3 where = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5);
      ContactPoint cp;
      cp.point = FromBt(where);
      cp.normal = FromBt(towardsA);
      cp.separation = pt.getDistance();
      cp.thisCollider = ColliderOf(*sa, indexA);
      cp.otherCollider = ColliderOf(*sb, indexB);
      if (info.contacts.empty()) {
        info.colliderA = Ref<Collider>(cp.thisCollider);
        info.colliderB = Ref<Collider>(cp.otherCollider);
        info.bodyA = Ref<RigidBody>(sa->kind == Actor::Kind::Body ? sa->rb : nullptr);
        info.bodyB = Ref<RigidBody>(sb->kind == Actor::Kind::Body ? sb->rb : nullptr);
        info.normal = cp.normal;
        btVector3 va =
            sa->body->getVelocityInLocalPoint(where - sa->body->getCenterOfMassPosition());
        btVector3 vb =
            sb->body->getVelocityInLocalPoint(where - sb->body->getCenterOfMassPosition());
        info.relativeVelocity = FromBt(vb - va);
        info.substep = substepIndex_;
      }
      info.contacts.push_back(cp);
    }
  }
}

namespace {

// Calls `call` on each started, enabled component of an active object, in order (a callback
// may add components: those have not started and wait).
template <class F>
void SendTo(GameObject* o, F&& call) {
  if (!o || !o->activeInHierarchy()) return;
  for (size_t i = 0; i < o->components().size(); ++i) {
    Component* c = o->components()[i].get();
    if (c->state().runnable && !c->state().destroyed) call(*c);
  }
}

// The collider's own object, then its body's object when that is another one.
template <class F>
void SendToSide(Collider* self, RigidBody* body, F&& call) {
  GameObject* own = &self->gameObject();
  SendTo(own, call);
  if (body && &body->gameObject() != own) SendTo(&body->gameObject(), call);
}

}  // namespace

void PhysicsWorld::DeliverContacts() {
  struct Event {
    bool enter;
    bool trigger;
    PairInfo info;
  };
  std::vector<Event> events;
  for (auto& [key, info] : touchedLastStep_) {
    if (!touching_.count(key)) events.push_back(Event{false, key.kind == 1, std::move(info)});
  }
  for (auto& [key, info] : touching_) {
    if (!touchedLastStep_.count(key)) events.push_back(Event{true, key.kind == 1, info});
  }
  touchedLastStep_.swap(touching_);
  touching_.clear();
  for (auto& [key, info] : touchedLastStep_) info.substep = -1;

  for (Event& e : events) {
    Collider* a = e.info.colliderA.get();
    Collider* b = e.info.colliderB.get();
    if (!a || !b) continue;
    if (e.trigger) {
      SendToSide(a, e.info.bodyA.get(),
                 [&](Component& c) { e.enter ? c.OnTriggerEnter(*b) : c.OnTriggerExit(*b); });
      if (!e.info.colliderA.get() || !e.info.colliderB.get()) continue;
      SendToSide(b, e.info.bodyB.get(),
                 [&](Component& c) { e.enter ? c.OnTriggerEnter(*a) : c.OnTriggerExit(*a); });
      continue;
    }
    Collision forA;
    forA.collider = b;
    forA.rigidbody = e.info.bodyB.get();
    forA.gameObject = &b->gameObject();
    forA.transform = &b->transform();
    forA.normal = e.info.normal;
    forA.relativeVelocity = e.info.relativeVelocity;
    forA.contacts = e.info.contacts;
    Collision forB;
    forB.collider = a;
    forB.rigidbody = e.info.bodyA.get();
    forB.gameObject = &a->gameObject();
    forB.transform = &a->transform();
    forB.normal = -e.info.normal;
    forB.relativeVelocity = -e.info.relativeVelocity;
    forB.contacts = e.info.contacts;
    for (ContactPoint& cp : forB.contacts) {
      cp.normal = -cp.normal;
      std::swap(cp.thisCollider, cp.otherCollider);
    }
    SendToSide(a, e.info.bodyA.get(),
               [&](Component& c) { e.enter ? c.OnCollisionEnter(forA) : c.OnCollisionExit(forA); });
    if (!e.info.colliderA.get() || !e.info.colliderB.get()) continue;
    SendToSide(b, e.info.bodyB.get(),
               [&](Component& c) { e.enter ? c.OnCollisionEnter(forB) : c.OnCollisionExit(forB); });
  }
}

// ---------------------------------------------------------------------------------------------
// Interpolated poses

void PhysicsWorld::AfterPhysicsSteps() {
  if (!bt_) return;
  const float alpha = Time::interpolationAlpha();
  // Which bodies frame code placed is decided before any write: a body's write moves the
  // bodies nested below it (a rag doll's bones), and that must not read as a placement.
  std::vector<Actor*> owned;
  for (auto& ap : actors_) {
    Actor& a = *ap;
    if (a.kind != Actor::Kind::Body || !a.writeBack) continue;
    Transform& t = a.rb->transform();
    if (t.changeCount() != a.seenChange) {
      // Frame code placed the object since physics last wrote it, and no step has taken the
      // write yet (frames without a step): the placement stands until the next step teleports
      // the body there. Writing the interpolated pose over it would lose it.
      if (!(Pose{t.position(), t.rotation()} == a.seenPose)) continue;
      a.seenChange = t.changeCount();  // written back unchanged: nothing to carry
    }
    owned.push_back(&a);
  }
  bool anyWritten = false;
  for (Actor* ap : owned) {
    Actor& a = *ap;
    Pose p = a.cur;
    if (a.rb->interpolate_ && !(a.prev == a.cur)) {
      p.position = glm::mix(a.prev.position, a.cur.position, alpha);
      p.rotation = math::Lerp(a.prev.rotation, a.cur.rotation, alpha);
    }
    Transform& t = a.rb->transform();
    Pose now{t.position(), t.rotation()};
    if (now == p) continue;
    t.SetPositionAndRotation(p.position, p.rotation);
    anyWritten = true;
  }
  // Read back after all writes: a parent's write moves its children, and reading cleans the
  // world matrix so that the next write by game code is counted.
  // A write may move other bodies nested below: every owned one is read back.
  if (!anyWritten) owned.clear();
  for (Actor* a : owned) {
    Transform& t = a->rb->transform();
    a->seenPose = Pose{t.position(), t.rotation()};
    a->seenChange = t.changeCount();
  }
  if (DebugDraw::Enabled()) DrawDebug();
}

// The debug view: shapes where physics has them (not where they are drawn), coloured by kind,
// and each wheel's suspension ray, contact and resting circle.
void PhysicsWorld::DrawDebug() const {
  const Color kStatic(0.6f, 0.6f, 0.6f), kDynamic(0.2f, 0.9f, 0.3f), kSleeping(0.1f, 0.4f, 0.15f),
      kKinematic(0.3f, 0.5f, 1.0f), kTrigger(1.0f, 0.85f, 0.1f), kWheel(1.0f, 0.3f, 0.2f);
  auto draw = [](const ColliderProxy& p, const btTransform& t, const Color& color) {
    Vector3 centre = FromBt(t.getOrigin());
    Quaternion rotation = FromBt(t.getRotation());
    switch (p.desc.kind) {
      case ShapeDesc::Kind::Box:
        DebugDraw::WireBox(
            centre,
            2.0f *
                FromBt(static_cast<const btBoxShape*>(p.shape.get())->getHalfExtentsWithMargin()),
            rotation, color);
        break;
      case ShapeDesc::Kind::Sphere:
        DebugDraw::WireSphere(centre, static_cast<const btSphereShape*>(p.shape.get())->getRadius(),
                              color);
        break;
      case ShapeDesc::Kind::Capsule: {
        auto* c = static_cast<const btCapsuleShape*>(p.shape.get());
        btVector3 axis(0, 0, 0);
        axis[c->getUpAxis()] = c->getHalfHeight();
        Vector3 a = FromBt(t * axis), b = FromBt(t * -axis);
        DebugDraw::WireSphere(a, c->getRadius(), color);
        DebugDraw::WireSphere(b, c->getRadius(), color);
        DebugDraw::Line(a, b, color);
        break;
      }
      default: {  // meshes and hulls: their bounds
        btVector3 lo, hi;
        p.shape->getAabb(btTransform::getIdentity(), lo, hi);
        DebugDraw::WireBox(FromBt(t * ((lo + hi) * 0.5f)), FromBt(hi - lo), rotation, color);
        break;
      }
    }
  };
  for (const auto& ap : actors_) {
    const Actor& a = *ap;
    const btTransform& t = a.body->getWorldTransform();
    if (a.kind != Actor::Kind::Body) {
      draw(*a.solo, t, a.kind == Actor::Kind::Trigger ? kTrigger : kStatic);
      continue;
    }
    Color color = a.kinematic ? kKinematic : (a.body->isActive() ? kDynamic : kSleeping);
    for (const ColliderProxy* c : a.children) {
      draw(*c, t * a.compound->getChildTransform(c->childIndex), color);
    }
    for (const WheelState* w : a.wheels) {
      Vector3 centre;
      Quaternion rotation;
      w->wheel->GetWorldPose(centre, rotation);
      DebugDraw::WireSphere(centre, w->wheel->radius, kWheel);
      if (w->grounded) DebugDraw::Line(FromBt(w->top), w->hit.point, kWheel);
    }
  }
  DrawJoints();
}

// ---------------------------------------------------------------------------------------------
// Ray casts

std::vector<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction,
                                              float maxDistance, uint32_t layerMask,
                                              bool queryTriggers, bool closestOnly) {
  std::vector<RaycastHit> out;
  if (!bt_ || stepping_) return out;
  float len2 = glm::dot(direction, direction);
  if (!(len2 > 0) || !(maxDistance > 0) || !std::isfinite(len2)) return out;
  Flush();
  Vector3 dir = direction / std::sqrt(len2);
  float length = std::min(maxDistance, kMaxRayLength);
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  AllHits cb(layerMask, queryTriggers);
  RayTest(bt_->world, from, to, cb);
  std::stable_sort(
      cb.hits.begin(), cb.hits.end(),
      [](const AllHits::Hit& x, const AllHits::Hit& y) { return x.fraction < y.fraction; });
  std::vector<const Collider*> inside;
  for (const AllHits::Hit& h : cb.hits) {
    Actor* a = ActorOf(h.object);
    if (!a) continue;
    int child = (a->kind == Actor::Kind::Body && h.part == -1) ? h.index : 0;
    Collider* c = ColliderOf(*a, child);
    if (!c || !c->proxy_) continue;
    const ColliderProxy& p = *c->proxy_;
    if (!(layerMask & (1u << p.layer))) continue;
    if (p.trigger && !queryTriggers) continue;
    if (std::find(inside.begin(), inside.end(), c) != inside.end()) continue;
    btTransform shapeWorld =
        a->kind == Actor::Kind::Body
            ? a->body->getWorldTransform() * a->compound->getChildTransform(p.childIndex)
            : a->body->getWorldTransform();
    bool startsInside = ContainsPoint(p, shapeWorld, from) ||
                        (p.desc.kind == ShapeDesc::Kind::ConvexHull && h.fraction * length < 1e-5f);
    if (startsInside) {
      inside.push_back(c);
      continue;
    }
    RaycastHit hit;
    hit.distance = float(h.fraction) * length;
    hit.point = origin + dir * hit.distance;
    btVector3 n = h.normal;
    hit.normal = n.length2() > 0 ? FromBt(n.normalized()) : -dir;
    hit.collider = c;
    out.push_back(hit);
    if (closestOnly) break;
  }
  return out;
}

}  // namespace mb::detail

// The physics world's set-up, settings, and the registration of colliders and bodies.
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <string>

#include "platform/core/log.h"
#include "platform/physics/physics_world_internal.h"
#include "platform/scene/game_object.h"

namespace mb::detail {

namespace {

// Bodies sleep after 2 s below these (about Unity's 0.005 mass-normalised energy).
constexpr btScalar kSleepLinear = 0.1f;   // world units per second
constexpr btScalar kSleepAngular = 0.1f;  // radians per second

// Bullet asks this for each pair of child shapes once a compound is involved. One body can carry
// colliders on several layers, so the test has to be made per child, not just per body. A shape
// without a tag was not built by this code and collides with everything.
bool ChildShapesCollide(const btCollisionShape* a, const btCollisionShape* b) {
  auto* ta = static_cast<const ShapeTag*>(a->getUserPointer());
  auto* tb = static_cast<const ShapeTag*>(b->getUserPointer());
  if (!ta || !tb) return true;
  return PhysicsWorld::Get().LayersCollide(ta->layer, tb->layer);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

PhysicsWorld& PhysicsWorld::Get() {
  // Never destroyed: components may be torn down after static destructors at exit.
  static PhysicsWorld* world = new PhysicsWorld();
  return *world;
}

PhysicsWorld::PhysicsWorld() {
  for (uint32_t& row : collideRows_) row = ~0u;
  // These hooks are global variables in Bullet, not members of a world, so setting them once also
  // covers each Bullet world built later. A compound against a simple shape and a compound against
  // a compound each have their own hook.
  gCompoundChildShapePairCallback = &ChildShapesCollide;
  gCompoundCompoundChildShapePairCallback = &ChildShapesCollide;
}

// Gravity set before a Bullet world exists is kept in gravity_ and handed over here.
void PhysicsWorld::EnsureWorld() {
  if (bt_) return;
  bt_ = std::make_unique<Bullet>(*this);
  bt_->world.setGravity(ToBt(gravity_));
  nextActorId_ = 0;
}

void PhysicsWorld::MaybeDestroyWorld() {
  if (bt_ && liveActors_ == 0 && liveProxies_ == 0 && wheels_.empty()) DestroyWorld();
}

// An empty scene gets a fresh Bullet world next time: the broadphase, solver and pair caches
// start from scratch, so a run repeated in the same process gives bit-identical results.
void PhysicsWorld::DestroyWorld() {
  // Everything leaves at once: the pairs' algorithms are freed, and the proxies go with the
  // broadphase instead of one by one (see SettleRemovals).
  btOverlappingPairCache* cache = bt_->broadphase->getOverlappingPairCache();
  btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) cache->cleanOverlappingPair(pairs[i], &bt_->dispatcher);
  btCollisionObjectArray& objects = bt_->world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) objects[i]->setBroadphaseHandle(nullptr);
  touching_.clear();
  touchedLastStep_.clear();
  bt_.reset();
  leavingBodies_.clear();
  retiredActors_.clear();
  retiredProxies_.clear();
  retiredShapes_.clear();
  retiredMeshes_.clear();
  proxies_.clear();
  actors_.clear();
  nextOrder_ = 0;
  nextActorId_ = 0;
}

btDiscreteDynamicsWorld* PhysicsWorld::btWorld() {
  EnsureWorld();
  SettleRemovals();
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
  // Row a holds one bit per layer: for layers 3 and 5, row 3 is shifted right by 5 and its lowest
  // bit is the answer.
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
    // Both rows are written to keep the matrix symmetric, since LayersCollide reads only the first
    // layer's row. For layers 3 and 5 that is bit 5 of row 3 and bit 3 of row 5.
    collideRows_[a] |= 1u << b;
    collideRows_[b] |= 1u << a;
  } else {
    collideRows_[a] &= ~(1u << b);
    collideRows_[b] &= ~(1u << a);
  }
  refilter_ = true;
  flushNeeded_ = true;
}

namespace {
// The lower id goes first, so both argument orders give one key: ids 9 and 4 become (4, 9). The
// spelled-out return type copies the numbers out of the references that minmax returns.
std::pair<uint64_t, uint64_t> BodyPair(const RigidBody& a, const RigidBody& b) {
  return std::minmax(a.instanceId(), b.instanceId());
}
}  // namespace

bool PhysicsWorld::BodiesIgnored(const RigidBody& a, const RigidBody& b) const {
  return !ignoredBodies_.empty() && ignoredBodies_.count(BodyPair(a, b)) != 0;
}

// A trigger riding on a body is judged as that body. A static collider has no RigidBody, so it is
// never part of an ignored pair.
bool PhysicsWorld::BodiesIgnored(const Actor& a, const Actor& b) const {
  if (ignoredBodies_.empty()) return false;
  const RigidBody* ra = a.eventOwner()->rb;
  const RigidBody* rb = b.eventOwner()->rb;
  return ra && rb && BodiesIgnored(*ra, *rb);
}

void PhysicsWorld::SetBodiesIgnored(const RigidBody& a, const RigidBody& b, bool ignore) {
  if (&a == &b) return;  // a body never meets itself anyway
  const auto key = BodyPair(a, b);
  if (ignore ? !ignoredBodies_.insert(key).second : ignoredBodies_.erase(key) == 0) return;
  if (!bt_ || !a.actor_ || !b.actor_) return;  // a body added later is filtered from the start
  SettleRemovals();
  // The broadphase keeps the pairs it found: an ignored pair leaves now (the filter keeps it
  // out), an allowed one joins now if the two already overlap (the sweep only adds a pair
  // when its boxes begin to overlap). Only these two bodies and their triggers are touched, so
  // the rest of the world keeps its pair order.
  btOverlappingPairCache* cache = bt_->broadphase->getOverlappingPairCache();
  auto sides = [](Actor* body) {
    std::vector<Actor*> all{body};
    all.insert(all.end(), body->followers.begin(), body->followers.end());
    return all;
  };
  for (Actor* x : sides(a.actor_)) {
    for (Actor* y : sides(b.actor_)) {
      btBroadphaseProxy* px = x->body->getBroadphaseHandle();
      btBroadphaseProxy* py = y->body->getBroadphaseHandle();
      if (!px || !py) continue;
      if (ignore) {
        cache->removeOverlappingPair(px, py, &bt_->dispatcher);
      } else if (TestAabbAgainstAabb2(px->m_aabbMin, px->m_aabbMax, py->m_aabbMin, py->m_aabbMax) &&
                 !cache->findPair(px, py)) {
        cache->addOverlappingPair(px, py);
      }
    }
  }
}

void PhysicsWorld::ForgetBody(const RigidBody& rb) {
  const uint64_t id = rb.instanceId();
  // The id may be on either side of a key, so the whole set is searched.
  for (auto it = ignoredBodies_.begin(); it != ignoredBodies_.end();) {
    it = (it->first == id || it->second == id) ? ignoredBodies_.erase(it) : std::next(it);
  }
}

void PhysicsWorld::SetSubsteps(int n) { substeps_ = std::clamp(n, 1, 100); }

// Goes through SetGravity so that a running Bullet world gets the value too. Pairs set by
// IgnoreCollision are kept.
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
  p->slot = proxies_.size();
  c.proxy_ = p.get();
  proxies_.push_back(std::move(p));
  ++liveProxies_;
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
  retiredProxies_.push_back(std::move(proxies_[p->slot]));  // its slot stays null till settled
  --liveProxies_;
  MaybeDestroyWorld();
}

void PhysicsWorld::AddBody(RigidBody& rb) {
  EnsureWorld();
  if (rb.actor_) return;
  Actor* a = NewActor(Actor::Kind::Body);
  a->rb = &rb;
  a->compound = std::make_unique<btCompoundShape>(/*enableDynamicAabbTree=*/false, 2);
  // There is no motion state, so Bullet neither reads nor writes a Transform; the pose is set by
  // hand below.
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, nullptr, a->compound.get(),
                                                btVector3(1, 1, 1));
  a->body = std::make_unique<btRigidBody>(info);
  a->body->setUserPointer(a);
  a->body->setSleepingThresholds(kSleepLinear, kSleepAngular);
  Transform& t = rb.transform();
  Pose pose{t.position(), t.rotation()};
  // The starting pose counts as already seen, so it is not taken for a teleport, and equal prev
  // and cur leave nothing to interpolate.
  a->seenPose = pose;
  a->seenChange = t.changeCount();
  a->prev = a->cur = pose;
  a->body->setCenterOfMassTransform(BodyTransform(*a, pose));
  rb.actor_ = a;
  ApplyBodySettings(*a);
  rb.pending_.settingsDirty = false;
  UpdateMassProps(*a);
  // Added after settings and mass, because Bullet checks whether a body is static or kinematic as
  // it enters the world.
  AddToWorld(*a);
  // Colliders on this object or below it may now have a nearer owner.
  ownersDirty_ = true;
  flushNeeded_ = true;
}

void PhysicsWorld::RemoveBody(RigidBody& rb) {
  Actor* a = rb.actor_;
  if (!a) return;
  DropJoints(*a);
  if (a->body->getBroadphaseHandle()) Leave(*a);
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
  a->slot = actors_.size();
  actors_.push_back(std::move(a));
  ++liveActors_;
  return actors_.back().get();
}

void PhysicsWorld::RemoveActor(Actor* a) {
  PurgePairs(a->id);
  if (a->body && a->body->getBroadphaseHandle()) Leave(*a);
  if (a->follow) {
    auto& f = a->follow->followers;
    f.erase(std::remove(f.begin(), f.end(), a), f.end());
  }
  retiredActors_.push_back(std::move(actors_[a->slot]));  // its slot stays null till settled
  --liveActors_;
}

void PhysicsWorld::Leave(Actor& a) {
  if (a.leaving) return;
  a.leaving = true;
  leavingBodies_.push_back(a.body.get());
}

void PhysicsWorld::SettleRemovals() {
  if (!leavingBodies_.empty()) {
    for (btRigidBody* body : leavingBodies_) {
      if (body->getBroadphaseHandle()) bt_->world.removeRigidBody(body);
    }
    leavingBodies_.clear();
  }
  retiredActors_.clear();
  retiredProxies_.clear();
  retiredShapes_.clear();
  retiredMeshes_.clear();
}

void PhysicsWorld::CompactLists() {
  // Close the gaps, keeping the order.
  auto compact = [](auto& list, size_t live) {
    if (list.size() == live) return;
    size_t n = 0;
    for (auto& e : list) {
      if (!e) continue;
      e->slot = n;
      list[n++] = std::move(e);
    }
    list.resize(n);
  };
  compact(proxies_, liveProxies_);
  compact(actors_, liveActors_);
}

void PhysicsWorld::PurgePairs(uint64_t id) {
  for (auto* map : {&touching_, &touchedLastStep_}) {
    for (auto it = map->begin(); it != map->end();) {
      it = (it->first.a == id || it->first.b == id) ? map->erase(it) : std::next(it);
    }
  }
}

// Moves every object into a broadphase twice the size, in the world's order, with bounds as
// Bullet gives them (a static object's as when it was added, a moving one's as after a step), so
// that the new one finds the same pairs. Pairs start afresh: contact points kept so far are
// dropped (a scene this large is normally being built, before any step).
void PhysicsWorld::GrowBroadphase() {
  Bullet& bt = *bt_;
  std::unique_ptr<bt32BitAxisSweep3> next = Bullet::NewBroadphase(bt.capacity * 2);
  next->getOverlappingPairCache()->setOverlapFilterCallback(&bt.filter);
  btOverlappingPairCache* cache = bt.broadphase->getOverlappingPairCache();
  btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) cache->cleanOverlappingPair(pairs[i], &bt.dispatcher);
  btCollisionObjectArray& objects = bt.world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* o = objects[i];
    const btBroadphaseProxy* old = o->getBroadphaseHandle();
    if (!old) continue;
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    o->setBroadphaseHandle(next->createProxy(lo, hi, o->getCollisionShape()->getShapeType(), o,
                                             old->m_collisionFilterGroup,
                                             old->m_collisionFilterMask, &bt.dispatcher));
  }
  bt.world.setBroadphase(next.get());
  bt.broadphase = std::move(next);  // the old proxies go with the old broadphase
  bt.capacity *= 2;
  for (int i = 0; i < objects.size(); ++i) {
    if (objects[i]->getBroadphaseHandle() && !objects[i]->isStaticObject()) {
      bt.world.updateSingleAabb(objects[i]);
    }
  }
}

void PhysicsWorld::AddToWorld(Actor& a) {
  SettleRemovals();
  if (bt_->world.getNumCollisionObjects() >= int(bt_->capacity) - 1) {
    if (bt_->capacity >= kMaxProxies) {
      Log::Error("physics: more than " + std::to_string(kMaxProxies - 1) +
                 " colliders and bodies; the rest are left out");
      return;
    }
    GrowBroadphase();
  }
  // Our overlap filter decides pairs; groups only matter to foreign objects.
  bt_->world.addRigidBody(a.body.get(), btBroadphaseProxy::DefaultFilter,
                          btBroadphaseProxy::AllFilter);
}

// The search starts at the component's own object. A RigidBody without an actor is passed over, so
// with a disabled body on the arm, a collider on the hand belongs to the torso's live body.
RigidBody* PhysicsWorld::FindOwner(const Component& c) const {
  for (const Transform* t = &c.transform(); t; t = t->parent()) {
    RigidBody* rb = t->gameObject().GetComponent<RigidBody>();
    if (rb && rb->actor_) return rb;
  }
  return nullptr;
}

}  // namespace mb::detail

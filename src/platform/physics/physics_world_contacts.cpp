// Contacts: which actors may form pairs, the touching pairs read from Bullet's manifolds
// before each solve, and the starts and ends delivered to components after the step.
#include <utility>

#include "platform/physics/physics_world_internal.h"
#include "platform/scene/game_object.h"

namespace mb::detail {

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  Actor* a = PhysicsWorld::ActorOf(static_cast<btCollisionObject*>(p0->m_clientObject));
  Actor* b = PhysicsWorld::ActorOf(static_cast<btCollisionObject*>(p1->m_clientObject));
  if (!a || !b) {  // objects of others (the benchmark's): Bullet's group test
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
  }
  return world.ActorsMayCollide(*a, *b);
}

// ---------------------------------------------------------------------------------------------
// Contacts

bool PhysicsWorld::ActorsMayCollide(const Actor& a, const Actor& b) const {
  if (a.eventOwner() == b.eventOwner()) return false;  // a body never meets itself
  if (!(a.layerBits & b.collideMask)) return false;
  if (BodiesIgnored(a, b)) return false;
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
    if (!a) continue;  // removed, not settled yet
    if (a->wheels.empty()) continue;
    a->startLinear = a->body->getLinearVelocity();
    a->startAngular = a->body->getAngularVelocity();
  }
  btDispatcher& d = bt_->dispatcher;
  const int count = d.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold& m = *d.getManifoldByIndexInternal(i);
    if (m.getNumContacts() == 0) continue;
    Actor* a = ActorOf(m.getBody0());
    Actor* b = ActorOf(m.getBody1());
    if (!a || !b) continue;
    if (a->kind == Actor::Kind::Trigger || b->kind == Actor::Kind::Trigger) {
      CollectTriggerPair(m, *a, *b);
    } else {
      CollectSolidPair(m, *a, *b);
    }
  }
}

// A trigger and what overlaps it: one pair per trigger and body (or static collider), the
// first overlap of the step.
void PhysicsWorld::CollectTriggerPair(const btPersistentManifold& m, Actor& a, Actor& b) {
  // Triggers count real overlap, not the contact margin.
  const int points = m.getNumContacts();
  int overlapping = -1;
  for (int k = 0; k < points && overlapping < 0; ++k) {
    if (m.getContactPoint(k).getDistance() < 0) overlapping = k;
  }
  if (overlapping < 0) return;
  const btManifoldPoint& pt = m.getContactPoint(overlapping);
  bool aIsTrigger =
      a.kind == Actor::Kind::Trigger && (b.kind != Actor::Kind::Trigger || a.id < b.id);
  Actor* t = aIsTrigger ? &a : &b;
  Actor* o = aIsTrigger ? &b : &a;
  const Actor* owner = o->eventOwner();
  PairKey key{1, t->id, owner->id};
  auto [it, inserted] = touching_.try_emplace(key);
  if (!inserted) return;
  PairInfo& info = it->second;
  info.colliderA = Ref<Collider>(t->solo->collider);
  info.colliderB = Ref<Collider>(ColliderOf(*o, aIsTrigger ? pt.m_index1 : pt.m_index0));
  info.bodyA = Ref<RigidBody>(t->follow ? t->follow->rb : nullptr);
  info.bodyB = Ref<RigidBody>(owner->kind == Actor::Kind::Body ? owner->rb : nullptr);
  info.substep = substepIndex_;
}

// Two solids touching: the points of the substep that first saw them touch this step, with the
// impact's normal and relative velocity.
void PhysicsWorld::CollectSolidPair(const btPersistentManifold& m, Actor& a, Actor& b) {
  // Sides ordered by actor id.
  bool swap = a.id > b.id;
  Actor* sa = swap ? &b : &a;
  Actor* sb = swap ? &a : &b;
  PairKey key{0, sa->id, sb->id};
  auto [it, inserted] = touching_.try_emplace(key);
  PairInfo& info = it->second;
  if (!inserted && info.substep != substepIndex_) return;  // keep the first impact's points
  const int points = m.getNumContacts();
  for (int k = 0; k < points; ++k) {
    const btManifoldPoint& pt = m.getContactPoint(k);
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
      btVector3 va = sa->body->getVelocityInLocalPoint(where - sa->body->getCenterOfMassPosition());
      btVector3 vb = sb->body->getVelocityInLocalPoint(where - sb->body->getCenterOfMassPosition());
      info.relativeVelocity = FromBt(vb - va);
      info.substep = substepIndex_;
    }
    info.contacts.push_back(cp);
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

}  // namespace mb::detail

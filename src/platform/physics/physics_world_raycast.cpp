// Physics::Raycast on the world: every hit along the ray, nearest first, through the closed-form
// ray tests of ray_test.h.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>

#include "platform/physics/physics_world_internal.h"

namespace mb::detail {

namespace {

// A ray of "infinite" length stops here (world units).
constexpr float kMaxRayLength = 100000.0f;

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
  // A coarse test per actor: a body's layerBits join the layers of all its colliders. With
  // children on layers 3 and 5, the bits are 40 and a mask of 8 lets the whole body through, so
  // Raycast checks the layer again for each collider hit.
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
    // For a compound, Bullet reports part -1 and the child's index in the triangle field; Raycast
    // uses that to find the collider.
    h.part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
    h.index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    hits.push_back(h);
    m_collisionObject = r.m_collisionObject;
    // Returning the hit's own fraction would shorten the ray and lose hits behind it.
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
      // The surface counts as inside, so a ray starting exactly on a face skips that collider.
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
      // The nearest point on the capsule's segment. With half height 1 and radius 0.5, a local
      // point 1.3 up the axis clamps to 1 and is 0.3 away, so it is inside.
      onAxis[axis] = btClamped(local[axis], -half, half);
      return (local - onAxis).length() <= c->getRadius();
    }
    default:
      return false;  // hulls: judged by a hit at the origin; meshes: rays hit front faces only
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ray casts

std::vector<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction,
                                              float maxDistance, uint32_t layerMask,
                                              bool queryTriggers, bool closestOnly) {
  std::vector<RaycastHit> out;
  // Flush below can add and remove bodies, so a call made during a step gets an empty result
  // instead.
  if (!bt_ || stepping_) return out;
  float len2 = glm::dot(direction, direction);
  // Written as !(x > 0) so that NaN is refused along with zero and negatives. An infinite
  // maxDistance passes and is clamped below.
  if (!(len2 > 0) || !(maxDistance > 0) || !std::isfinite(len2)) return out;
  // Must come before the ray test, so that colliders waiting to be attached can be hit.
  Flush();
  Vector3 dir = direction / std::sqrt(len2);
  float length = std::min(maxDistance, kMaxRayLength);
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  AllHits cb(layerMask, queryTriggers);
  RayTest(bt_->world, from, to, cb);
  // Equal fractions keep the order in which they were reported. The loop needs nearest first, both
  // for closestOnly and for spotting hulls that hold the origin.
  std::stable_sort(
      cb.hits.begin(), cb.hits.end(),
      [](const AllHits::Hit& x, const AllHits::Hit& y) { return x.fraction < y.fraction; });
  // Colliders that contain the origin: none of their hits are returned, including later ones
  // further along the ray.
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
    // A hull holding the origin shows up as a hit at almost no distance: fraction 1e-8 on a ray of
    // length 100 is 1e-6, under the limit.
    bool startsInside = ContainsPoint(p, shapeWorld, from) ||
                        (p.desc.kind == ShapeDesc::Kind::ConvexHull && h.fraction * length < 1e-5f);
    if (startsInside) {
      inside.push_back(c);
      continue;
    }
    RaycastHit hit;
    // The fraction is of the clamped length, not of maxDistance: 0.2 on a ray of length 50 gives
    // 10.
    hit.distance = float(h.fraction) * length;
    hit.point = origin + dir * hit.distance;
    btVector3 n = h.normal;
    // A zero normal cannot be normalized, so the hit faces back along the ray.
    hit.normal = n.length2() > 0 ? FromBt(n.normalized()) : -dir;
    hit.collider = c;
    out.push_back(hit);
    // Stopping only after a hit is accepted lets a ray that starts inside one collider still find
    // the next.
    if (closestOnly) break;
  }
  return out;
}

}  // namespace mb::detail

// Flush: colliders' shapes built and attached (to a body's compound, or as static colliders
// and triggers), mass properties and body settings applied, wheels attached to their bodies.
#include <cmath>
#include <limits>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/physics_world_internal.h"
#include "platform/scene/game_object.h"

namespace mb::detail {

namespace {

// Convex hulls get a thin rounding (Bullet needs some for robust contacts), world units.
constexpr btScalar kHullMargin = 0.01f;

// Bullet damps velocity by (1 - d)^h per substep of h seconds. This d scales it by
// max(0, 1 - drag * 0.02) over each 0.02 s step, whatever the substep count.
btScalar DampingFor(float drag) {
  float perStep = std::max(0.0f, 1.0f - std::max(0.0f, drag) * kStepSeconds);
  return btScalar(1.0) - btPow(btScalar(perStep), btScalar(1.0 / kStepSeconds));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shapes

namespace {

// Build step 1: the values the shape is built from, kept to notice changes; the old shape goes.
void StartShape(ColliderProxy& p, const ShapeDesc& d) {
  Collider& c = *p.collider;
  const Vector3 s = c.transform().lossyScale();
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
}

// Build step 2 for a box, sphere or capsule: the scaled shape and its volume.
void BuildPrimitiveShape(ColliderProxy& p) {
  const ShapeDesc& d = p.desc;
  const Vector3 s = p.scale;
  const Vector3 as = glm::abs(s);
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
    default:
      break;
  }
}

// False (after one logged line) when a triangle mesh's indices do not make triangles of its
// vertices.
bool TrianglesValid(const ShapeDesc& d, const std::string& where) {
  const auto& verts = *d.vertices;
  const auto& tris = *d.triangles;
  if (tris.empty() || tris.size() % 3 != 0) {
    Log::Error("MeshCollider on " + where + ": triangles must hold 3 indices per triangle (has " +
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
  return true;
}

void BuildHullShape(ColliderProxy& p) {
  auto h = std::make_unique<btConvexHullShape>();
  std::vector<btVector3> points;
  points.reserve(p.desc.vertices->size());
  for (const Vector3& v : *p.desc.vertices) points.push_back(ToBt(v * p.scale));
  for (const btVector3& v : points) h->addPoint(v, false);
  p.hullPlanes = HullPlanes(points);
  h->recalcLocalAabb();
  h->setMargin(kHullMargin);
  p.shape = std::move(h);
}

// The scaled vertices and the indices are kept in the proxy: Bullet's mesh points into them.
void BuildTriangleMeshShape(ColliderProxy& p) {
  const auto& verts = *p.desc.vertices;
  p.meshVertices.reserve(verts.size() * 3);
  for (const Vector3& v : verts) {
    Vector3 sv = v * p.scale;
    p.meshVertices.push_back(sv.x);
    p.meshVertices.push_back(sv.y);
    p.meshVertices.push_back(sv.z);
  }
  p.meshIndices = *p.desc.triangles;
  p.meshArray = std::make_unique<btTriangleIndexVertexArray>(
      int(p.meshIndices.size() / 3), p.meshIndices.data(), int(3 * sizeof(int)), int(verts.size()),
      p.meshVertices.data(), int(3 * sizeof(btScalar)));
  p.shape = std::make_unique<btBvhTriangleMeshShape>(p.meshArray.get(), true);
}

// Build step 2 for a mesh: checked, measured by its scaled bounds, then built as a convex hull
// (asked for, or on a body, which cannot carry a triangle mesh) or as a triangle mesh.
bool BuildMeshShape(ColliderProxy& p) {
  const ShapeDesc& d = p.desc;
  const auto& verts = *d.vertices;
  const std::string where = "'" + p.collider->gameObject().name() + "'";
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
  if (!hull && !TrianglesValid(d, where)) return false;
  Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const Vector3& v : verts) {
    Vector3 sv = v * p.scale;
    lo = glm::min(lo, sv);
    hi = glm::max(hi, sv);
  }
  Vector3 extent = glm::max(hi - lo, Vector3(1e-4f));
  p.volume = extent.x * extent.y * extent.z;
  p.localCentroid = (lo + hi) * 0.5f;
  p.offset = btVector3(0, 0, 0);
  if (hull) {
    BuildHullShape(p);
  } else {
    BuildTriangleMeshShape(p);
  }
  return true;
}

}  // namespace

bool PhysicsWorld::BuildShape(ColliderProxy& p) {
  ShapeDesc d;
  p.collider->Describe(d);
  StartShape(p, d);
  switch (d.kind) {
    case ShapeDesc::Kind::Box:
    case ShapeDesc::Kind::Sphere:
    case ShapeDesc::Kind::Capsule:
      BuildPrimitiveShape(p);
      break;
    case ShapeDesc::Kind::ConvexHull:
    case ShapeDesc::Kind::TriangleMesh:
      if (!BuildMeshShape(p)) return false;
      break;
    case ShapeDesc::Kind::None:
      return false;
  }
  p.tag = ShapeTag{p.collider, p.layer, &p.hullPlanes};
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
  if (!leavingBodies_.empty()) {
    // A body still in Bullet's world may point at this shape until it leaves.
    retiredShapes_.push_back(std::move(p.shape));
    retiredMeshes_.push_back(std::move(p.meshArray));
  }
  p.shape.reset();
  p.meshArray.reset();
}

void PhysicsWorld::RebuildCompound(Actor& a) {
  SettleRemovals();  // Bullet sees the removals before this body changes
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
  SettleRemovals();  // Bullet sees the removals before this body changes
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

// Moves the centre of mass without moving the object: the COM frame shifts and the compound's
// children shift the other way.
void PhysicsWorld::ApplyCenterOfMass(Actor& a, const Vector3& com) {
  SettleRemovals();  // Bullet sees the removals before this body changes
  if (com == a.com) return;
  btTransform t = a.body->getCenterOfMassTransform();
  const btMatrix3x3& basis = t.getBasis();
  btVector3 origin = t.getOrigin() - basis * ToBt(a.com);
  btVector3 newCentre = origin + basis * ToBt(com);
  // The centre's velocity and the spin stay, so momentum and kinetic energy do. Keeping the
  // velocity of every point instead adds w x shift to the centre: a bike landing with its nose
  // pitching at 20 rad/s moves its centre 0.8 m down there and was flung 19 m/s backwards.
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
  SettleRemovals();  // Bullet sees the removals before this body changes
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
  SettleRemovals();
  CompactLists();
  flushNeeded_ = false;
  if (refilter_) {
    refilter_ = false;
    for (auto& a : actors_) {
      if (!a) continue;  // removed, not settled yet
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
      if (!p) continue;  // removed, not settled yet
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
    if (!proxies_[i]) continue;  // removed, not settled yet
    ColliderProxy& p = *proxies_[i];
    if (!p.actor && !p.broken) Attach(p);
  }
  AttachWheels();
  for (auto& a : actors_) {
    if (!a) continue;  // removed, not settled yet
    if (a->kind == Actor::Kind::Body && a->massDirty) UpdateMassProps(*a);
  }
}

}  // namespace mb::detail

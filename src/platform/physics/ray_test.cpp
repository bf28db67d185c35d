/*
 * Casts a segment through a Bullet world, using Bullet's broadphase to find candidates and solving
 * boxes, spheres, capsules and hulls with known face planes directly. RayTest drives the walk,
 * TestShape handles one shape or compound child, and RayShape moves the segment into the shape's
 * frame and picks the solver. Shapes without a direct solution go to Bullet's own ray test. Both
 * routes report to the same callback, whose m_closestHitFraction is the shared state that discards
 * farther hits. Hull planes are built beforehand by HullPlanes and found again through the shape's
 * user pointer.
 */
#include "platform/physics/ray_test.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/physics_world.h"

namespace mb::detail {

namespace {

constexpr btScalar kInf = std::numeric_limits<btScalar>::infinity();

// Box of half extents `half` about the origin, ray p + t d (shape frame). Slabs: the ray is
// inside the box between the largest entry and the smallest exit over the three axes.
RayShapeResult RayBox(const btVector3& half, const btVector3& p, const btVector3& d, btScalar& t,
                      btVector3& n) {
  // With half extents of 1, p = (-3, 0, 0) and d = (4, 0, 0), the x slab gives 0.5 and 1, while y
  // and z only check that p lies between their faces. The result is t = 0.5 with normal -x.
  btScalar enter = -kInf, exit = kInf;
  int enterAxis = -1;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of faces: the division below would be by zero, and the slab either
    // contains the whole ray or none of it.
    if (d[i] == 0) {
      if (std::fabs(p[i]) > half[i]) return RayShapeResult::Miss;
      continue;
    }
    btScalar t0 = (-half[i] - p[i]) / d[i], t1 = (half[i] - p[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      enterAxis = i;
    }
    exit = std::min(exit, t1);
  }
  // In order: the slabs never overlap, the box lies behind the start, or it begins past the end of
  // the segment.
  if (enter > exit || exit < 0 || enter > 1) return RayShapeResult::Miss;
  n.setZero();
  if (enter >= 0 && enterAxis >= 0) {
    t = enter;
    n[enterAxis] = d[enterAxis] > 0 ? -1 : 1;
    return RayShapeResult::Hit;
  }
  // Starts inside: the nearest face.
  int axis = 0;
  // A start at x = 0.9 in a box of half extent 1 has a gap of 0.1 to the +x face, so from the
  // middle of y and z the normal is +x, whatever the ray's direction.
  btScalar best = kInf;
  for (int i = 0; i < 3; ++i) {
    btScalar gap = half[i] - std::fabs(p[i]);
    if (gap < best) {
      best = gap;
      axis = i;
    }
  }
  t = 0;
  n[axis] = p[axis] < 0 ? -1 : 1;
  return RayShapeResult::Hit;
}

// Sphere of radius r about `c`, ray p + t d. The root is taken from the ray's closest approach
// (not from the quadratic's constant term, which cancels badly for large spheres).
bool RaySphere(const btVector3& c, btScalar r, const btVector3& p, const btVector3& d,
               btScalar& t) {
  btScalar dd = d.length2();
  // RayCapsule gets here with a zero direction when the ray runs parallel to the capsule's axis;
  // the side then reports no hit and the caps decide.
  if (!(dd > 0)) return false;
  btVector3 m = p - c;
  btScalar closest = -m.dot(d) / dd;
  btScalar miss2 = (m + d * closest).length2();
  // Squared half length of the chord, in units of t. For r = 1, p = (-3, 0, 0), d = (4, 0, 0)
  // about the origin: closest is 0.75, miss2 is 0 and half2 is 1/16, so t = 0.5.
  btScalar half2 = (r * r - miss2) / dd;
  if (half2 < 0) return false;
  // Only the entry root is returned, and it may be negative or above 1: callers check the range
  // and deal with starts inside beforehand.
  t = closest - std::sqrt(half2);
  return true;
}

// Capsule along `axis` (segment -h ... h, radius r), ray p + t d: the side, else the nearer cap.
RayShapeResult RayCapsule(int axis, btScalar h, btScalar r, const btVector3& p, const btVector3& d,
                          btScalar& t, btVector3& n) {
  btVector3 onAxis(0, 0, 0);
  // The nearest point of the segment to the start; the start is inside the capsule exactly when it
  // is within r of this point.
  onAxis[axis] = std::clamp(p[axis], -h, h);
  btVector3 out = p - onAxis;
  if (out.length2() <= r * r) {  // starts inside
    t = 0;
    btScalar len = out.length();
    if (len > 0) {
      n = out / len;
    } else {
      // The start lies on the axis itself, so no outward direction exists; an end direction is
      // chosen to keep the normal at unit length.
      n.setZero();
      n[axis] = p[axis] < 0 ? -1 : 1;
    }
    return RayShapeResult::Hit;
  }
  btScalar best = kInf;
  btVector3 bestNormal(0, 0, 0);
  // The side: the infinite cylinder, where the axial coordinate lies on the segment.
  btVector3 pr = p, dr = d;
  // Dropping the axial component turns the cylinder into a circle problem that RaySphere can
  // solve, and t keeps its meaning because p and d are projected alike.
  pr[axis] = 0;
  dr[axis] = 0;
  btScalar side;
  if (RaySphere(btVector3(0, 0, 0), r, pr, dr, side) && side >= 0 && side <= 1) {
    btScalar along = p[axis] + d[axis] * side;
    if (along >= -h && along <= h) {
      best = side;
      bestNormal = (pr + dr * side) / r;
    }
  }
  // Whole spheres are tested, though half of each lies within the capsule. That half cannot win: a
  // ray from outside crosses the capsule's surface first, and the smallest t is kept.
  for (btScalar end : {-h, h}) {
    btVector3 c(0, 0, 0);
    c[axis] = end;
    btScalar cap;
    if (RaySphere(c, r, p, d, cap) && cap >= 0 && cap <= 1 && cap < best) {
      best = cap;
      bestNormal = (p + d * cap - c) / r;
    }
  }
  if (best > 1) return RayShapeResult::Miss;
  t = best;
  n = bestNormal.normalized();
  return RayShapeResult::Hit;
}

// Convex hull by its face planes, ray p + t d: clipped by each plane in turn.
RayShapeResult RayHull(const std::vector<HullPlane>& planes, const btVector3& p, const btVector3& d,
                       btScalar& t, btVector3& n) {
  // Planes facing the ray (rate < 0) push the entry later and planes facing away pull the exit
  // earlier. The list must not be empty, because the inside case reads `nearest`; RayShape checks
  // this.
  btScalar enter = -kInf, exit = kInf;
  const HullPlane* entered = nullptr;
  const HullPlane* nearest = nullptr;
  btScalar nearestGap = -kInf;
  for (const HullPlane& pl : planes) {
    btScalar outside = pl.normal.dot(p) - pl.offset;  // > 0: in front of this face
    if (outside > nearestGap) {
      nearestGap = outside;
      nearest = &pl;
    }
    btScalar rate = pl.normal.dot(d);
    if (rate == 0) {
      if (outside > 0) return RayShapeResult::Miss;
      continue;
    }
    btScalar at = -outside / rate;
    if (rate < 0) {
      if (at > enter) {
        enter = at;
        entered = &pl;
      }
    } else {
      exit = std::min(exit, at);
    }
  }
  // The largest signed distance is not positive, so the start is behind all the planes, and
  // `nearest` is the face with the least depth.
  if (nearestGap <= 0) {  // starts inside
    t = 0;
    n = nearest->normal;
    return RayShapeResult::Hit;
  }
  // A negative entry here means the hull is behind the start, since a start inside has already
  // returned.
  if (!entered || enter > exit || enter < 0 || enter > 1) return RayShapeResult::Miss;
  t = enter;
  n = entered->normal;
  return RayShapeResult::Hit;
}

// Bullet's compound ray test reports the child's index this way; so do we for children that go
// to Bullet's own test.
struct ChildInfoAdder final : btCollisionWorld::RayResultCallback {
  // Bullet's test reads the fraction and flags from the callback it is handed, so they are copied
  // from the wrapped one. addSingleResult refreshes the fraction after each hit to keep later
  // culling in step.
  ChildInfoAdder(btCollisionWorld::RayResultCallback& user, int child) : user(user), child(child) {
    m_closestHitFraction = user.m_closestHitFraction;
    m_flags = user.m_flags;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return user.needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    // Info already supplied by the shape's own test is kept. `info` lives only for this call, so
    // the user's callback must copy what it needs.
    if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
    btScalar result = user.addSingleResult(r, normalInWorldSpace);
    m_closestHitFraction = user.m_closestHitFraction;
    return result;
  }
  btCollisionWorld::RayResultCallback& user;
  int child;
};

// The cast is unchecked: a shape's user pointer must be null or point to a ShapeTag. With no
// planes, a hull falls back to Bullet's test.
const std::vector<HullPlane>* PlanesOf(const btCollisionShape& shape) {
  auto* tag = static_cast<const ShapeTag*>(shape.getUserPointer());
  return tag ? tag->hullPlanes : nullptr;
}

// One shape of an object (`child` >= 0 for a compound's child).
void TestShape(btCollisionObject* object, const btCollisionShape& shape,
               const btTransform& shapeWorld, int child, const btTransform& fromT,
               const btTransform& toT, btCollisionWorld::RayResultCallback& cb) {
  btScalar fraction = 0;
  btVector3 normal(0, 0, 0);
  RayShapeResult r = RayShape(shape, shapeWorld, fromT.getOrigin(), toT.getOrigin(),
                              PlanesOf(shape), fraction, normal);
  if (r == RayShapeResult::Miss) return;
  if (r == RayShapeResult::Hit) {
    // Strictly nearer, so of two hits at the same fraction the first one reported stays.
    if (!(fraction < cb.m_closestHitFraction)) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult result(object, child >= 0 ? &info : nullptr, normal, fraction);
    // The flag says the normal is already in world space, as RayShape has rotated it back.
    cb.addSingleResult(result, true);
    return;
  }
  if (child < 0) {
    btCollisionWorld::rayTestSingle(fromT, toT, object, &shape, shapeWorld, cb);
    return;
  }
  ChildInfoAdder adder(cb, child);
  btCollisionWorld::rayTestSingle(fromT, toT, object, &shape, shapeWorld, adder);
}

// Bullet's broadphase walk (its ray accelerator culls by bounds), with our narrow phase.
struct BroadphaseRay final : btBroadphaseRayCallback {
  // The points must differ, or the direction cannot be normalized. From the origin to (0, 3, 4)
  // the direction is (0, 0.6, 0.8) and m_lambda_max is 5: the broadphase measures in distance,
  // while hits are fractions of the segment.
  BroadphaseRay(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb)
      : cb(cb) {
    fromT.setIdentity();
    fromT.setOrigin(from);
    toT.setIdentity();
    toT.setOrigin(to);
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if (cb.m_closestHitFraction == 0) return false;  // nothing can be nearer
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!cb.needsCollision(object->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = object->getCollisionShape();
    const btTransform& T = object->getWorldTransform();
    if (shape->isCompound()) {
      auto* compound = static_cast<const btCompoundShape*>(shape);
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        // The child index is passed on so that the callback can tell which part of the compound
        // was hit.
        TestShape(object, *compound->getChildShape(i), T * compound->getChildTransform(i), i, fromT,
                  toT, cb);
      }
    } else {
      TestShape(object, *shape, T, -1, fromT, toT, cb);
    }
    return true;
  }
  btCollisionWorld::RayResultCallback& cb;
  btTransform fromT, toT;
};

}  // namespace

// Returns an empty list when the points enclose no volume, which RayShape takes as a reason to
// leave the hull to Bullet. The planes are in the frame of the points, with unit normals pointing
// out.
std::vector<HullPlane> HullPlanes(const std::vector<btVector3>& points) {
  std::vector<HullPlane> planes;
  if (points.size() < 4) return planes;
  btConvexHullComputer hull;
  hull.compute(&points[0].x(), int(sizeof(btVector3)), int(points.size()), 0, 0);
  btVector3 lo = points[0], hi = points[0], centre(0, 0, 0);
  for (int i = 0; i < hull.vertices.size(); ++i) {
    lo.setMin(hull.vertices[i]);
    hi.setMax(hull.vertices[i]);
    centre += hull.vertices[i];
  }
  if (hull.vertices.size() < 4 || hull.faces.size() < 4) return planes;
  // The mean of the vertices lies within the hull, which makes it the reference for turning
  // normals outward and for measuring flatness.
  centre /= btScalar(hull.vertices.size());
  // Points within this of a face's plane lie on it (world units).
  const btScalar tolerance = std::max(btScalar(1e-6), (hi - lo).length() * btScalar(1e-5));
  for (int f = 0; f < hull.faces.size(); ++f) {
    // Newell's normal over the face's corners: robust for polygons with near-collinear corners.
    const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
    const btConvexHullComputer::Edge* e = first;
    btVector3 normal(0, 0, 0), onFace(0, 0, 0);
    int corners = 0;
    do {
      const btVector3& a = hull.vertices[e->getSourceVertex()];
      const btVector3& b = hull.vertices[e->getTargetVertex()];
      normal += btVector3((a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()),
                          (a.x() - b.x()) * (a.y() + b.y()));
      onFace += a;
      ++corners;
      // Follows the face's edge loop back to its first edge; the corner count bounds the walk.
      e = e->getNextEdgeOfFace();
    } while (e != first && corners < hull.edges.size());
    if (corners < 3 || normal.length2() <= 0) continue;
    normal.normalize();
    onFace /= btScalar(corners);
    if (normal.dot(centre - onFace) > 0) normal = -normal;  // point out
    HullPlane plane{normal, normal.dot(onFace)};
    // For a hull 2 units across the tolerance is 0.00002. A centre this close to a face means the
    // points are practically coplanar, and the whole result is dropped, not just this face.
    if (plane.offset - normal.dot(centre) <= tolerance) return {};  // flat: no inside
    planes.push_back(plane);
  }
  return planes;
}

// `fraction` and `normal` count only on a Hit: the sphere case can change `fraction` and still
// miss.
RayShapeResult RayShape(const btCollisionShape& shape, const btTransform& shapeWorld,
                        const btVector3& from, const btVector3& to,
                        const std::vector<HullPlane>* hullPlanes, btScalar& fraction,
                        btVector3& normal) {
  const int type = shape.getShapeType();
  const bool hull = type == CONVEX_HULL_SHAPE_PROXYTYPE && hullPlanes && !hullPlanes->empty();
  if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE &&
      type != CAPSULE_SHAPE_PROXYTYPE && !hull) {
    return RayShapeResult::NotClosedForm;
  }
  // In the shape's frame: the origin relative to the shape, the segment turned into it.
  const btMatrix3x3& basis = shapeWorld.getBasis();
  // Multiplying a vector by the matrix from the left applies the transpose, which is the inverse
  // for a pure rotation. Lengths are kept, so a fraction found in this frame holds in the world
  // too.
  btVector3 p = (from - shapeWorld.getOrigin()) * basis;
  btVector3 d = (to - from) * basis;
  btVector3 n(0, 0, 0);
  RayShapeResult r = RayShapeResult::Miss;
  switch (type) {
    case BOX_SHAPE_PROXYTYPE:
      r = RayBox(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), p, d, fraction,
                 n);
      break;
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar radius = static_cast<const btSphereShape&>(shape).getRadius();
      if (p.length2() <= radius * radius) {
        fraction = 0;
        // At the exact centre there is no outward direction, so the normal faces back along the
        // ray.
        n = p.length2() > 0 ? p.normalized() : -d.normalized();
        r = RayShapeResult::Hit;
      } else if (RaySphere(btVector3(0, 0, 0), radius, p, d, fraction) && fraction >= 0 &&
                 fraction <= 1) {
        n = (p + d * fraction).normalized();
        r = RayShapeResult::Hit;
      }
      break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto& c = static_cast<const btCapsuleShape&>(shape);
      r = RayCapsule(c.getUpAxis(), c.getHalfHeight(), c.getRadius(), p, d, fraction, n);
      break;
    }
    default:
      r = RayHull(*hullPlanes, p, d, fraction, n);
      break;
  }
  if (r == RayShapeResult::Hit) normal = basis * n;
  return r;
}

void RayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback) {
  // A segment of no length reports nothing, even from inside a shape, and never reaches
  // BroadphaseRay's normalization.
  if (!((to - from).length2() > 0)) return;
  BroadphaseRay ray(from, to, callback);
  world.getBroadphase()->rayTest(from, to, ray);
}

}  // namespace mb::detail

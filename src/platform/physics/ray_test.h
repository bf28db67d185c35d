// Internal: ray tests against the Bullet world that meet boxes, spheres, capsules and convex
// hulls in closed form. Bullet tests a ray against a convex shape by an iterative convex cast
// (GJK or sub-simplex), whose tolerances grow with the shape: on a box scaled to a 12 x 340
// road, 44 of 200 downward rays missed with one method, and the other landed up to 0.47 m off.
// Wheels stand on these rays, so they must be exact at any size. Triangle meshes keep Bullet's
// own test, which is exact already.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace mb::detail {

// One face plane of a convex hull in its shape's frame: normal . x = offset on the face, the
// normal pointing out.
struct HullPlane {
  btVector3 normal{0, 0, 1};
  btScalar offset = 0;
};

// The face planes of the convex hull of `points` (shape frame, world units). Empty when the
// points span no volume (a flat or degenerate hull), which leaves it to Bullet's own test.
std::vector<HullPlane> HullPlanes(const std::vector<btVector3>& points);

enum class RayShapeResult { Miss, Hit, NotClosedForm };

// Where the segment from -> to (world) first meets `shape` placed at `shapeWorld`: the fraction
// 0 ... 1 along the segment and the outward surface normal (world, unit). A segment that starts
// inside meets it at 0, with the normal of the nearest face (or surface point). `hullPlanes` are
// the shape's planes when it is a convex hull (null or empty: not closed form).
RayShapeResult RayShape(const btCollisionShape& shape, const btTransform& shapeWorld,
                        const btVector3& from, const btVector3& to,
                        const std::vector<HullPlane>* hullPlanes, btScalar& fraction,
                        btVector3& normal);

// btCollisionWorld::rayTest with the closed forms above. The callback's contract is Bullet's:
// needsCollision per object, addSingleResult per hit nearer than m_closestHitFraction with the
// normal in world space, and a compound child's index in m_localShapeInfo->m_triangleIndex
// (m_shapePart -1). Hull planes are found through the shapes' ShapeTag user pointers.
void RayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback);

}  // namespace mb::detail

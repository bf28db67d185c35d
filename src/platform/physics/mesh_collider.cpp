/*
 * Hands a mesh to the physics world by address, with a count that tells a replaced mesh from the
 * same one.
 */
#include "platform/physics/mesh_collider.h"

#include "platform/physics/physics_world.h"

namespace mb {

void MeshCollider::Reflect(Reflector& r) {
  r.Base<Collider>();
  r.Field("convex", &MeshCollider::convex);
  r.Field("vertices", &MeshCollider::vertices);
  r.Field("triangles", &MeshCollider::triangles);
}

void MeshCollider::SetMesh(std::vector<Vector3> newVertices, std::vector<int> newTriangles) {
  vertices = std::move(newVertices);
  triangles = std::move(newTriangles);
  // ShapeDesc equality compares the vectors' addresses, which stay the same here, so only this
  // count makes the new description differ.
  ++meshVersion_;
}

void MeshCollider::Describe(detail::ShapeDesc& out) const {
  out.kind = convex ? detail::ShapeDesc::Kind::ConvexHull : detail::ShapeDesc::Kind::TriangleMesh;
  out.vertices = &vertices;
  out.triangles = &triangles;
  out.meshVersion = meshVersion_;
}

}  // namespace mb

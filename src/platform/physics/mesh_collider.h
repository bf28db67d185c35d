// A triangle mesh in the object's frame: static triangle soup, or its convex hull when
// `convex` is set. Non-convex meshes only collide as static (or kinematic) geometry; on a
// moving body the hull is used (with a warning). Triangles face the side from which their
// corners run clockwise (the renderer's front faces); rays hit front faces only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/physics/collider.h"

namespace mb {

class MeshCollider : public Collider {
  MB_COMPONENT(MeshCollider)
 public:
  static void Reflect(Reflector& r);
  bool convex = false;
  std::vector<Vector3> vertices;  // object-local, world units before scale
  std::vector<int> triangles;     // three vertex indices per triangle

  // Replaces the mesh; use this (not the fields) to change a mesh after the object is live.
  void SetMesh(std::vector<Vector3> newVertices, std::vector<int> newTriangles);
  uint32_t meshVersion() const { return meshVersion_; }
  void Describe(detail::ShapeDesc& out) const override;

 private:
  uint32_t meshVersion_ = 0;
};

}  // namespace mb

/*
 * Lists enabled renderers in the shared RenderWorld, takes the mesh to draw from the object's
 * MeshFilter and carries its local box into world space.
 */
#include "platform/render/mesh_renderer.h"

#include <cmath>

#include "platform/render/mesh_filter.h"
#include "platform/render/render_world.h"

namespace mb {

void MeshRenderer::Reflect(Reflector& r) {
  r.Field("material", &MeshRenderer::material);
  r.Field("castShadows", &MeshRenderer::castShadows);
  r.Field("receiveShadows", &MeshRenderer::receiveShadows);
}

// Looked up on each call, so a newly assigned mesh is seen at once. The pointer is borrowed; the
// filter shares ownership.
Mesh* MeshRenderer::mesh() const {
  MeshFilter* f = GetComponent<MeshFilter>();
  return f ? f->mesh.get() : nullptr;
}

Bounds MeshRenderer::worldBounds() const {
  const Matrix4& m = transform().localToWorldMatrix();
  Mesh* me = mesh();
  if (!me) return {Vector3(m[3]), Vector3(0)};
  const Bounds& b = me->bounds();
  // Arvo's method: the box of a transformed box is the centre moved and the extents taken
  // through the absolute matrix.
  Vector3 c = Vector3(m * Vector4(b.center, 1));
  Vector3 e(0);
  for (int i = 0; i < 3; ++i) {
    // Matrices are indexed column first, so m[j][i] is row i. Without the absolute value, opposite
    // signs would cancel and shrink the box. A quarter turn about y takes extents (2, 1, 1) to (1,
    // 1, 2).
    for (int j = 0; j < 3; ++j) e[i] += std::fabs(m[j][i]) * b.extents[j];
  }
  return {c, e};
}

void MeshRenderer::OnEnable() {
  detail::RenderWorld::Add(detail::RenderWorld::Get().renderers, this);
}
void MeshRenderer::OnDisable() {
  detail::RenderWorld::Remove(detail::RenderWorld::Get().renderers, this);
}
MeshRenderer::~MeshRenderer() {
  detail::RenderWorld::Remove(detail::RenderWorld::Get().renderers, this);
}
void MeshRenderer::OnDestroy() {
  detail::RenderWorld::Remove(detail::RenderWorld::Get().renderers, this);
}

}  // namespace mb

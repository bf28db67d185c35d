/*
 * Holds a mesh's arrays on the CPU and signals each change by raising a version number. The array
 * setters go through Reshaped, which also drops the primitive description and the coarser level
 * built from it. Attribute lengths are not compared as they arrive; IsDrawable does that for the
 * finished mesh.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/gpu_release.h"

namespace mb {

// Points on the border count as inside: centre 1 and extent 2 accept x from -1 to 3.
bool Bounds::Contains(const Vector3& p) const {
  Vector3 d = glm::abs(p - center);
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

Mesh::~Mesh() {
  if (gpu.vao || gpu.vbo || gpu.ibo) detail::ReleaseGpuMesh(gpu.vao, gpu.vbo, gpu.ibo);
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  colors_.clear();
  uv_.clear();
  triangles_.clear();
  bounds_ = {};
  Reshaped();
}

void Mesh::SetVertices(std::vector<Vector3> p) {
  vertices_ = std::move(p);
  RecalculateBounds();
  Reshaped();
}
void Mesh::SetNormals(std::vector<Vector3> n) {
  normals_ = std::move(n);
  Reshaped();
}
void Mesh::SetTangents(std::vector<Vector4> t) {
  tangents_ = std::move(t);
  Reshaped();
}
void Mesh::SetColors(std::vector<Color> c) {
  colors_ = std::move(c);
  Reshaped();
}
void Mesh::SetUV(std::vector<Vector2> uv) {
  uv_ = std::move(uv);
  Reshaped();
}

void Mesh::SetTriangles(std::vector<uint32_t> indices) {
  if (indices.size() % 3 != 0) {
    Log::Error("mesh " + name + ": " + std::to_string(indices.size()) +
               " triangle indices is not a multiple of 3");
    indices.clear();
  }
  // Indices are checked against the vertices held now, so positions must be set first.
  for (uint32_t i : indices) {
    if (i >= vertices_.size()) {
      Log::Error("mesh " + name + ": triangle index " + std::to_string(i) + " past the " +
                 std::to_string(vertices_.size()) + " vertices");
      indices.clear();
      // Clearing ends the life of the iterators this loop runs on, so it must stop here.
      break;
    }
  }
  triangles_ = std::move(indices);
  Reshaped();
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  // Starts from a real vertex, not zero, which would pull the origin into the box. With x from 2
  // to 6 the centre is 4 and the extent 2.
  Vector3 lo = vertices_[0], hi = vertices_[0];
  for (const Vector3& v : vertices_) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_.center = (lo + hi) * 0.5f;
  bounds_.extents = (hi - lo) * 0.5f;
}

void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size(), Vector3(0));
  for (size_t t = 0; t + 2 < triangles_.size(); t += 3) {
    uint32_t a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
    // Left unnormalised: its length is twice the triangle's area, which gives larger faces more
    // weight.
    Vector3 face = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    n[a] += face;
    n[b] += face;
    n[c] += face;
  }
  for (Vector3& v : n) {
    float len = glm::length(v);
    // A vertex with no triangles, or whose faces cancel out, gets an up normal instead of a
    // division by zero.
    v = len > 1e-12f ? v / len : Vector3(0, 1, 0);
  }
  normals_ = std::move(n);
  // Not Reshaped: the positions are the same, so the primitive and its coarser level stay.
  Changed();
}

bool Mesh::IsDrawable() const {
  const size_t n = vertices_.size();
  if (n == 0 || triangles_.empty()) return false;
  auto fits = [n](size_t s) { return s == 0 || s == n; };
  return fits(normals_.size()) && fits(tangents_.size()) && fits(colors_.size()) &&
         fits(uv_.size());
}

}  // namespace mb

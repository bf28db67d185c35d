// A triangle mesh in the engine's left-handed space: positions, normals, tangents, vertex
// colours, one UV set and a triangle list. A triangle (a, b, c) faces the side that
// cross(b - a, c - a) points to (clockwise when seen from the front, in left-handed space).
//
// Meshes are CPU data: they are built and changed without a GL context (headless runs keep
// them too); the renderer uploads a mesh when its version changes. Dynamic meshes (skid marks)
// are rebuilt by game code and re-uploaded on the next frame they are drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace mb {

struct MeshSpec;

struct Bounds {
  Vector3 center{0};
  Vector3 extents{0};  // half size, world units
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  bool Contains(const Vector3& p) const;
};

class Mesh {
 public:
  Mesh() = default;
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  std::string name;

  // Empties every array (the mesh draws nothing until it is filled again).
  void Clear();
  // Arrays may be set in any order; the mesh draws once its attribute arrays are empty or as
  // long as `vertices`. Triangles index the vertices; out-of-range indices are refused with
  // a logged error (the triangle list is then left empty).
  void SetVertices(std::vector<Vector3> positions);
  void SetNormals(std::vector<Vector3> normals);
  void SetTangents(std::vector<Vector4> tangents);
  void SetColors(std::vector<Color> colors);
  void SetUV(std::vector<Vector2> uv);
  void SetTriangles(std::vector<uint32_t> indices);

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector3>& normals() const { return normals_; }
  const std::vector<Vector4>& tangents() const { return tangents_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  const std::vector<uint32_t>& triangles() const { return triangles_; }
  int vertexCount() const { return int(vertices_.size()); }

  // Smooth normals from the triangles (area-weighted).
  void RecalculateNormals();
  // Recomputed by SetVertices; local space.
  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();

  // True when every attribute array fits the vertex count and the triangles are valid.
  bool IsDrawable() const;
  // Bumped on every change so the renderer re-uploads.
  uint32_t version() const { return version_; }
  // A hint: meshes changed often use a streaming buffer.
  bool dynamic = false;
  // The shape a procedural primitive was built from (null for other meshes, and once the
  // mesh's arrays are set again: it is no longer that shape).
  std::shared_ptr<const MeshSpec> primitive;
  // Renderer use: the same primitive with about half the segments, drawn when the mesh is small
  // on screen (built on first use; see mesh_lod.h).
  std::shared_ptr<Mesh> lodCoarser;
  bool lodBuilt = false;

  // Renderer use: GL objects (0 until uploaded).
  struct Gpu {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    uint32_t uploadedVersion = 0;
    int indexCount = 0;
    uint32_t context = 0;  // which GL context the names belong to
  };
  Gpu gpu;

 private:
  void Changed() { ++version_; }
  void Reshaped() {
    primitive.reset();
    lodCoarser.reset();
    lodBuilt = false;
    Changed();
  }
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector4> tangents_;
  std::vector<Color> colors_;
  std::vector<Vector2> uv_;
  std::vector<uint32_t> triangles_;
  Bounds bounds_;
  uint32_t version_ = 1;
};

}  // namespace mb

// Procedural meshes that bikes, riders and levels are built from. Each is centred on its
// object's origin (the ramp fills the same box as a box of its size), in world units, with
// outward normals and UVs (on box faces v runs along z where the face contains z, else along y,
// so a road or kerb laid along z tiles along its length). Primitives are shared: asking twice for
// the same shape returns the same mesh, so the renderer can draw every copy in one instanced call.
// Do not change a shared primitive; build your own Mesh for that.
//
// In scene files a mesh is described by an object, e.g. on a MeshFilter:
//   "mesh": {"primitive": "box", "size": [2, 0.5, 4], "bevel": 0.08}
//   "mesh": {"primitive": "cylinder", "radius": 0.35, "height": 0.12, "segments": 24}
// Keys: primitive (box, sphere, cylinder, cone, capsule, plane, ramp, torus), size (box, plane
// [x, z] in size.x/size.z, ramp), radius, height, tube (torus), segments, rings,
// subdivisions (plane), bevel (box; world units, at most half the smallest side).
#pragma once

#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/render/mesh.h"

namespace mb {

struct MeshSpec {
  enum class Kind { Box, Sphere, Cylinder, Cone, Capsule, Plane, Ramp, Torus };
  Kind kind = Kind::Box;
  Vector3 size{1, 1, 1};  // box, ramp (x width, y height, z length); plane uses x and z
  float radius = 0.5f;    // sphere, cylinder, cone (base), capsule, torus (ring)
  float height = 1;       // cylinder, cone, capsule (total, caps included)
  float tube = 0.15f;     // torus tube radius
  int segments = 24;      // around the axis
  int rings = 12;         // sphere and capsule latitude bands; torus tube sides
  int subdivisions = 1;   // plane quads per side
  float bevel = 0;        // box edge chamfer, world units
};

class Primitives {
 public:
  // The shared mesh of a shape (built on first use). Sizes are clamped to sane ranges.
  static std::shared_ptr<Mesh> Get(const MeshSpec& shape);
  // A new mesh of the shape (not shared).
  static std::shared_ptr<Mesh> Build(const MeshSpec& shape);

  static std::shared_ptr<Mesh> Box(const Vector3& size = {1, 1, 1}, float bevel = 0);
  static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 12);
  static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1, int segments = 24);
  static std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1, int segments = 24);
  static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2, int segments = 24);
  static std::shared_ptr<Mesh> Plane(float width = 10, float depth = 10, int subdivisions = 1);
  static std::shared_ptr<Mesh> Ramp(const Vector3& size = {1, 1, 1});
  static std::shared_ptr<Mesh> Torus(float radius = 0.5f, float tube = 0.15f, int segments = 24,
                                     int sides = 12);

  // Drops the shared meshes nothing else holds.
  static void ReleaseUnused();
};

// The scene-file name of a kind ("box"...), and back (false for an unknown name).
const char* PrimitiveName(MeshSpec::Kind kind);
bool PrimitiveFromName(const std::string& name, MeshSpec::Kind& out);

}  // namespace mb

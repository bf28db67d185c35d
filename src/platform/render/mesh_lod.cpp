#include "platform/render/mesh_lod.h"

#include <algorithm>
#include <cmath>

namespace mb::detail {
namespace {

constexpr int kMinSegments = 6;
constexpr int kMinRings = 3;      // sphere and capsule latitude bands
constexpr int kMinTubeSides = 4;  // torus
constexpr int kLevels = 3;        // the authored mesh and two coarser ones

// Sagitta of a circle of radius r split into n equal chords around its whole turn.
float Sagitta(float r, int n) { return r * (1.0f - std::cos(math::kPi / float(std::max(n, 3)))); }

}  // namespace

float FacetError(const MeshSpec& s) {
  switch (s.kind) {
    case MeshSpec::Kind::Sphere:
    case MeshSpec::Kind::Capsule:
      // Latitude bands span half a turn: `rings` of them cut it as 2 * rings would a circle.
      return Sagitta(s.radius, std::min(s.segments, 2 * s.rings));
    case MeshSpec::Kind::Cylinder:
    case MeshSpec::Kind::Cone:
      return Sagitta(s.radius, s.segments);
    case MeshSpec::Kind::Torus:
      return std::max(Sagitta(s.radius + s.tube, s.segments), Sagitta(s.tube, s.rings));
    default:
      return 0;
  }
}

bool CoarserShape(const MeshSpec& s, MeshSpec& out) {
  out = s;
  auto halve = [](int n, int least) { return std::max(least, n / 2); };
  switch (s.kind) {
    case MeshSpec::Kind::Sphere:
    case MeshSpec::Kind::Capsule:
      out.segments = halve(s.segments, kMinSegments);
      out.rings = halve(s.rings, kMinRings);
      break;
    case MeshSpec::Kind::Cylinder:
    case MeshSpec::Kind::Cone:
      out.segments = halve(s.segments, kMinSegments);
      break;
    case MeshSpec::Kind::Torus:
      out.segments = halve(s.segments, kMinSegments);
      out.rings = halve(s.rings, kMinTubeSides);
      break;
    default:
      return false;
  }
  return out.segments != s.segments || out.rings != s.rings;
}

Mesh* LodMesh(Mesh& mesh, float pixelsPerUnit) {
  Mesh* level = &mesh;
  for (int i = 1; i < kLevels; ++i) {
    if (!level->primitive) break;
    if (!level->lodBuilt) {
      level->lodBuilt = true;
      MeshSpec coarser;
      if (CoarserShape(*level->primitive, coarser)) level->lodCoarser = Primitives::Get(coarser);
    }
    Mesh* next = level->lodCoarser.get();
    if (!next || !next->primitive) break;
    if (FacetError(*next->primitive) * pixelsPerUnit > kLodMaxErrorPixels) break;
    level = next;
  }
  return level;
}

}  // namespace mb::detail

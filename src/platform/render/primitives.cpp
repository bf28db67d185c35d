/*
 * Turns a shape description into a triangle mesh and shares the result between callers. A request
 * is clamped to usable ranges, written out as a text key and looked up in a process-wide map; on a
 * miss, one of the shape functions fills a vertex and index buffer that is then moved into a new
 * mesh. The shape functions count on the clamping for non-zero divisors and on the buffer for
 * triangle winding, so their own duty is to supply correct normals. The map holds a reference to
 * each mesh, which keeps it alive until an explicit release.
 */
#include "platform/render/primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace mb {
namespace {

constexpr float kTwoPi = 2.0f * math::kPi;
constexpr int kMaxSegments = 256;
// Floor for sizes, so that divisors such as 2 * h in the box UVs and vectors passed to normalize
// are not zero.
constexpr float kMinSize = 1e-4f;  // world units

// The three vertex arrays grow together in Add, so one index is valid in all of them. Use a fresh
// Builder for each mesh, because Finish moves the arrays out.
struct Builder {
  std::vector<Vector3> pos, nrm;
  std::vector<Vector2> uv;
  std::vector<uint32_t> tri;

  uint32_t Add(const Vector3& p, const Vector3& n, const Vector2& t) {
    pos.push_back(p);
    nrm.push_back(n);
    uv.push_back(t);
    return uint32_t(pos.size() - 1);
  }
  // Every primitive has exact normals, so each triangle is wound to face its normals' side.
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    // With a (0,0,0), b (1,0,0), c (0,0,1) the cross product is (0,-1,0). If the normals point up,
    // their sum is (0,3,0) and the dot product is -3, so b and c swap.
    Vector3 face = glm::cross(pos[b] - pos[a], pos[c] - pos[a]);
    Vector3 n = nrm[a] + nrm[b] + nrm[c];
    if (glm::dot(face, n) < 0) std::swap(b, c);
    tri.insert(tri.end(), {a, b, c});
  }
  // The corners must follow the outline in either direction; the split runs from a to c, and a
  // crossing order would make the halves overlap.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  std::shared_ptr<Mesh> Finish(const std::string& name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->SetVertices(std::move(pos));
    m->SetNormals(std::move(nrm));
    m->SetUV(std::move(uv));
    m->SetTriangles(std::move(tri));
    return m;
  }
};

// A box with chamfered edges: six inset faces, twelve edge strips and eight corner triangles
// (44 triangles; 12 without a bevel). Each chamfer vertex keeps the normal of the face it
// touches, so the edges shade softly rounded.
void BuildBox(Builder& b, const Vector3& size, float bevel) {
  const Vector3 h = size * 0.5f;
  // Stopping at the smallest half side keeps the inset from going negative. For size (2, 0.5, 4),
  // bevel 0.08 gives an inset of (0.92, 0.17, 1.92), while bevel 0.4 is cut to 0.25 and the y
  // inset becomes 0.
  const float r = std::min(bevel, std::min(h.x, std::min(h.y, h.z)));
  const Vector3 in = h - Vector3(r);
  // Texture axes of a face: v runs along z on the faces that contain it (roads and kerbs are
  // laid out along z), else along y; u takes the other axis of the face.
  auto uvAxes = [](int axis) { return std::pair<int, int>{axis == 0 ? 1 : 0, axis == 2 ? 1 : 2}; };
  // A vertex on the part of the surface that belongs to face (axis, sign).
  auto vert = [&](int axis, float sign, const Vector3& p) {
    auto [ua, va] = uvAxes(axis);
    Vector3 n(0);
    n[axis] = sign;
    // UVs are measured over the full side, so a bevel does not rescale the texture: with h 1 and
    // inset 0.92 the face spans 0.04 to 0.96.
    return b.Add(p, n, {(p[ua] + h[ua]) / (2 * h[ua]), (p[va] + h[va]) / (2 * h[va])});
  };
  // 1. Faces, inset by the bevel.
  for (int axis = 0; axis < 3; ++axis) {
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    for (float sign : {-1.0f, 1.0f}) {
      uint32_t q[4];
      // Read in pairs, the signs walk round the outline, as Quad needs.
      const float c1[4] = {-1, 1, 1, -1}, c2[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        Vector3 p(0);
        p[axis] = sign * h[axis];
        p[a1] = c1[k] * in[a1];
        p[a2] = c2[k] * in[a2];
        q[k] = vert(axis, sign, p);
      }
      b.Quad(q[0], q[1], q[2], q[3]);
    }
  }
  // Without a bevel the inset equals h, so the faces already meet and strips and corners would
  // have no area.
  if (r <= 0) return;
  // 2. Edge strips between two faces, along the third axis.
  for (int along = 0; along < 3; ++along) {
    const int fa = (along + 1) % 3, fb = (along + 2) % 3;
    for (float sa : {-1.0f, 1.0f}) {
      for (float sb : {-1.0f, 1.0f}) {
        uint32_t q[4];
        int k = 0;
        for (float end : {-1.0f, 1.0f}) {
          Vector3 onA(0), onB(0);
          onA[fa] = sa * h[fa];
          onA[fb] = sb * in[fb];
          onB[fa] = sa * in[fa];
          onB[fb] = sb * h[fb];
          onA[along] = onB[along] = end * in[along];
          q[k++] = vert(fa, sa, onA);
          q[k++] = vert(fb, sb, onB);
        }
        // q holds A and B at the low end, then A and B at the high end, so the outline is 0, 1, 3,
        // 2.
        b.Quad(q[0], q[1], q[3], q[2]);
      }
    }
  }
  // 3. Corner triangles.
  for (float sx : {-1.0f, 1.0f}) {
    for (float sy : {-1.0f, 1.0f}) {
      for (float sz : {-1.0f, 1.0f}) {
        const Vector3 s3(sx, sy, sz);
        uint32_t t[3];
        for (int axis = 0; axis < 3; ++axis) {
          // Each vertex is inset on two axes and pushed out on the third. With h (1, 0.25, 2) and
          // bevel 0.08, the all-positive corner joins (1, 0.17, 1.92), (0.92, 0.25, 1.92) and
          // (0.92, 0.17, 2).
          Vector3 p = s3 * in;
          p[axis] = s3[axis] * h[axis];
          t[axis] = vert(axis, s3[axis], p);
        }
        b.Tri(t[0], t[1], t[2]);
      }
    }
  }
}

// Rows of a lathe (sphere, capsule): latitude angle theta from the top, and a y offset.
void BuildLathe(Builder& b, float radius, int segments,
                const std::vector<std::pair<float, float>>& rows) {
  const uint32_t base = uint32_t(b.pos.size());
  // The first column is repeated at the end, so u can reach 1 at the seam instead of running back
  // to 0.
  const int cols = segments + 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    auto [theta, yOffset] = rows[i];
    for (int j = 0; j <= segments; ++j) {
      float phi = kTwoPi * float(j) / float(segments);
      // Already unit length, and also the direction from the row's centre to the vertex.
      Vector3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      b.Add(n * radius + Vector3(0, yOffset, 0), n,
            {float(j) / float(segments), 1.0f - float(i) / float(rows.size() - 1)});
    }
  }
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    for (int j = 0; j < segments; ++j) {
      uint32_t a = base + uint32_t(i * cols + j), c = base + uint32_t((i + 1) * cols + j);
      // Skip the zero-area halves at the poles.
      if (i == 0) {
        // Assumes that the first row sits at theta 0, where a and a + 1 share a position.
        b.Tri(a, c, c + 1);
      } else if (i + 2 == rows.size() && rows[i + 1].first >= math::kPi - 1e-6f) {
        // At the bottom pole c and c + 1 coincide instead; the tolerance absorbs rounding in the
        // last angle.
        b.Tri(a, a + 1, c);
      } else {
        b.Quad(a, a + 1, c + 1, c);
      }
    }
  }
}

void BuildSphere(Builder& b, float radius, int segments, int rings) {
  std::vector<std::pair<float, float>> rows;
  for (int i = 0; i <= rings; ++i) rows.push_back({math::kPi * float(i) / float(rings), 0.0f});
  BuildLathe(b, radius, segments, rows);
}

// The equator row appears twice, at +half and -half, and the band between them is the straight
// side. Radius 0.5 and height 2 give half 0.5; at height 1 that band has no height. Since v
// follows the row number, the side takes one band's share of the texture whatever its length.
void BuildCapsule(Builder& b, float radius, float height, int segments, int rings) {
  const float half = std::max(0.0f, height * 0.5f - radius);
  const int halfRings = std::max(2, rings / 2);
  std::vector<std::pair<float, float>> rows;
  for (int i = 0; i <= halfRings; ++i) {
    rows.push_back({0.5f * math::kPi * float(i) / float(halfRings), half});
  }
  for (int i = 0; i <= halfRings; ++i) {
    rows.push_back({0.5f * math::kPi * (1.0f + float(i) / float(halfRings)), -half});
  }
  BuildLathe(b, radius, segments, rows);
}

void BuildCylinder(Builder& b, float radius, float topRadius, float height, int segments) {
  const float h = height * 0.5f;
  const float slope = radius - topRadius;  // the side normal leans up by this over `height`
  for (int j = 0; j < segments; ++j) {
    float a0 = kTwoPi * float(j) / float(segments), a1 = kTwoPi * float(j + 1) / float(segments);
    auto side = [&](float a) {
      // Perpendicular to the side line: for radius 0.5, top 0 and height 1 the line goes (-0.5, 1)
      // in radius and y, the normal goes (1, 0.5), and their dot product is 0.
      return glm::normalize(Vector3(std::cos(a) * height, slope, std::sin(a) * height));
    };
    Vector3 n0 = side(a0), n1 = side(a1);
    float u0 = float(j) / float(segments), u1 = float(j + 1) / float(segments);
    uint32_t p0 = b.Add({std::cos(a0) * radius, -h, std::sin(a0) * radius}, n0, {u0, 0});
    uint32_t p1 = b.Add({std::cos(a1) * radius, -h, std::sin(a1) * radius}, n1, {u1, 0});
    uint32_t p2 = b.Add({std::cos(a1) * topRadius, h, std::sin(a1) * topRadius}, n1, {u1, 1});
    uint32_t p3 = b.Add({std::cos(a0) * topRadius, h, std::sin(a0) * topRadius}, n0, {u0, 1});
    if (topRadius > 0) {
      b.Quad(p0, p1, p2, p3);
    } else {
      // At a cone's tip p2 and p3 coincide, so the quad's second half would be empty.
      b.Tri(p0, p1, p2);
    }
  }
  // Caps have their own vertices with a flat normal, which keeps the rim a hard edge against the
  // side.
  auto cap = [&](float y, float r, float ny) {
    uint32_t centre = b.Add({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
    for (int j = 0; j < segments; ++j) {
      float a0 = kTwoPi * float(j) / float(segments), a1 = kTwoPi * float(j + 1) / float(segments);
      uint32_t p0 = b.Add({std::cos(a0) * r, y, std::sin(a0) * r}, {0, ny, 0},
                          {0.5f + 0.5f * std::cos(a0), 0.5f + 0.5f * std::sin(a0)});
      uint32_t p1 = b.Add({std::cos(a1) * r, y, std::sin(a1) * r}, {0, ny, 0},
                          {0.5f + 0.5f * std::cos(a1), 0.5f + 0.5f * std::sin(a1)});
      b.Tri(centre, p0, p1);
    }
  };
  cap(-h, radius, -1);
  if (topRadius > 0) cap(h, topRadius, 1);
}

void BuildPlane(Builder& b, float w, float d, int n) {
  const uint32_t base = uint32_t(b.pos.size());
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      float u = float(i) / float(n), v = float(j) / float(n);
      b.Add({(u - 0.5f) * w, 0, (v - 0.5f) * d}, {0, 1, 0}, {u, v});
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      uint32_t a = base + uint32_t(j * (n + 1) + i);
      // A row holds n + 1 vertices, so with n = 2 and base 0 the first quad is 0, 1, 4, 3.
      b.Quad(a, a + 1, a + uint32_t(n + 2), a + uint32_t(n + 1));
    }
  }
}

// The slope normal (0, s.z, -s.y) is perpendicular to the rise (0, s.y, s.z). Faces share no
// vertices, so the edges stay hard.
void BuildRamp(Builder& b, const Vector3& s) {
  const Vector3 h = s * 0.5f;
  // Rises from the bottom front edge (z = -h.z) to the top back edge (z = +h.z).
  Vector3 slopeN = glm::normalize(Vector3(0, s.z, -s.y));
  auto quad = [&](Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 n) {
    // C++ may run these Add calls in any order; each returns its own index, so only the vertex
    // order in the buffer can vary.
    b.Quad(b.Add(p0, n, {0, 0}), b.Add(p1, n, {1, 0}), b.Add(p2, n, {1, 1}), b.Add(p3, n, {0, 1}));
  };
  quad({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, slopeN);
  quad({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {0, -1, 0});
  quad({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 0, 1});
  for (float sx : {-1.0f, 1.0f}) {
    Vector3 n(sx, 0, 0);
    b.Tri(b.Add({sx * h.x, -h.y, -h.z}, n, {0, 0}), b.Add({sx * h.x, -h.y, h.z}, n, {1, 0}),
          b.Add({sx * h.x, h.y, h.z}, n, {1, 1}));
  }
}

void BuildTorus(Builder& b, float radius, float tube, int segments, int sides) {
  const uint32_t base = uint32_t(b.pos.size());
  for (int i = 0; i <= segments; ++i) {
    float u = kTwoPi * float(i) / float(segments);
    for (int j = 0; j <= sides; ++j) {
      float v = kTwoPi * float(j) / float(sides);
      // Points from the tube's centre circle to the surface, so scaling it by tube gives the
      // offset from c.
      Vector3 n(std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u));
      Vector3 c(radius * std::cos(u), 0, radius * std::sin(u));
      b.Add(c + n * tube, n, {float(i) / float(segments), float(j) / float(sides)});
    }
  }
  const uint32_t cols = uint32_t(sides + 1);
  for (int i = 0; i < segments; ++i) {
    for (int j = 0; j < sides; ++j) {
      uint32_t a = base + uint32_t(i) * cols + uint32_t(j);
      b.Quad(a, a + 1, a + cols + 1, a + cols);
    }
  }
}

// Non-finite sizes become 1; zero and negative ones become kMinSize. Applying it twice must change
// nothing, because Get cleans a spec before keying it and Build cleans it again.
MeshSpec Sanitised(MeshSpec s) {
  auto pos = [](float v) { return std::max(kMinSize, std::isfinite(v) ? v : 1.0f); };
  s.size = {pos(s.size.x), pos(s.size.y), pos(s.size.z)};
  s.radius = pos(s.radius);
  s.height = pos(s.height);
  s.tube = pos(s.tube);
  // Three is the fewest sides that enclose an area. At both upper limits a sphere has 257 * 257 =
  // 66049 vertices, more than 16-bit indices could address.
  s.segments = std::clamp(s.segments, 3, kMaxSegments);
  s.rings = std::clamp(s.rings, 2, kMaxSegments);
  s.subdivisions = std::clamp(s.subdivisions, 1, kMaxSegments);
  s.bevel = std::max(0.0f, std::isfinite(s.bevel) ? s.bevel : 0.0f);
  // Must follow the radius clamp. Raising the height here also lets capsules of radius 0.5 with
  // heights 0.2 and 1 share one key.
  if (s.kind == MeshSpec::Kind::Capsule) s.height = std::max(s.height, 2 * s.radius);
  return s;
}

// A default spec gives "box 1 1 1 r0.5 h1 t0.15 s24 g12 d1 b0". Any new field that affects
// geometry must be added, or different shapes would share a mesh. Fields the kind ignores count
// too, and %g keeps six significant digits.
std::string Key(const MeshSpec& s) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s %g %g %g r%g h%g t%g s%d g%d d%d b%g", PrimitiveName(s.kind),
                s.size.x, s.size.y, s.size.z, s.radius, s.height, s.tube, s.segments, s.rings,
                s.subdivisions, s.bevel);
  return buf;
}

std::map<std::string, std::shared_ptr<Mesh>>& Cache() {
  static std::map<std::string, std::shared_ptr<Mesh>> cache;
  return cache;
}

}  // namespace

const char* PrimitiveName(MeshSpec::Kind k) {
  switch (k) {
    case MeshSpec::Kind::Box:
      return "box";
    case MeshSpec::Kind::Sphere:
      return "sphere";
    case MeshSpec::Kind::Cylinder:
      return "cylinder";
    case MeshSpec::Kind::Cone:
      return "cone";
    case MeshSpec::Kind::Capsule:
      return "capsule";
    case MeshSpec::Kind::Plane:
      return "plane";
    case MeshSpec::Kind::Ramp:
      return "ramp";
    case MeshSpec::Kind::Torus:
      return "torus";
  }
  return "box";
}

// Searches through PrimitiveName so both directions agree. The loop relies on Torus being the last
// kind, and out is untouched on failure.
bool PrimitiveFromName(const std::string& name, MeshSpec::Kind& out) {
  for (int k = 0; k <= int(MeshSpec::Kind::Torus); ++k) {
    if (name == PrimitiveName(MeshSpec::Kind(k))) {
      out = MeshSpec::Kind(k);
      return true;
    }
  }
  // An alias for reading only: the kind's name comes back as "ramp".
  if (name == "wedge") {
    out = MeshSpec::Kind::Ramp;
    return true;
  }
  return false;
}

std::shared_ptr<Mesh> Primitives::Build(const MeshSpec& in) {
  const MeshSpec s = Sanitised(in);
  Builder b;
  switch (s.kind) {
    case MeshSpec::Kind::Box:
      BuildBox(b, s.size, s.bevel);
      break;
    case MeshSpec::Kind::Sphere:
      BuildSphere(b, s.radius, s.segments, s.rings);
      break;
    case MeshSpec::Kind::Cylinder:
      BuildCylinder(b, s.radius, s.radius, s.height, s.segments);
      break;
    case MeshSpec::Kind::Cone:
      BuildCylinder(b, s.radius, 0, s.height, s.segments);
      break;
    case MeshSpec::Kind::Capsule:
      BuildCapsule(b, s.radius, s.height, s.segments, s.rings);
      break;
    case MeshSpec::Kind::Plane:
      BuildPlane(b, s.size.x, s.size.z, s.subdivisions);
      break;
    case MeshSpec::Kind::Ramp:
      BuildRamp(b, s.size);
      break;
    case MeshSpec::Kind::Torus:
      BuildTorus(b, s.radius, s.tube, s.segments, s.rings);
      break;
  }
  auto mesh = b.Finish(PrimitiveName(s.kind));
  // Records the clamped spec, not the caller's raw values.
  mesh->primitive = std::make_shared<const MeshSpec>(s);
  return mesh;
}

std::shared_ptr<Mesh> Primitives::Get(const MeshSpec& shape) {
  const MeshSpec s = Sanitised(shape);
  // A new key inserts a null pointer, which the next line fills through the reference.
  auto& slot = Cache()[Key(s)];
  if (!slot) slot = Build(s);
  return slot;
}

void Primitives::ReleaseUnused() {
  auto& c = Cache();
  for (auto it = c.begin(); it != c.end();) {
    // A count of 1 means only the map holds the mesh. erase returns the next iterator, so the loop
    // must not advance again.
    it = it->second.use_count() <= 1 ? c.erase(it) : std::next(it);
  }
}

std::shared_ptr<Mesh> Primitives::Box(const Vector3& size, float bevel) {
  MeshSpec s;
  s.size = size;
  s.bevel = bevel;
  return Get(s);
}
std::shared_ptr<Mesh> Primitives::Sphere(float radius, int segments, int rings) {
  MeshSpec s;
  s.kind = MeshSpec::Kind::Sphere;
  s.radius = radius;
  s.segments = segments;
  s.rings = rings;
  return Get(s);
}
std::shared_ptr<Mesh> Primitives::Cylinder(float radius, float height, int segments) {
  MeshSpec s;
  s.kind = MeshSpec::Kind::Cylinder;
  s.radius = radius;
  s.height = height;
  s.segments = segments;
  return Get(s);
}
std::shared_ptr<Mesh> Primitives::Cone(float radius, float height, int segments) {
  MeshSpec s;
  s.kind = MeshSpec::Kind::Cone;
  s.radius = radius;
  s.height = height;
  s.segments = segments;
  return Get(s);
}
std::shared_ptr<Mesh> Primitives::Capsule(float radius, float height, int segments) {
  MeshSpec s;
  s.kind = MeshSpec::Kind::Capsule;
  s.radius = radius;
  s.height = height;
  s.segments = segments;
  return Get(s);
}
std::shared_ptr<Mesh> Primitives::Plane(float width, float depth, int subdivisions) {
  MeshSpec s;
  s.kind = MeshSpec::Kind::Plane;
  // The plane ignores y, but the key includes it, so a fixed 1 lets equal planes match.
  s.size = {width, 1, depth};
  s.subdivisions = subdivisions;
  return Get(s);
}
std::shared_ptr<Mesh> Primitives::Ramp(const Vector3& size) {
  MeshSpec s;
  s.kind = MeshSpec::Kind::Ramp;
  s.size = size;
  return Get(s);
}
std::shared_ptr<Mesh> Primitives::Torus(float radius, float tube, int segments, int sides) {
  MeshSpec s;
  s.kind = MeshSpec::Kind::Torus;
  s.radius = radius;
  s.tube = tube;
  s.segments = segments;
  // The tube's side count travels in rings, which Build hands to BuildTorus.
  s.rings = sides;
  return Get(s);
}

}  // namespace mb

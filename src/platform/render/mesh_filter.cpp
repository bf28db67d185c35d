/*
 * Turns a primitive description from a scene file into a mesh and back. Reading settles the
 * primitive's kind first, then goes through the keys and puts accepted values over the defaults of
 * a MeshSpec, from which Primitives supplies the mesh. Writing relies on the MeshSpec kept with
 * the mesh, so a mesh whose arrays were set by game code is saved as null.
 */
#include "platform/render/mesh_filter.h"

#include "platform/render/primitives.h"

namespace mb {

// On a failure `out` keeps the mesh it had.
void FieldCodec<std::shared_ptr<Mesh>>::Read(const Json& j, std::shared_ptr<Mesh>& out,
                                             ReadContext& ctx) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  if (!j.is_object()) return ctx.Fail("a mesh description such as {\"primitive\": \"box\"}");
  MeshSpec shape;
  auto prim = j.find("primitive");
  if (prim == j.end() || !prim->is_string()) {
    ReadContext::Scope s(ctx, "primitive");
    return ctx.Fail("a primitive name (box, sphere, cylinder, cone, capsule, plane, ramp, torus)");
  }
  if (!PrimitiveFromName(prim->get<std::string>(), shape.kind)) {
    ReadContext::Scope s(ctx, "primitive");
    return ctx.Fail("one of box, sphere, cylinder, cone, capsule, plane, ramp, torus");
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    ReadContext::Scope s(ctx, key);
    // A failure returns from the lambda only: the field keeps its default and the loop goes on to
    // the next key.
    auto number = [&](float& f, float lo, float hi) {
      if (!it->is_number()) return ctx.Fail("a number");
      double v = it->get<double>();
      // Negating the whole range test also refuses NaN, which fails both comparisons. The test is
      // done in double, before a huge value is narrowed to float.
      if (!(v >= lo && v <= hi)) {
        return ctx.Fail("a number from " + std::to_string(lo) + " to " + std::to_string(hi));
      }
      f = float(v);
    };
    auto count = [&](int& n, int lo, int hi) {
      // A value written as 12.0 is refused, as JSON holds it as a float. Reading 64 bits lets
      // 5000000000 be compared before it is narrowed to int.
      if (!it->is_number_integer() || it->get<int64_t>() < lo || it->get<int64_t>() > hi) {
        return ctx.Fail("an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
      }
      n = it->get<int>();
    };
    constexpr float kMax = 100000;  // world units
    if (key == "primitive") {
      continue;
    } else if (key == "size") {
      FieldCodec<Vector3>::Read(*it, shape.size, ctx);
      // After a failure the size may not hold the file's values, so its range is not judged.
      if (!ctx.failed() && (shape.size.x <= 0 || shape.size.y <= 0 || shape.size.z <= 0 ||
                            shape.size.x > kMax || shape.size.y > kMax || shape.size.z > kMax)) {
        ctx.Fail("three sizes above 0");
      }
    } else if (key == "radius") {
      number(shape.radius, 1e-4f, kMax);
    } else if (key == "height") {
      number(shape.height, 1e-4f, kMax);
    } else if (key == "tube") {
      number(shape.tube, 1e-4f, kMax);
    } else if (key == "bevel") {
      // Unlike the lengths above, a bevel may be 0.
      number(shape.bevel, 0, kMax);
    } else if (key == "segments") {
      count(shape.segments, 3, 256);
    } else if (key == "rings") {
      count(shape.rings, 2, 256);
    } else if (key == "subdivisions") {
      count(shape.subdivisions, 1, 256);
    } else {
      // An unknown key is an error, so a misspelt one is not silently ignored.
      ctx.Fail(
          "a mesh key (primitive, size, radius, height, tube, bevel, segments, rings, "
          "subdivisions)");
    }
  }
  if (!ctx.failed()) out = Primitives::Get(shape);
}

Json FieldCodec<std::shared_ptr<Mesh>>::Write(const std::shared_ptr<Mesh>& m) {
  // Every parameter is written whatever the kind, and Read accepts them all for any kind.
  if (!m || !m->primitive) return nullptr;
  const MeshSpec& s = *m->primitive;
  Json j{{"primitive", PrimitiveName(s.kind)}};
  j["size"] = FieldCodec<Vector3>::Write(s.size);
  j["radius"] = s.radius;
  j["height"] = s.height;
  j["tube"] = s.tube;
  j["bevel"] = s.bevel;
  j["segments"] = s.segments;
  j["rings"] = s.rings;
  j["subdivisions"] = s.subdivisions;
  return j;
}

void MeshFilter::Reflect(Reflector& r) { r.Field("mesh", &MeshFilter::mesh); }

}  // namespace mb

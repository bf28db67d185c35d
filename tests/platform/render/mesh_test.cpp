// Procedural primitives (winding, normals, sizes, sharing, coarser levels of detail), dynamic
// mesh edits, meshes and materials in scene files, and the choice of anti-aliasing.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"
#include "platform/core/log.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_lod.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/render/renderer.h"
#include "platform/render/textures.h"

namespace mb {
namespace {

// Exercises the rendering layer mostly without drawing: shape generation, level-of-detail choice,
// anti-aliasing choice, texture pixel storage, mesh edits and scene loading. A table of shapes and
// expected bounds feeds the geometry test, which rebuilds each mesh and checks it triangle by
// triangle. The later plain tests call the mesh, texture and option functions directly and compare
// pointers where sharing or caching matters. The scene tests go through a fixture that registers
// the render component types before any JSON is loaded, since the scenes name those types.
struct PrimitiveCase {
  const char* label;
  MeshSpec shape;
  Vector3 size;  // expected bounds
};

// Sets only the kind and leaves the other fields at their defaults; the sphere, cylinder and cone
// cases rely on those defaults giving a 1 x 1 x 1 shape.
MeshSpec ShapeOf(MeshSpec::Kind k) {
  MeshSpec s;
  s.kind = k;
  return s;
}

std::vector<PrimitiveCase> Cases() {
  using K = MeshSpec::Kind;
  MeshSpec box = ShapeOf(K::Box);
  box.size = {2, 1, 4};
  MeshSpec bevelled = box;
  // The bevel is cut into the box, so the expected bounds stay those of the plain box.
  bevelled.bevel = 0.2f;
  MeshSpec plane = ShapeOf(K::Plane);
  // A plane is flat: the y size of 1 has no effect and the expected height is 0.
  plane.size = {10, 1, 6};
  plane.subdivisions = 3;
  MeshSpec ramp = ShapeOf(K::Ramp);
  ramp.size = {2, 1, 3};
  MeshSpec capsule = ShapeOf(K::Capsule);
  capsule.radius = 0.5f;
  // Height is the full length including the round caps, so radius 0.5 and height 3 give bounds of
  // 1 x 3 x 1.
  capsule.height = 3;
  MeshSpec torus = ShapeOf(K::Torus);
  // Radius runs to the middle of the tube: the width is 2 * (1 + 0.25) = 2.5 and the thickness is
  // 2 * 0.25 = 0.5.
  torus.radius = 1;
  torus.tube = 0.25f;
  return {{"box", box, {2, 1, 4}},
          {"bevelled box", bevelled, {2, 1, 4}},
          {"sphere", ShapeOf(K::Sphere), {1, 1, 1}},
          {"cylinder", ShapeOf(K::Cylinder), {1, 1, 1}},
          {"cone", ShapeOf(K::Cone), {1, 1, 1}},
          {"capsule", capsule, {1, 3, 1}},
          {"plane", plane, {10, 0, 6}},
          {"ramp", ramp, {2, 1, 3}},
          {"torus", torus, {2.5f, 0.5f, 2.5f}}};
}

TEST(PrimitivesTest, ShapesHaveTheirSizeAndFaceOutwards) {
  for (const PrimitiveCase& c : Cases()) {
    auto m = Primitives::Build(c.shape);
    ASSERT_TRUE(m->IsDrawable()) << c.label;
    Vector3 size = m->bounds().size();
    EXPECT_NEAR(size.x, c.size.x, 0.02f) << c.label;
    EXPECT_NEAR(size.y, c.size.y, 0.02f) << c.label;
    EXPECT_NEAR(size.z, c.size.z, 0.02f) << c.label;
    const auto& v = m->vertices();
    const auto& n = m->normals();
    const auto& t = m->triangles();
    for (const Vector3& nn : n) EXPECT_NEAR(glm::length(nn), 1, 1e-4) << c.label;
    for (size_t i = 0; i < t.size(); i += 3) {
      // The length of this cross product is twice the triangle's area, and its direction depends
      // on the winding order.
      Vector3 face = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
      // A triangle with almost no area has no usable direction and would fail the strict
      // greater-than check below.
      if (glm::length(face) < 1e-9f) continue;  // pole slivers
      // The front (cross(b - a, c - a)) is the side the normals point to...
      EXPECT_GT(glm::dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]), 0) << c.label << " tri " << i;
      // ...and, for shapes around their centre, away from it.
      if (c.shape.kind != MeshSpec::Kind::Torus && c.shape.kind != MeshSpec::Kind::Plane) {
        // A torus is left out because the inner side of its ring faces the centre, and a plane
        // because its centre lies in its own surface. A face passing through the bounds centre
        // gives a dot product near zero, hence the small negative allowance.
        Vector3 centroid = (v[t[i]] + v[t[i + 1]] + v[t[i + 2]]) / 3.0f;
        EXPECT_GE(glm::dot(face, centroid - m->bounds().center), -1e-6f) << c.label << " tri " << i;
      }
    }
  }
}

// Equal parameters must return the same pointer, while a differing bevel alone must give another
// mesh.
TEST(PrimitivesTest, SameShapeIsSharedSoItBatches) {
  auto a = Primitives::Box({1, 2, 3}, 0.1f);
  auto b = Primitives::Box({1, 2, 3}, 0.1f);
  auto c = Primitives::Box({1, 2, 3});
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  ASSERT_TRUE(a->primitive);
  EXPECT_EQ(a->primitive->kind, MeshSpec::Kind::Box);
}

// Far away a round primitive is drawn with fewer segments, but never so few that its outline
// moves by more than the allowed pixels; shapes without segments and meshes edited after they
// were built keep their own triangles.
TEST(PrimitivesTest, RoundShapesDrawCoarserOnlyWhereTheFacetsStayBelowAPixel) {
  using K = MeshSpec::Kind;
  for (K kind : {K::Sphere, K::Cylinder, K::Cone, K::Capsule, K::Torus}) {
    MeshSpec shape = ShapeOf(kind);
    shape.radius = 1;
    shape.height = 3;
    shape.tube = 0.25f;
    SCOPED_TRACE(PrimitiveName(kind));
    auto mesh = Primitives::Get(shape);
    // Up close: the authored mesh.
    EXPECT_EQ(detail::LodMesh(*mesh, 500), mesh.get());
    // Smaller and smaller on screen: fewer triangles, each level within the error bound.
    size_t lastTriangles = mesh->triangles().size();
    // The scale falls from step to step, so the triangle count may stay level or drop but must not
    // rise.
    for (float pixelsPerUnit : {60.0f, 20.0f, 4.0f, 0.5f}) {
      Mesh* level = detail::LodMesh(*mesh, pixelsPerUnit);
      ASSERT_TRUE(level->primitive);
      EXPECT_EQ(level->primitive->kind, kind);
      EXPECT_LE(level->triangles().size(), lastTriangles);
      lastTriangles = level->triangles().size();
      // The authored mesh is exempt from the bound, as it is returned when no coarser level is
      // chosen, whatever its own facet error.
      if (level != mesh.get()) {
        EXPECT_LE(detail::FacetError(*level->primitive) * pixelsPerUnit,
                  detail::kLodMaxErrorPixels);
      }
    }
    EXPECT_LT(lastTriangles, mesh->triangles().size() / 3) << "a speck of a shape is cheap";
    // The coarsest level keeps a recognisable shape.
    Mesh* coarsest = detail::LodMesh(*mesh, 0.001f);
    // Even at a thousandth of a pixel per unit the segment count stops at a floor of at least 6.
    EXPECT_GE(coarsest->primitive->segments, 6);
    EXPECT_EQ(detail::LodMesh(*mesh, 0.001f), coarsest) << "levels are built once";
  }
  auto box = Primitives::Box({1, 1, 1});
  EXPECT_EQ(detail::LodMesh(*box, 0.01f), box.get());
  auto own = Primitives::Build(ShapeOf(K::Sphere));
  // Writing back identical positions still counts as an edit: it clears the primitive record, and
  // without that record the mesh is returned as it is at any scale.
  own->SetVertices(own->vertices());
  EXPECT_FALSE(own->primitive) << "an edited mesh is no longer the shape it was built from";
  EXPECT_EQ(detail::LodMesh(*own, 0.01f), own.get());
}

TEST(RendererOptionsTest, AntiAliasingFollowsTheSettingAndTheRasteriser) {
  struct Case {
    const char* setting;
    bool software;
    int samples;
    AntiAliasing expected;
  };
  // "auto" takes MSAA only on hardware with enough samples, and one sample is not enough. An
  // explicit "msaa" is honoured on a software rasteriser too, but falls back to FXAA when there
  // are 0 samples.
  const Case cases[] = {
      {"auto", false, 4, AntiAliasing::Msaa}, {"auto", true, 4, AntiAliasing::Fxaa},
      {"msaa", true, 4, AntiAliasing::Msaa},  {"msaa", false, 0, AntiAliasing::Fxaa},
      {"auto", false, 1, AntiAliasing::Fxaa}, {"fxaa", false, 4, AntiAliasing::Fxaa},
      {"off", true, 4, AntiAliasing::Off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + (c.software ? " software" : " gpu"));
    EXPECT_EQ(ChooseAntiAliasing(c.setting, c.software, c.samples), c.expected);
  }
  LogCapture log;
  // The unknown word still yields a working mode, the same one "auto" gives for a software
  // rasteriser.
  EXPECT_EQ(ChooseAntiAliasing("smooth", true, 4), AntiAliasing::Fxaa);
  EXPECT_TRUE(log.Contains("AntiAliasing \"smooth\"")) << "a typo is reported, not ignored";

  EXPECT_TRUE(IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(IsSoftwareRenderer("softpipe"));
  EXPECT_FALSE(IsSoftwareRenderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
  // This hardware driver string also mentions LLVM, so that word alone must not mark a renderer as
  // software.
  EXPECT_FALSE(IsSoftwareRenderer("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"));
}

// Renderers drop a texture's CPU copy after uploading it when it can be made again: a built-in
// pattern comes back pixel for pixel; pixels set by hand have no source and stay.
TEST(TextureTest, ReleasedPixelsComeBackFromTheSourceOrStay) {
  for (const char* name : {"grass", "lane", "kerb"}) {
    auto t = Textures::Find(name);
    ASSERT_TRUE(t) << name;
    // Held by value, because a reference into the texture would not preserve the old pixels across
    // the release.
    const std::vector<uint8_t> before = t->pixels();
    t->ReleasePixels();
    EXPECT_EQ(t->pixels(), before) << name;
  }
  auto mine = Texture::FromPixels(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  auto painted = Texture::FromPixels(1, 1, {0, 0, 0, 0});
  // If this source survived the SetPixels call below, the release would bring back nines instead
  // of the painted 1, 2, 3, 4.
  painted->SetSource([] { return std::vector<uint8_t>{9, 9, 9, 9}; });
  painted->SetPixels({1, 2, 3, 4});  // drawn over: the source no longer makes these pixels
  for (auto* t : {mine.get(), painted.get()}) {
    const std::vector<uint8_t> before = t->pixels();
    t->ReleasePixels();
    EXPECT_EQ(t->pixels(), before);
  }
}

TEST(MeshTest, DynamicEditsBumpTheVersionAndBadTrianglesAreRefused) {
  Mesh m;
  m.name = "marks";
  uint32_t v0 = m.version();
  m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}});
  m.SetColors({{0, 0, 0, 0.5f}, {0, 0, 0, 0.5f}, {0, 0, 0, 1}, {0, 0, 0, 1}});
  m.SetUV({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  // For the first triangle the edges are (0, 0, 1) and (1, 0, 0), whose cross product is (0, 1,
  // 0), so it faces up; the second gives the same direction.
  m.SetTriangles({0, 2, 1, 2, 3, 1});
  EXPECT_GT(m.version(), v0);
  EXPECT_TRUE(m.IsDrawable());
  m.RecalculateNormals();
  EXPECT_NEAR(m.normals()[0].y, 1, 1e-5) << "wound to face up";
  EXPECT_EQ(m.bounds().size(), Vector3(1, 0, 1));

  LogCapture log;
  // Index 7 is out of range for four vertices. The whole list is refused and the earlier valid
  // triangles go too, with an error that names the mesh.
  m.SetTriangles({0, 1, 7});
  EXPECT_TRUE(log.Contains(LogLevel::Error, "marks"));
  EXPECT_TRUE(m.triangles().empty());
  // Two indices do not make a whole triangle, so this list is refused as well.
  m.SetTriangles({0, 1});
  EXPECT_TRUE(m.triangles().empty());

  // Valid triangles are put back first, so the colour count is what makes the mesh undrawable.
  m.SetTriangles({0, 2, 1});
  m.SetColors({Color::White()});  // one colour for four vertices
  EXPECT_FALSE(m.IsDrawable());
  m.Clear();
  EXPECT_EQ(m.vertexCount(), 0);
  EXPECT_FALSE(m.IsDrawable());
}

class RenderSceneFileTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Runs after the base set-up and before each test loads a scene containing MeshFilter or
    // MeshRenderer.
    RegisterRenderTypes();
  }
  // Expects the load to fail and returns the message, so callers can check its wording.
  static std::string Error(const std::string& json) {
    std::string error;
    EXPECT_FALSE(SceneFile::LoadIntoSceneFromText(json, "bad-scene", error));
    return error;
  }
};

TEST_F(RenderSceneFileTest, MeshesAndMaterialsFromJson) {
  LoadScene(R"({"objects": [
    {"name": "Hurdle", "components": [
      {"type": "MeshFilter", "mesh": {"primitive": "box", "size": [3, 0.9, 0.35], "bevel": 0.05}},
      {"type": "MeshRenderer", "castShadows": false,
       "material": {"color": [1, 0.8, 0, 1], "texture": "stripes", "tiling": [3, 1],
                    "renderMode": "opaque", "smoothness": 0.4}}]},
    {"name": "Sea", "components": [
      {"type": "MeshFilter", "mesh": {"primitive": "plane", "size": [50, 1, 50], "subdivisions": 20}},
      {"type": "MeshRenderer", "material": {"shading": "water"}}]}]})");
  GameObject* h = GameObject::Find("Hurdle");
  ASSERT_TRUE(h);
  auto* r = h->GetComponent<MeshRenderer>();
  // The scene gives the mesh to the MeshFilter, yet it is read here through the renderer on the
  // same object.
  ASSERT_TRUE(r && r->mesh());
  EXPECT_NEAR(r->mesh()->bounds().size().x, 3, 1e-4);
  EXPECT_FALSE(r->castShadows);
  // Compares pointers: the material must hold the same texture that a lookup by name returns.
  EXPECT_EQ(r->material.texture, Textures::Find("stripes"));
  EXPECT_EQ(r->material.tiling, Vector2(3, 1));
  EXPECT_EQ(GameObject::Find("Sea")->GetComponent<MeshRenderer>()->material.shading,
            Shading::Water);
  // Clones share the primitive.
  GameObject* copy = Instantiate(h);
  EXPECT_EQ(copy->GetComponent<MeshRenderer>()->mesh(), r->mesh());
}

TEST_F(RenderSceneFileTest, BadMeshesAndMaterialsNameTheFault) {
  // The expected text is the JSON key at fault, covering unknown names, an unknown key,
  // out-of-range numbers and a string where an object belongs.
  struct Case {
    const char* components;
    const char* expected;
  } cases[] = {
      {R"({"type": "MeshFilter", "mesh": {"primitive": "pyramid"}})", "primitive"},
      {R"({"type": "MeshFilter", "mesh": {"primitive": "box", "colour": 3}})", "colour"},
      {R"({"type": "MeshFilter", "mesh": {"primitive": "sphere", "segments": 1}})", "segments"},
      {R"({"type": "MeshFilter", "mesh": {"primitive": "box", "size": [1, -1, 1]}})", "size"},
      {R"({"type": "MeshFilter", "mesh": "box"})", "mesh"},
      {R"({"type": "MeshRenderer", "material": {"texture": "marble"}})", "texture"},
      {R"({"type": "MeshRenderer", "material": {"shading": "toon"}})", "shading"},
  };
  for (const Case& c : cases) {
    std::string json =
        std::string(R"({"objects": [{"name": "A", "components": [)") + c.components + "]}]}";
    std::string error = Error(json);
    // The message must name the scene as well as the key, so that the faulty file can be found.
    EXPECT_NE(error.find("bad-scene"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  EXPECT_EQ(GameObject::Find("A"), nullptr) << "nothing half-loaded";
}

}  // namespace
}  // namespace mb

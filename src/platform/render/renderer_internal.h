// Internal to the 3D renderer's .cpp files: the GL renderer system and what its passes share.
// Where each part lives:
//   renderer.cpp           the frame: cameras in order, each camera's passes, the public calls
//   renderer_programs.cpp  GL programs and objects: start-up, shut-down, mesh uploads
//   renderer_shadow.cpp    the sun's shadow map
//   renderer_batches.cpp   visible renderers gathered into batches, lights, the mesh passes
//   renderer_effects.cpp   sky, particles and debug lines
//   renderer_resolve.cpp   the scene target and its resolve (multisampling or FXAA) to the screen
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/settings.h"
#include "platform/loop/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/render/render_scale.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"

namespace mb {
class Texture;
}

namespace mb::detail {

// The renderer's settings (RendererSettings lists them for the program's start-up).
inline const SettingDecl kMsaaSetting{"MSAA", SettingKind::Int, "4", 0, 16};
inline const SettingDecl kShadowMapSizeSetting{"ShadowMapSize", SettingKind::Int, "1024", 256,
                                               8192};  // texels a side
inline const SettingDecl kMeshLodSetting{"MeshLod", SettingKind::Bool, "true"};
inline const SettingDecl kAntiAliasingSetting{
    "AntiAliasing", SettingKind::Choice, "auto", 0, 0, "auto, msaa, fxaa, off"};
inline const SettingDecl kRenderProfileSetting{"RenderProfile", SettingKind::Bool, "false"};
// "auto" or a fraction 0.25 ... 1 of the screen (render_scale.h checks it); empty: the platform's
// default.
inline const SettingDecl kRenderScaleSetting{"RenderScale", SettingKind::Text, ""};

// A GL program linked the first time a frame needs it (GlRenderer::Use): a level uses a dozen
// of the mesh shader's variants, and each linked one holds megabytes in a software driver.
struct Program {
  GLuint id = 0;
  const char* vertex = nullptr;  // sources without the header (shaders.h)
  const char* fragment = nullptr;
  const char* label = "";
  std::string defines;
  bool failed = false;  // did not link: logged once, never tried again
  std::unordered_map<std::string, GLint> locations;
  GLint operator[](const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    GLint loc = glGetUniformLocation(id, name);
    locations.emplace(name, loc);
    return loc;
  }
};

// The shaders' gamma 2 (see ToLinear there).
inline Vector3 Linear(const Color& c) {
  return {std::max(0.0f, c.r) * c.r, std::max(0.0f, c.g) * c.g, std::max(0.0f, c.b) * c.b};
}
inline Vector3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The shaders' fog uniform: distance * x + y is 0 at the fog's start and 1 at its end (both 0,
// no fog, when it is off or its range is empty).
inline Vector2 FogScaleOffset(const Environment& env) {
  if (!env.fog || env.fogEnd <= env.fogStart) return Vector2(0);
  const float scale = 1.0f / (env.fogEnd - env.fogStart);
  return {scale, -env.fogStart * scale};
}

// The largest stretch of a model matrix: a unit in the mesh is at most this long in the world.
// World units from `p` to the nearest point of the box (0 inside it).
inline float NearestDistance(const Bounds& b, const Vector3& p) {
  return glm::length(glm::max(glm::abs(p - b.center) - b.extents, Vector3(0)));
}

inline float MaxScale(const Matrix4& model) {
  return std::sqrt(std::max({glm::dot(Vector3(model[0]), Vector3(model[0])),
                             glm::dot(Vector3(model[1]), Vector3(model[1])),
                             glm::dot(Vector3(model[2]), Vector3(model[2]))}));
}

// Frustum planes (a, b, c, d with the normal pointing inside) from a view-projection matrix.
struct Frustum {
  Vector4 planes[6];
  explicit Frustum(const Matrix4& m) {
    Matrix4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
  }
  bool Visible(const Bounds& b) const {
    for (const Vector4& p : planes) {
      Vector3 n(p);
      float r = std::fabs(n.x) * b.extents.x + std::fabs(n.y) * b.extents.y +
                std::fabs(n.z) * b.extents.z;
      if (glm::dot(n, b.center) + p.w < -r) return false;
    }
    return true;
  }
};

// Per-instance data of the mesh pass: model matrix, colour, emission + smoothness, texture
// tiling (two spare). Tiling travels per instance so that road slabs, floors and kerbs of one
// texture cut to different lengths still share a draw.
struct Instance {
  float model[16];
  float color[4];
  float emission[4];
  float tiling[4];
};
static_assert(sizeof(Instance) == 112);
// Vertex attributes 4 ... 4 + kInstanceAttributes - 1 hold an Instance.
inline constexpr int kInstanceAttributes = 7;

struct ParticleInstance {
  float posSize[4];
  float color[4];
  float spin;
};

struct LineVertex {
  float pos[3];
  float color[4];
};

// Point-light slots of the mesh shader variants: a draw uses the smallest that holds its lights.
inline constexpr int kLightSlots[] = {0, 1, 2, 4, 8};
inline constexpr int kLightVariants = int(sizeof kLightSlots / sizeof kLightSlots[0]);
static_assert(kLightSlots[kLightVariants - 1] == Light::kMaxPointLights);

// A software rasteriser (llvmpipe) draws each flushed piece of work as a scene of its own: it
// wakes every one of its threads and waits for all of them at the end. Flushing every few
// batches (so that they draw while the rest is submitted) cost more in those wake-ups and waits
// than it won, loaded machine or quiet: a frame is three scenes, the shadow map, the camera's
// passes, and the resolve with the UI.

inline int LightVariant(uint32_t mask) {
  const int n = std::popcount(mask);
  int v = 0;
  while (kLightSlots[v] < n) ++v;
  return v;
}

struct BatchKey {
  Mesh* mesh;
  Texture* texture;
  int shading, mode;
  bool receive, vertexColors, doubleSided;
  uint32_t lights;  // point lights reaching the object, a bit mask over the frame's lights
  bool operator==(const BatchKey& o) const {
    return mesh == o.mesh && texture == o.texture && shading == o.shading && mode == o.mode &&
           receive == o.receive && vertexColors == o.vertexColors && doubleSided == o.doubleSided &&
           lights == o.lights;
  }
  bool operator<(const BatchKey& o) const {
    if (shading != o.shading) return shading < o.shading;
    if (texture != o.texture) return texture < o.texture;
    if (mesh != o.mesh) return mesh < o.mesh;
    if (lights != o.lights) return lights < o.lights;
    if (receive != o.receive) return receive < o.receive;
    if (vertexColors != o.vertexColors) return vertexColors < o.vertexColors;
    return doubleSided < o.doubleSided;
  }
};

struct MeshDrawItem {
  BatchKey key;
  Instance inst;
  Bounds bounds;  // world space
  float depth;    // distance from the camera along its forward
};

// An opaque renderer drawn into the shadow map.
struct ShadowCaster {
  Mesh* mesh;
  bool cull;  // back faces culled (closed primitives)
  Matrix4 model;
};

// A run of draw items with one key: one instanced draw call.
struct Batch {
  size_t begin, end;
  float nearest;  // smallest depth, for drawing opaque batches front to back
  // Flat planes (grass, sea) hide nothing standing on them: they draw after the other opaque
  // batches, highest first, so the depth test skips every floor pixel already covered.
  bool floor;
  float top;  // world height of the highest instance's top, for ordering floors
};

// ---------------------------------------------------------------------------------------------

class GlRenderer final : public EngineSystem {
 public:
  bool Init();
  void Shutdown();
  void Render() override { Frame(); }
  void Frame();

  RenderStats stats;
  bool ready = false;
  AntiAliasing antiAliasing() const { return aa_; }
  bool profile = false;
  // Adds the time since the last mark to `slot` (after glFinish) when profiling.
  void Mark(float* slot) {
    if (!profile) return;
    glFinish();
    auto now = std::chrono::steady_clock::now();
    if (slot) *slot += std::chrono::duration<float, std::milli>(now - lastMark_).count();
    lastMark_ = now;
  }
  std::chrono::steady_clock::time_point lastMark_;
  std::vector<GLuint> deadBuffers, deadArrays, deadTextures;

 private:
  // Start-up steps.
  void ReadSettings();
  void DescribePrograms();
  // Links `p` if it is not yet and makes it current; false (nothing to draw with) if it does
  // not link.
  bool Use(Program& p);
  void CreateVertexArrays();
  bool CreateShadowMap();
  void CreateWhiteTexture();
  void EnsureTargets(int w, int h, AntiAliasing mode);
  // The fraction of the screen the 3D frame is drawn at this frame (the "RenderScale" setting).
  float NextScale();
  void UploadMesh(Mesh& m);
  void FlushReleases();
  std::vector<Camera*> ActiveCameras() const;
  void DrawCamera(Camera& cam);
  void CollectItems(const Camera& cam, const Matrix4& viewProj, const Vector3& camPos);
  void ClearViewport(const Camera& cam);
  void Resolve(int w, int h);
  void ChooseLights(const Vector3& camPos);
  void ShadowPass(Camera& cam, const Matrix4& camView);
  Matrix4 FitShadowBox(const Camera& cam, const Matrix4& camView);
  void CollectCasters(const Matrix4& lightViewProj);
  void DrawCasters(const Matrix4& lightViewProj);
  void DrawSky(const Matrix4& viewProj, const Vector3& camPos);
  void DrawBatches(std::vector<MeshDrawItem>& items, bool transparent, const Matrix4& viewProj,
                   const Vector3& camPos);
  void MakeBatches(std::vector<MeshDrawItem>& items, bool transparent);
  void SetPassState(bool transparent);
  void DrawBatchList(const std::vector<MeshDrawItem>& items, bool transparent,
                     const Matrix4& viewProj, const Vector3& camPos);
  void DrawParticles(const Matrix4& view, const Matrix4& viewProj, const Vector3& camPos);
  // Makes the driver compile the particle program for both blend modes with a draw that covers
  // no pixel (see DrawParticles).
  void WarmParticles();
  bool particlesWarm_ = false;
  uint64_t frames_ = 0;  // frames drawn since the renderer started
  void DrawDebug(const Matrix4& viewProj);
  void SetMeshInstanceLayout(size_t byteOffset);
  void SetCommonUniforms(Program& p, const Vector3& camPos);
  // The level of `m` to draw with `model` when its nearest point is `depth` world units in front
  // of the camera (levels of detail off, or no depth yet: `m`).
  Mesh* CameraLevel(Mesh* m, const Matrix4& model, float depth) const;
  // A plain box, plane, sphere, cylinder or cone of any size is the unit one of its kind and
  // segments stretched by the model matrix (the UVs span each face whatever the size, and the
  // shader's normal transform is exact for a stretch): every road slab, kerb, block and post of
  // a shape then shares one mesh, and a draw.
  void UnitShape(Mesh*& m, Matrix4& model);
  std::map<std::tuple<int, int, int, int>, std::shared_ptr<Mesh>> unitShapes_;
  // Point lights whose range reaches the box lo...hi, as a bit mask over points_.
  uint32_t LightsReaching(const Vector3& lo, const Vector3& hi) const;
  void SetBatchLights(Program& p, uint32_t mask, uint32_t& lastMask);

  // [shading][has texture][light slots][receives shadows]
  Program meshVariants_[3][2][kLightVariants][2];
  // fxaa_[1]: for a frame drawn smaller than the screen.
  Program shadow_, sky_, particle_, line_, fxaa_[2];
  GLuint instanceVbo_ = 0, particleVbo_ = 0, quadVbo_ = 0, particleVao_ = 0;
  GLuint lineVbo_ = 0, lineVao_ = 0, emptyVao_ = 0;
  // The 3D frame's target: multisampled renderbuffers, or (FXAA, no anti-aliasing) a colour
  // texture that the resolve pass reads.
  GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0, sceneTex_ = 0;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  GLuint whiteTex_ = 0;
  int targetW_ = 0, targetH_ = 0, samples_ = 4, shadowSize_ = 1024;
  AntiAliasing aa_ = AntiAliasing::Msaa;
  // This frame's resolve: a scaled-down frame is never multisampled (FXAA scales it up).
  AntiAliasing frameAa_ = AntiAliasing::Msaa, targetAa_ = AntiAliasing::Msaa;
  RenderScaleChoice scaleChoice_;
  RenderScaleController scaler_;
  float scale_ = 1;
  bool hadFrame_ = false;
  std::chrono::steady_clock::time_point lastFrame_;
  // A software rasteriser (Mesa llvmpipe) draws on the CPU: it gets FXAA instead of MSAA by
  // default.
  bool software_ = false;
  bool lod_ = true;  // the "MeshLod" setting
  // Screen pixels per world unit at one unit in front of the current camera (for levels of detail).
  float lodPixels_ = 0;
  uint32_t contextId_ = 0;
  size_t instanceCapacity_ = 0, particleCapacity_ = 0, lineCapacity_ = 0;

  // Per-frame state.
  Light* sun_ = nullptr;
  bool shadowsOn_ = false;
  Matrix4 shadowMatrix_{1};
  float shadowTexelWorld_ = 0.05f;
  std::vector<Light*> points_;
  std::vector<MeshDrawItem> opaque_, transparent_;
  std::vector<Instance> upload_;
  std::vector<ShadowCaster> casters_;
  std::vector<Batch> batches_;
  std::vector<size_t> batchOffsets_;  // each batch's first instance in upload_
};

// The one renderer (renderer.cpp).
GlRenderer& R();

}  // namespace mb::detail

#include "platform/render/renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/debug_draw.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/core/settings.h"
#include "platform/loop/engine.h"
#include "platform/loop/time.h"
#include "platform/render/camera.h"
#include "platform/render/gl_shader.h"
#include "platform/render/gl_texture.h"
#include "platform/render/gpu_release.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_lod.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/primitives.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_world.h"
#include "platform/render/shaders.h"
#include "platform/scene/game_object.h"

namespace mb {
namespace {

using detail::RenderWorld;
namespace shaders = detail::shaders;

// ---------------------------------------------------------------------------------------------
// Small GL helpers

struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> locations;
  GLint operator[](const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    GLint loc = glGetUniformLocation(id, name);
    locations.emplace(name, loc);
    return loc;
  }
};

// Compiles and links one of the renderer's programs; the sources get the GL version line,
// `defines` and the shared shader code in front.
bool Link(Program& p, const char* vs, const char* fs, const char* label,
          const std::string& defines = "") {
  const std::string head = gl::ShaderHeader() + defines + shaders::kCommon;
  p.id = gl::LinkProgram(head + vs, head + fs, std::string("renderer: shader ") + label);
  return p.id != 0;
}

// The shaders' gamma 2 (see ToLinear there).
Vector3 Linear(const Color& c) {
  return {std::max(0.0f, c.r) * c.r, std::max(0.0f, c.g) * c.g, std::max(0.0f, c.b) * c.b};
}
Vector3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The largest stretch of a model matrix: a unit in the mesh is at most this long in the world.
// World units from `p` to the nearest point of the box (0 inside it).
float NearestDistance(const Bounds& b, const Vector3& p) {
  return glm::length(glm::max(glm::abs(p - b.center) - b.extents, Vector3(0)));
}

float MaxScale(const Matrix4& model) {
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

// Per-instance data of the mesh pass: model matrix, colour, emission + smoothness.
struct Instance {
  float model[16];
  float color[4];
  float emission[4];
};
static_assert(sizeof(Instance) == 96);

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
constexpr int kLightSlots[] = {0, 1, 2, 4, 8};
constexpr int kLightVariants = int(sizeof kLightSlots / sizeof kLightSlots[0]);
static_assert(kLightSlots[kLightVariants - 1] == Light::kMaxPointLights);

// A software rasteriser starts drawing only what has been flushed to it: flushing every few
// batches lets its threads draw while the main thread submits the rest of the frame.
constexpr size_t kFlushEvery = 16;

int LightVariant(uint32_t mask) {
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
  Vector2 tiling;
  uint32_t lights;  // point lights reaching the object, a bit mask over the frame's lights
  bool operator==(const BatchKey& o) const {
    return mesh == o.mesh && texture == o.texture && shading == o.shading && mode == o.mode &&
           receive == o.receive && vertexColors == o.vertexColors && doubleSided == o.doubleSided &&
           tiling == o.tiling && lights == o.lights;
  }
  bool operator<(const BatchKey& o) const {
    if (shading != o.shading) return shading < o.shading;
    if (texture != o.texture) return texture < o.texture;
    if (mesh != o.mesh) return mesh < o.mesh;
    if (lights != o.lights) return lights < o.lights;
    if (receive != o.receive) return receive < o.receive;
    if (vertexColors != o.vertexColors) return vertexColors < o.vertexColors;
    if (doubleSided != o.doubleSided) return doubleSided < o.doubleSided;
    if (tiling.x != o.tiling.x) return tiling.x < o.tiling.x;
    return tiling.y < o.tiling.y;
  }
};

struct DrawItem {
  BatchKey key;
  Instance inst;
  Bounds bounds;  // world space
  float depth;    // distance from the camera along its forward
};

// A run of draw items with one key: one instanced draw call.
struct Batch {
  size_t begin, end;
  float nearest;
  // Flat planes (grass, sea) hide nothing standing on them: they draw after the other opaque
  // batches, highest first, so the depth test skips every floor pixel already covered.
  bool floor;
  float top;  // world height of the highest instance's top, for ordering floors   // smallest
              // depth, for drawing opaque batches front to back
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
  void EnsureTargets(int w, int h);
  void UploadMesh(Mesh& m);
  void FlushReleases();
  void DrawCamera(Camera& cam);
  void ChooseLights(const Vector3& camPos);
  void ShadowPass(Camera& cam, const Matrix4& camView);
  void DrawSky(const Matrix4& viewProj, const Vector3& camPos);
  void DrawBatches(std::vector<DrawItem>& items, bool transparent, const Matrix4& viewProj,
                   const Vector3& camPos);
  void DrawParticles(const Matrix4& view, const Matrix4& viewProj, const Vector3& camPos);
  void DrawDebug(const Matrix4& viewProj);
  void SetMeshInstanceLayout(size_t byteOffset);
  void SetCommonUniforms(Program& p, const Vector3& camPos);
  // The level of `m` to draw with `model` when its nearest point is `depth` world units in front
  // of the camera (levels of detail off, or no depth yet: `m`).
  Mesh* CameraLevel(Mesh* m, const Matrix4& model, float depth) const;
  // Point lights whose range reaches the box lo...hi, as a bit mask over points_.
  uint32_t LightsReaching(const Vector3& lo, const Vector3& hi) const;
  void SetBatchLights(Program& p, uint32_t mask, uint32_t& lastMask);

  // [shading][has texture][light slots][receives shadows]
  Program meshVariants_[3][2][kLightVariants][2];
  Program shadow_, sky_, particle_, line_, fxaa_;
  GLuint instanceVbo_ = 0, particleVbo_ = 0, quadVbo_ = 0, particleVao_ = 0;
  GLuint lineVbo_ = 0, lineVao_ = 0, emptyVao_ = 0;
  // The 3D frame's target: multisampled renderbuffers, or (FXAA, no anti-aliasing) a colour
  // texture that the resolve pass reads.
  GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0, sceneTex_ = 0;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  GLuint whiteTex_ = 0;
  int targetW_ = 0, targetH_ = 0, samples_ = 4, shadowSize_ = 1024;
  AntiAliasing aa_ = AntiAliasing::Msaa;
  // A software rasteriser (Mesa llvmpipe) draws on the CPU: it gets FXAA instead of MSAA by
  // default and is handed work in pieces (see kFlushEvery).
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
  std::vector<DrawItem> opaque_, transparent_;
  std::vector<Instance> upload_;
};

bool GlRenderer::Init() {
  if (ready) return true;
  static uint32_t contexts = 0;
  contextId_ = ++contexts;
  const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  software_ = IsSoftwareRenderer(rendererName ? rendererName : "");
  samples_ = std::clamp(Settings::GetInt("MSAA", 4), 0, 16);
  shadowSize_ = std::clamp(Settings::GetInt("ShadowMapSize", 1024), 256, 8192);
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples_ = std::min(samples_, int(maxSamples));
  lod_ = Settings::GetBool("MeshLod", true);
  aa_ = ChooseAntiAliasing(Settings::Get("AntiAliasing", "auto"), software_, samples_);
  Log::Info(std::string("renderer: ") + (rendererName ? rendererName : "unknown GL") + ", " +
            AntiAliasingName(aa_) +
            (aa_ == AntiAliasing::Msaa ? " x" + std::to_string(samples_) : std::string()));
#ifdef __GLIBC__
  // The GL driver allocates and frees large blocks every frame (a software rasteriser's vertex
  // buffers and bins); glibc otherwise hands them back to the kernel and pays page faults to
  // get them again, a third of a software frame's submission time.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif

  for (int mode = 0; mode < 3; ++mode) {
    for (int tex = 0; tex < 2; ++tex) {
      for (int lights = 0; lights < kLightVariants; ++lights) {
        for (int shadows = 0; shadows < 2; ++shadows) {
          std::string defines = "#define MODE " + std::to_string(mode) + "\n#define HAS_TEXTURE " +
                                std::to_string(tex) + "\n#define POINT_LIGHTS " +
                                std::to_string(kLightSlots[lights]) + "\n#define SHADOWS " +
                                std::to_string(shadows) + "\n";
          if (!Link(meshVariants_[mode][tex][lights][shadows], shaders::kMeshVertex,
                    shaders::kMeshFragment, "mesh", defines)) {
            return false;
          }
        }
      }
    }
  }
  if (!Link(shadow_, shaders::kShadowVertex, shaders::kShadowFragment, "shadow") ||
      !Link(sky_, shaders::kSkyVertex, shaders::kSkyFragment, "sky") ||
      !Link(particle_, shaders::kParticleVertex, shaders::kParticleFragment, "particle") ||
      !Link(line_, shaders::kLineVertex, shaders::kLineFragment, "line") ||
      !Link(fxaa_, shaders::kFxaaVertex, shaders::kFxaaFragment, "fxaa")) {
    return false;
  }
  glGenBuffers(1, &instanceVbo_);
  glGenBuffers(1, &particleVbo_);
  glGenBuffers(1, &quadVbo_);
  glGenBuffers(1, &lineVbo_);
  glGenVertexArrays(1, &particleVao_);
  glGenVertexArrays(1, &lineVao_);
  glGenVertexArrays(1, &emptyVao_);

  const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  const GLsizei ps = sizeof(ParticleInstance);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(0));
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(16));
  glVertexAttribDivisor(2, 1);
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(32));
  glVertexAttribDivisor(3, 1);

  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(12));
  glBindVertexArray(0);

  // Shadow map: depth texture with hardware comparison (bilinear PCF per lookup). 16 bits
  // resolve about 0.004 world units over the light's depth range, far below the depth bias, and
  // halve what the passes write and the lookups read.
  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize_, shadowSize_, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("renderer: the shadow map framebuffer is incomplete");
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex_);
  glBindTexture(GL_TEXTURE_2D, whiteTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  ready = true;
  return true;
}

void GlRenderer::Shutdown() {
  if (!ready) return;
  FlushReleases();
  GLuint buffers[] = {instanceVbo_, particleVbo_, quadVbo_, lineVbo_};
  glDeleteBuffers(4, buffers);
  GLuint arrays[] = {particleVao_, lineVao_, emptyVao_};
  glDeleteVertexArrays(3, arrays);
  GLuint fbos[] = {sceneFbo_, shadowFbo_};
  glDeleteFramebuffers(2, fbos);
  GLuint rbs[] = {sceneColor_, sceneDepth_};
  glDeleteRenderbuffers(2, rbs);
  GLuint texs[] = {shadowTex_, whiteTex_, sceneTex_};
  glDeleteTextures(3, texs);
  for (auto& byMode : meshVariants_) {
    for (auto& byTex : byMode) {
      for (auto& byLights : byTex) {
        for (Program& p : byLights) glDeleteProgram(p.id);
      }
    }
  }
  for (Program* p : {&shadow_, &sky_, &particle_, &line_, &fxaa_}) glDeleteProgram(p->id);
  *this = GlRenderer{};
}

void GlRenderer::FlushReleases() {
  if (!deadBuffers.empty()) glDeleteBuffers(GLsizei(deadBuffers.size()), deadBuffers.data());
  if (!deadArrays.empty()) glDeleteVertexArrays(GLsizei(deadArrays.size()), deadArrays.data());
  if (!deadTextures.empty()) glDeleteTextures(GLsizei(deadTextures.size()), deadTextures.data());
  deadBuffers.clear();
  deadArrays.clear();
  deadTextures.clear();
}

void GlRenderer::EnsureTargets(int w, int h) {
  if (w == targetW_ && h == targetH_ && sceneFbo_) return;
  if (sceneFbo_) {
    glDeleteFramebuffers(1, &sceneFbo_);
    GLuint rbs[] = {sceneColor_, sceneDepth_};
    glDeleteRenderbuffers(2, rbs);
    glDeleteTextures(1, &sceneTex_);
    sceneColor_ = sceneTex_ = 0;
  }
  targetW_ = w;
  targetH_ = h;
  glGenFramebuffers(1, &sceneFbo_);
  glGenRenderbuffers(1, &sceneDepth_);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  const int samples = aa_ == AntiAliasing::Msaa ? samples_ : 0;
  if (aa_ == AntiAliasing::Msaa) {
    glGenRenderbuffers(1, &sceneColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
  } else {
    // Bilinear filtering: FXAA's blends along an edge read between pixels.
    glGenTextures(1, &sceneTex_);
    glBindTexture(GL_TEXTURE_2D, sceneTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTex_, 0);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            sceneDepth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("renderer: the scene framebuffer is incomplete");
  }
}

void GlRenderer::UploadMesh(Mesh& m) {
  // Names from an earlier context mean nothing in this one.
  if (m.gpu.context != contextId_) m.gpu = {};
  m.gpu.context = contextId_;
  if (m.gpu.uploadedVersion == m.version() && m.gpu.vao) return;
  const size_t n = m.vertices().size();
  // Interleaved: position, normal, colour, uv (12 floats).
  std::vector<float> v(n * 12);
  const auto& pos = m.vertices();
  const auto& nrm = m.normals();
  const auto& col = m.colors();
  const auto& uv = m.uv();
  for (size_t i = 0; i < n; ++i) {
    float* o = &v[i * 12];
    o[0] = pos[i].x, o[1] = pos[i].y, o[2] = pos[i].z;
    Vector3 nn = i < nrm.size() ? nrm[i] : Vector3(0, 1, 0);
    o[3] = nn.x, o[4] = nn.y, o[5] = nn.z;
    Color c = i < col.size() ? col[i] : Color::White();
    o[6] = c.r, o[7] = c.g, o[8] = c.b, o[9] = c.a;
    Vector2 t = i < uv.size() ? uv[i] : Vector2(0);
    o[10] = t.x, o[11] = t.y;
  }
  if (!m.gpu.vao) {
    glGenVertexArrays(1, &m.gpu.vao);
    glGenBuffers(1, &m.gpu.vbo);
    glGenBuffers(1, &m.gpu.ibo);
    glBindVertexArray(m.gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.gpu.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpu.ibo);
    const GLsizei stride = 48;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(40));
    for (GLuint a = 4; a < 10; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  } else {
    glBindVertexArray(m.gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.gpu.vbo);
  }
  const GLenum usage = m.dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), usage);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.triangles().size() * 4), m.triangles().data(),
               usage);
  m.gpu.indexCount = int(m.triangles().size());
  m.gpu.uploadedVersion = m.version();
}

// Points the instance attributes (4 ... 9) of the bound vertex array at `byteOffset`.
void GlRenderer::SetMeshInstanceLayout(size_t byteOffset) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const GLsizei stride = sizeof(Instance);
  for (GLuint i = 0; i < 6; ++i) {
    glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(byteOffset + i * 16));
  }
}

void GlRenderer::ChooseLights(const Vector3& camPos) {
  sun_ = nullptr;
  points_.clear();
  for (Light* l : RenderWorld::Get().lights) {
    if (!l->isActiveAndEnabled() || l->intensity <= 0) continue;
    if (l->type == LightType::Directional) {
      if (!sun_) sun_ = l;
    } else if (l->range > 0) {
      points_.push_back(l);
    }
  }
  // The nearest point lights (by the distance to their reach) light the frame.
  if (int(points_.size()) > Light::kMaxPointLights) {
    auto score = [&](Light* l) {
      return glm::length(l->transform().position() - camPos) - l->range;
    };
    std::partial_sort(points_.begin(), points_.begin() + Light::kMaxPointLights, points_.end(),
                      [&](Light* a, Light* b) { return score(a) < score(b); });
    points_.resize(Light::kMaxPointLights);
  }
  stats.pointLights = int(points_.size());
}

void GlRenderer::ShadowPass(Camera& cam, const Matrix4& camView) {
  shadowsOn_ = sun_ && sun_->shadows != LightShadows::None && sun_->shadowStrength > 0;
  if (!shadowsOn_) return;
  const Environment& env = RenderSettings::current();
  // 1. Fit a sphere around the camera's view up to the shadow distance; a sphere keeps the same
  //    size as the camera turns, and snapping its centre to whole texels stops edges shimmering.
  float farD = std::min(cam.farClipPlane, std::max(1.0f, env.shadowDistance));
  float nearD = std::max(0.01f, cam.nearClipPlane);
  Matrix4 proj = glm::perspective(math::Clamp(cam.fieldOfView, 1, 179) * math::kDeg2Rad,
                                  cam.aspect(), nearD, farD);
  Matrix4 inv = glm::inverse(proj * camView);
  Vector3 corners[8];
  Vector3 centre(0);
  for (int i = 0; i < 8; ++i) {
    Vector4 c = inv * Vector4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
    corners[i] = Vector3(c) / c.w;
    centre += corners[i] / 8.0f;
  }
  float radius = 0;
  for (const Vector3& c : corners) radius = std::max(radius, glm::length(c - centre));
  radius = std::ceil(radius);
  const Quaternion rot = sun_->transform().rotation();
  const Matrix4 lightView = glm::scale(Matrix4(1), Vector3(1, 1, -1)) *
                            glm::inverse(math::TRS(Vector3(0), rot, Vector3(1)));
  Vector3 lc = Vector3(lightView * Vector4(centre, 1));
  const float texel = 2 * radius / float(shadowSize_);
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  const float behind = 120;  // world units towards the sun: casters outside the view still cast
  Matrix4 lightProj = glm::ortho(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius,
                                 -lc.z - radius - behind, -lc.z + radius);
  const Matrix4 lightViewProj = lightProj * lightView;
  const Matrix4 bias =
      glm::translate(Matrix4(1), Vector3(0.5f)) * glm::scale(Matrix4(1), Vector3(0.5f));
  shadowMatrix_ = bias * lightViewProj;
  shadowTexelWorld_ = texel;

  // 2. Casters: opaque renderers inside the light's box, batched by mesh and culling. A closed
  //    primitive's faces turned from the sun are always behind its sun-facing ones, so culling
  //    them leaves the map as it was at half the rasterising; open or double-sided ones keep both.
  struct Caster {
    Mesh* mesh;
    bool cull;
    Matrix4 model;
  };
  Frustum box(lightViewProj);
  std::vector<Caster> casters;
  for (MeshRenderer* r : RenderWorld::Get().renderers) {
    if (!r->castShadows || r->material.renderMode != RenderMode::Opaque ||
        r->material.shading == Shading::Water || !r->isActiveAndEnabled()) {
      continue;
    }
    Mesh* m = r->mesh();
    if (!m || !m->IsDrawable()) continue;
    // A flat plane (floors, the sea) shades nothing above it: it never casts.
    if (m->primitive && m->primitive->kind == MeshSpec::Kind::Plane) continue;
    if (!box.Visible(r->worldBounds())) continue;
    const bool cull = m->primitive && !r->material.doubleSided;
    const Matrix4 model = r->transform().localToWorldMatrix();
    // The soft filter blurs over about two texels: facets smaller than that never show.
    if (lod_ && m->primitive) m = detail::LodMesh(*m, MaxScale(model) / (2 * texel));
    casters.push_back({m, cull, model});
  }
  std::sort(casters.begin(), casters.end(), [](const Caster& a, const Caster& b) {
    return a.mesh != b.mesh ? a.mesh < b.mesh : a.cull < b.cull;
  });
  upload_.clear();
  for (const Caster& c : casters) {
    Instance in{};
    std::memcpy(in.model, glm::value_ptr(c.model), 64);
    upload_.push_back(in);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glClear(GL_DEPTH_BUFFER_BIT);
  if (upload_.empty()) return;
  // The light's view flips z like the camera's: front faces wind clockwise.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(shadow_.id);
  glUniformMatrix4fv(shadow_["u_lightViewProj"], 1, GL_FALSE, glm::value_ptr(lightViewProj));
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload_.size() * sizeof(Instance)), upload_.data(),
               GL_STREAM_DRAW);
  for (size_t i = 0; i < casters.size();) {
    size_t j = i;
    while (j < casters.size() && casters[j].mesh == casters[i].mesh &&
           casters[j].cull == casters[i].cull) {
      ++j;
    }
    Mesh* m = casters[i].mesh;
    if (casters[i].cull) {
      glEnable(GL_CULL_FACE);
    } else {
      glDisable(GL_CULL_FACE);
    }
    UploadMesh(*m);
    glBindVertexArray(m->gpu.vao);
    SetMeshInstanceLayout(i * sizeof(Instance));
    glDrawElementsInstanced(GL_TRIANGLES, m->gpu.indexCount, GL_UNSIGNED_INT, nullptr,
                            GLsizei(j - i));
    stats.drawCalls++;
    stats.shadowDrawCalls++;
    i = j;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_CULL_FACE);
}

Mesh* GlRenderer::CameraLevel(Mesh* m, const Matrix4& model, float depth) const {
  if (!lod_ || !m->primitive || lodPixels_ <= 0 || depth <= 0.05f) return m;
  return detail::LodMesh(*m, lodPixels_ * MaxScale(model) / depth);
}

void GlRenderer::SetCommonUniforms(Program& p, const Vector3& camPos) {
  const Environment& env = RenderSettings::current();
  glUniform3fv(p["u_cameraPos"], 1, glm::value_ptr(camPos));
  Vector3 sunDir(0, 1, 0), sunColor(0);
  float strength = 0;
  if (sun_) {
    sunDir = -sun_->transform().forward();
    sunColor = Linear(sun_->color) * sun_->intensity;
    strength = shadowsOn_ ? math::Clamp01(sun_->shadowStrength) : 0.0f;
  }
  glUniform3fv(p["u_sunDir"], 1, glm::value_ptr(sunDir));
  glUniform3fv(p["u_sunColor"], 1, glm::value_ptr(sunColor));
  glUniform1f(p["u_shadowStrength"], strength);
  glUniform2f(p["u_shadowTexel"], 1.0f / float(shadowSize_), 1.0f / float(shadowSize_));
  glUniform2f(p["u_shadowFade"], env.shadowDistance * 0.8f, env.shadowDistance);
  glUniform1f(p["u_normalOffset"], shadowTexelWorld_ * 1.5f);
  glUniformMatrix4fv(p["u_shadowMatrix"], 1, GL_FALSE, glm::value_ptr(shadowMatrix_));
  Vector3 ambSky = Linear(env.ambientSky) * env.ambientIntensity;
  Vector3 ambGround = Linear(env.ambientGround) * env.ambientIntensity;
  glUniform3fv(p["u_ambientSky"], 1, glm::value_ptr(ambSky));
  glUniform3fv(p["u_ambientGround"], 1, glm::value_ptr(ambGround));
  Vector3 fog = Rgb(env.skyHorizon);
  glUniform3fv(p["u_fogColor"], 1, glm::value_ptr(fog));
  if (env.fog) {
    glUniform2f(p["u_fogRange"], env.fogStart, env.fogEnd);
  } else {
    glUniform2f(p["u_fogRange"], 0, 0);
  }
  glUniform1f(p["u_exposure"], env.exposure);
  glUniform1f(p["u_time"], Time::unscaledTime());
  glUniform1i(p["u_texture"], 0);
  glUniform1i(p["u_shadowMap"], 1);
}

uint32_t GlRenderer::LightsReaching(const Vector3& lo, const Vector3& hi) const {
  uint32_t mask = 0;
  for (size_t i = 0; i < points_.size(); ++i) {
    Vector3 c = points_[i]->transform().position();
    Vector3 nearest = glm::clamp(c, lo, hi);
    float r = points_[i]->range;
    if (glm::dot(nearest - c, nearest - c) < r * r) mask |= 1u << i;
  }
  return mask;
}

// Uploads the point lights of `mask` (most draws get none and use the variant without lights).
void GlRenderer::SetBatchLights(Program& p, uint32_t mask, uint32_t& lastMask) {
  if (mask == lastMask) return;
  lastMask = mask;
  float pos[4 * Light::kMaxPointLights] = {}, col[4 * Light::kMaxPointLights] = {};
  const int slots = kLightSlots[LightVariant(mask)];
  // Spare slots: far away, unit range, black; they add exactly nothing.
  for (int i = 0; i < slots; ++i) pos[i * 4] = 1e6f, pos[i * 4 + 3] = 1;
  int n = 0;
  for (size_t i = 0; i < points_.size(); ++i) {
    if (!(mask & (1u << i))) continue;
    Vector3 lp = points_[i]->transform().position();
    Vector3 lc = Linear(points_[i]->color) * points_[i]->intensity;
    pos[n * 4] = lp.x, pos[n * 4 + 1] = lp.y, pos[n * 4 + 2] = lp.z;
    pos[n * 4 + 3] = points_[i]->range;
    col[n * 4] = lc.x, col[n * 4 + 1] = lc.y, col[n * 4 + 2] = lc.z;
    ++n;
  }
  if (slots > 0) {
    glUniform4fv(p["u_pointPos"], slots, pos);
    glUniform4fv(p["u_pointColor"], slots, col);
  }
}

void GlRenderer::DrawSky(const Matrix4& viewProj, const Vector3& camPos) {
  const Environment& env = RenderSettings::current();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(sky_.id);
  Matrix4 inv = glm::inverse(viewProj);
  glUniformMatrix4fv(sky_["u_invViewProj"], 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3fv(sky_["u_cameraPos"], 1, glm::value_ptr(camPos));
  glUniform3fv(sky_["u_skyTop"], 1, glm::value_ptr(Rgb(env.skyTop)));
  glUniform3fv(sky_["u_skyHorizon"], 1, glm::value_ptr(Rgb(env.skyHorizon)));
  glUniform3fv(sky_["u_ground"], 1, glm::value_ptr(Rgb(env.groundColor)));
  Vector3 sunDir = sun_ ? -sun_->transform().forward() : Vector3(0, 1, 0);
  glUniform3fv(sky_["u_sunDir"], 1, glm::value_ptr(sunDir));
  Vector3 tint = sun_ ? Rgb(sun_->color) : Vector3(0);
  glUniform3fv(sky_["u_sunTint"], 1, glm::value_ptr(tint));
  // Without a sun the disc's threshold is out of reach.
  glUniform1f(sky_["u_sunCos"], sun_ ? std::cos(env.sunDiscSize * 0.5f * math::kDeg2Rad) : 2.0f);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  stats.drawCalls++;
  glDepthMask(GL_TRUE);
}

void GlRenderer::DrawBatches(std::vector<DrawItem>& items, bool transparent,
                             const Matrix4& viewProj, const Vector3& camPos) {
  if (items.empty()) return;
  // 1. Batches: opaque items group by key and draw front to back (early depth rejection saves
  //    shading); transparent ones draw back to front, grouping only neighbours with one key.
  if (transparent) {
    std::stable_sort(items.begin(), items.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
  } else {
    // Within a batch, instances draw nearest first too: the depth test then skips the hidden
    // parts of the farther copies.
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
      if (a.key < b.key) return true;
      if (b.key < a.key) return false;
      return a.depth < b.depth;
    });
  }
  std::vector<Batch> batches;
  for (size_t i = 0; i < items.size();) {
    size_t j = i + 1;
    while (j < items.size() && items[j].key == items[i].key) ++j;
    const Mesh* mesh = items[i].key.mesh;
    const bool floor = mesh->primitive && mesh->primitive->kind == MeshSpec::Kind::Plane;
    Batch b{i, j, items[i].depth, floor, items[i].bounds.max().y};
    for (size_t k = i; k < j; ++k) {
      b.nearest = std::min(b.nearest, items[k].depth);
      b.top = std::max(b.top, items[k].bounds.max().y);
    }
    batches.push_back(b);
    i = j;
  }
  if (!transparent) {
    std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
      if (a.floor != b.floor) return b.floor;
      if (a.floor) return a.top > b.top;
      return a.nearest < b.nearest;
    });
  }
  upload_.clear();
  std::vector<size_t> offsets;
  for (const Batch& b : batches) {
    offsets.push_back(upload_.size());
    for (size_t k = b.begin; k < b.end; ++k) upload_.push_back(items[k].inst);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload_.size() * sizeof(Instance)), upload_.data(),
               GL_STREAM_DRAW);

  // 2. Pass state.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  if (transparent) {
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }

  // 3. One instanced draw per batch, changing only the state that differs. Uniforms belong to
  //    a program: switching programs sets the frame's values on it and forgets the last ones.
  Program* prog = nullptr;
  Texture* boundTex = reinterpret_cast<Texture*>(1);
  GLuint boundName = 0;
  int lastMode = -1, lastVc = -1, lastDouble = -1;
  uint32_t lastLights = ~0u;
  Vector2 lastTiling(-1);
  for (size_t bi = 0; bi < batches.size(); ++bi) {
    const Batch& batch = batches[bi];
    const BatchKey& k = items[batch.begin].key;
    if (k.texture != boundTex) {
      boundTex = k.texture;
      boundName = k.texture ? EnsureTextureUploaded(*k.texture) : 0;
      glBindTexture(GL_TEXTURE_2D, boundName ? boundName : whiteTex_);
    }
    const uint32_t lights = k.lights;
    Program& want = meshVariants_[std::clamp(k.shading, 0, 2)][boundName ? 1 : 0]
                                 [LightVariant(lights)][k.receive ? 1 : 0];
    if (&want != prog) {
      prog = &want;
      glUseProgram(prog->id);
      glUniformMatrix4fv((*prog)["u_viewProj"], 1, GL_FALSE, glm::value_ptr(viewProj));
      SetCommonUniforms(*prog, camPos);
      lastVc = lastDouble = -1;
      lastLights = ~0u;
      lastTiling = Vector2(-1);
    }
    Program& p = *prog;
    if (int(k.vertexColors) != lastVc) glUniform1i(p["u_vertexColors"], lastVc = k.vertexColors);
    if (k.tiling != lastTiling) glUniform2f(p["u_tiling"], k.tiling.x, k.tiling.y);
    lastTiling = k.tiling;
    if (int(k.doubleSided) != lastDouble) {
      lastDouble = k.doubleSided;
      glUniform1i(p["u_doubleSided"], lastDouble);
      if (k.doubleSided) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
      }
    }
    if (transparent && k.mode != lastMode) {
      lastMode = k.mode;
      if (k.mode == int(RenderMode::Additive)) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      }
    }
    if (lights) SetBatchLights(p, lights, lastLights);
    Mesh* m = k.mesh;
    UploadMesh(*m);
    glBindVertexArray(m->gpu.vao);
    SetMeshInstanceLayout(offsets[bi] * sizeof(Instance));
    const int count = int(batch.end - batch.begin);
    glDrawElementsInstanced(GL_TRIANGLES, m->gpu.indexCount, GL_UNSIGNED_INT, nullptr, count);
    if (software_ && bi % kFlushEvery == kFlushEvery - 1) glFlush();
    stats.drawCalls++;
    stats.instances += count;
    stats.triangles += m->gpu.indexCount / 3 * count;
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void GlRenderer::DrawParticles(const Matrix4& view, const Matrix4& viewProj,
                               const Vector3& camPos) {
  const Environment& env = RenderSettings::current();
  std::vector<ParticleInstance> alpha, additive;
  // Lit emitters (dust, smoke) take the ambient and part of the sun, baked into their colour.
  Vector3 light = Linear(env.ambientSky) * env.ambientIntensity;
  if (sun_) light += Linear(sun_->color) * sun_->intensity * 0.6f;
  const Matrix4 invView = glm::inverse(view);
  // View space looks down -z: the camera's forward in the world is minus its z column.
  const Vector3 camFwd = -Vector3(invView[2]);
  for (ParticleSystem* ps : RenderWorld::Get().particles) {
    if (!ps->isActiveAndEnabled() || ps->particles().empty()) continue;
    const bool add = ps->blend == ParticleBlend::Additive;
    auto& out = add ? additive : alpha;
    const Vector3 tint = ps->lit && !add ? light : Vector3(1);
    for (const Particle& p : ps->particles()) {
      float t = p.lifetime > 0 ? math::Clamp01(p.age / p.lifetime) : 1.0f;
      Color c = p.color;
      Color e = ps->endColor;
      ParticleInstance in{};
      float size = p.size * math::Lerp(1, ps->endSizeMultiplier, t);
      in.posSize[0] = p.position.x, in.posSize[1] = p.position.y, in.posSize[2] = p.position.z;
      in.posSize[3] = size;
      Vector3 lin = Linear(c) * tint;
      Vector3 mul(math::Lerp(1, e.r, t), math::Lerp(1, e.g, t), math::Lerp(1, e.b, t));
      // Soft birth: fade in over the first tenth of the life.
      float fadeIn = math::Clamp01(t * 10);
      in.color[0] = lin.x * mul.x, in.color[1] = lin.y * mul.y, in.color[2] = lin.z * mul.z;
      in.color[3] = c.a * math::Lerp(1, e.a, t) * fadeIn;
      in.spin = (p.spin + p.age * 40) * math::kDeg2Rad;
      out.push_back(in);
    }
  }
  stats.particles = int(alpha.size() + additive.size());
  if (alpha.empty() && additive.empty()) return;
  // Back to front for alpha blending.
  auto depthOf = [&](const ParticleInstance& p) {
    return glm::dot(Vector3(p.posSize[0], p.posSize[1], p.posSize[2]) - camPos, camFwd);
  };
  std::sort(alpha.begin(), alpha.end(), [&](const ParticleInstance& a, const ParticleInstance& b) {
    return depthOf(a) > depthOf(b);
  });

  const Vector3 right = Vector3(invView[0]), up = Vector3(invView[1]);
  glUseProgram(particle_.id);
  glUniformMatrix4fv(particle_["u_viewProj"], 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(particle_["u_cameraRight"], 1, glm::value_ptr(right));
  glUniform3fv(particle_["u_cameraUp"], 1, glm::value_ptr(up));
  glUniform3fv(particle_["u_cameraPos"], 1, glm::value_ptr(camPos));
  glUniform3fv(particle_["u_fogColor"], 1, glm::value_ptr(Rgb(env.skyHorizon)));
  if (env.fog) {
    glUniform2f(particle_["u_fogRange"], env.fogStart, env.fogEnd);
  } else {
    glUniform2f(particle_["u_fogRange"], 0, 0);
  }
  glUniform1f(particle_["u_exposure"], env.exposure);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  auto draw = [&](std::vector<ParticleInstance>& list, bool add) {
    if (list.empty()) return;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.size() * sizeof(ParticleInstance)), list.data(),
                 GL_STREAM_DRAW);
    glUniform1i(particle_["u_additive"], add ? 1 : 0);
    if (add) {
      glBlendFunc(GL_ONE, GL_ONE);
    } else {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(list.size()));
    stats.drawCalls++;
  };
  draw(alpha, false);
  draw(additive, true);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void GlRenderer::DrawDebug(const Matrix4& viewProj) {
  if (!DebugDraw::Enabled() || DebugDraw::Shapes().empty()) return;
  std::vector<LineVertex> v;
  auto line = [&](const Vector3& a, const Vector3& b, const Color& c) {
    v.push_back({{a.x, a.y, a.z}, {c.r, c.g, c.b, c.a}});
    v.push_back({{b.x, b.y, b.z}, {c.r, c.g, c.b, c.a}});
  };
  for (const DebugShape& s : DebugDraw::Shapes()) {
    switch (s.kind) {
      case DebugShape::Kind::Line:
        line(s.a, s.b, s.color);
        break;
      case DebugShape::Kind::WireBox: {
        Vector3 h = s.b * 0.5f;
        Vector3 p[8];
        for (int i = 0; i < 8; ++i) {
          Vector3 local(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
          p[i] = s.a + s.rotation * local;
        }
        const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                  {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (auto& e : edges) line(p[e[0]], p[e[1]], s.color);
        break;
      }
      case DebugShape::Kind::WireSphere: {
        constexpr int kSteps = 32;
        for (int axis = 0; axis < 3; ++axis) {
          for (int i = 0; i < kSteps; ++i) {
            auto at = [&](int k) {
              float a = 2 * math::kPi * float(k) / kSteps;
              Vector3 q(0);
              q[(axis + 1) % 3] = std::cos(a) * s.radius;
              q[(axis + 2) % 3] = std::sin(a) * s.radius;
              return s.a + q;
            };
            line(at(i), at(i + 1), s.color);
          }
        }
        break;
      }
    }
  }
  glUseProgram(line_.id);
  glUniformMatrix4fv(line_["u_viewProj"], 1, GL_FALSE, glm::value_ptr(viewProj));
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(LineVertex)), v.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_LINES, 0, GLsizei(v.size()));
  stats.drawCalls++;
  glDisable(GL_BLEND);
}

void GlRenderer::DrawCamera(Camera& cam) {
  const Environment& env = RenderSettings::current();
  const Vector3 camPos = cam.transform().position();
  const Matrix4 view = cam.worldToCameraMatrix();
  const Matrix4 viewProj = cam.projectionMatrix() * view;
  ChooseLights(camPos);
  const float tanHalfFov = std::tan(math::Clamp(cam.fieldOfView, 1, 179) * 0.5f * math::kDeg2Rad);
  lodPixels_ = 0.5f * cam.pixelRect().w / tanHalfFov;
  Mark(nullptr);
  ShadowPass(cam, view);
  // The shadow map is a piece of work of its own: a software rasteriser draws it while the
  // camera's batches are submitted.
  if (software_) glFlush();
  Mark(&stats.shadowMs);

  // Visible renderers, split into opaque and transparent.
  opaque_.clear();
  transparent_.clear();
  const Frustum frustum(viewProj);
  const Vector3 camFwd = cam.transform().forward();
  for (MeshRenderer* r : RenderWorld::Get().renderers) {
    if (!r->isActiveAndEnabled()) continue;
    Mesh* m = r->mesh();
    if (!m || !m->IsDrawable()) continue;
    Bounds b = r->worldBounds();
    if (!frustum.Visible(b)) {
      stats.culled++;
      continue;
    }
    const Material& mat = r->material;
    const Matrix4 model = r->transform().localToWorldMatrix();
    const float depth = glm::dot(b.center - camPos, camFwd) - glm::length(b.extents);
    m = CameraLevel(m, model, depth);
    DrawItem d;
    d.key = {m, mat.texture.get(), int(mat.shading), int(mat.renderMode),
             // Shadows fade out by the shadow distance: nothing beyond it looks them up.
             r->receiveShadows && mat.shading != Shading::Unlit && shadowsOn_ &&
                 NearestDistance(b, camPos) < env.shadowDistance,
             mat.vertexColors, mat.doubleSided, mat.tiling,
             mat.shading == Shading::Lit ? LightsReaching(b.min(), b.max()) : 0u};
    std::memcpy(d.inst.model, glm::value_ptr(model), 64);
    Vector3 c = Linear(mat.color);
    d.inst.color[0] = c.x, d.inst.color[1] = c.y, d.inst.color[2] = c.z;
    d.inst.color[3] = mat.color.a;
    Vector3 e = Linear(mat.emission) * mat.emissionIntensity;
    d.inst.emission[0] = e.x, d.inst.emission[1] = e.y, d.inst.emission[2] = e.z;
    d.inst.emission[3] = math::Clamp01(mat.smoothness);
    d.bounds = b;
    d.depth = depth;
    (mat.renderMode == RenderMode::Opaque ? opaque_ : transparent_).push_back(d);
  }

  // Into the scene target, inside the camera's viewport.
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  Vector4 pr = cam.pixelRect();
  glViewport(GLint(pr.x), GLint(pr.y), GLsizei(pr.z), GLsizei(pr.w));
  glEnable(GL_SCISSOR_TEST);
  glScissor(GLint(pr.x), GLint(pr.y), GLsizei(pr.z), GLsizei(pr.w));
  glDepthMask(GL_TRUE);
  switch (cam.clearFlags) {
    case CameraClear::Skybox:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::SolidColor:
      glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::Depth:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::Nothing:
      break;
  }
  glDisable(GL_SCISSOR_TEST);
  // Engine space is left-handed and the view matrix flips z: front faces wind clockwise.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  DrawBatches(opaque_, false, viewProj, camPos);
  Mark(&stats.opaqueMs);
  if (cam.clearFlags == CameraClear::Skybox) DrawSky(viewProj, camPos);
  Mark(&stats.skyMs);
  glEnable(GL_CULL_FACE);
  DrawBatches(transparent_, true, viewProj, camPos);
  Mark(&stats.transparentMs);
  DrawParticles(view, viewProj, camPos);
  DrawDebug(viewProj);
  Mark(&stats.particleMs);
}

void GlRenderer::Frame() {
  if (!ready) return;
  stats = {};
  profile = Settings::GetBool("RenderProfile", false);
  FlushReleases();
  const int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
  EnsureTargets(w, h);

  std::vector<Camera*> cams;
  for (Camera* c : RenderWorld::Get().cameras) {
    if (c->isActiveAndEnabled()) cams.push_back(c);
  }
  std::stable_sort(cams.begin(), cams.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glViewport(0, 0, w, h);
  if (cams.empty() || cams.front()->clearFlags == CameraClear::Depth ||
      cams.front()->clearFlags == CameraClear::Nothing) {
    glClearColor(0.08f, 0.1f, 0.14f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (Camera* c : cams) DrawCamera(*c);

  // Resolve into the default framebuffer and leave GL at its defaults for the UI.
  Mark(nullptr);
  if (aa_ == AntiAliasing::Fxaa) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(fxaa_.id);
    glUniform1i(fxaa_["u_scene"], 0);
    glUniform2f(fxaa_["u_texel"], 1.0f / float(w), 1.0f / float(h));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneTex_);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats.drawCalls++;
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CCW);
  glDepthMask(GL_TRUE);
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  Mark(&stats.resolveMs);
}

GlRenderer& R() {
  static GlRenderer r;
  return r;
}

bool& Registered() {
  static bool registered = false;
  return registered;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace detail {
void ReleaseGpuMesh(uint32_t vao, uint32_t vbo, uint32_t ibo) {
  if (!R().ready) return;
  if (vao) R().deadArrays.push_back(vao);
  if (vbo) R().deadBuffers.push_back(vbo);
  if (ibo) R().deadBuffers.push_back(ibo);
}
void ReleaseGpuTexture(uint32_t texture) {
  if (R().ready && texture) R().deadTextures.push_back(texture);
}
}  // namespace detail

uint32_t EnsureTextureUploaded(Texture& t) {
  if (t.width() <= 0 || t.height() <= 0) return 0;
  if (t.glHandle && t.uploadedVersion == t.version()) return t.glHandle;
  if (!t.glHandle) glGenTextures(1, &t.glHandle);
  glBindTexture(GL_TEXTURE_2D, t.glHandle);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               t.pixels().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  // Nearest mip level, bilinear within it: half the texture reads of trilinear filtering.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  t.uploadedVersion = t.version();
  return t.glHandle;
}

bool InitRenderer() {
  RegisterRenderTypes();
  if (Registered()) return true;
  if (!SDL_GL_GetCurrentContext()) {
    Log::Info("renderer: no GL context, drawing nothing");
    return false;
  }
  if (!R().Init()) return false;
  Registered() = true;
  // Late in the Render phase's order: the UI registers after (higher) to draw on top.
  Engine::Get().AddSystem(&R(), 100);
  return true;
}

void ShutdownRenderer() {
  if (!Registered()) return;
  Engine::Get().RemoveSystem(&R());
  R().Shutdown();
  Registered() = false;
}

void RegisterRenderTypes() {
  MeshFilter::StaticType();
  MeshRenderer::StaticType();
  Camera::StaticType();
  Light::StaticType();
  ParticleSystem::StaticType();
  RenderEnvironment::StaticType();
}

AntiAliasing ChooseAntiAliasing(const std::string& setting, bool softwareRenderer,
                                int msaaSamples) {
  AntiAliasing mode = softwareRenderer ? AntiAliasing::Fxaa : AntiAliasing::Msaa;
  if (setting == "msaa") {
    mode = AntiAliasing::Msaa;
  } else if (setting == "fxaa") {
    mode = AntiAliasing::Fxaa;
  } else if (setting == "off") {
    mode = AntiAliasing::Off;
  } else if (setting != "auto") {
    Log::Warn("renderer: AntiAliasing \"" + setting +
              "\" is not auto, msaa, fxaa or off; using auto");
  }
  if (mode == AntiAliasing::Msaa && msaaSamples < 2) mode = AntiAliasing::Fxaa;
  return mode;
}

const char* AntiAliasingName(AntiAliasing mode) {
  switch (mode) {
    case AntiAliasing::Msaa:
      return "msaa";
    case AntiAliasing::Fxaa:
      return "fxaa";
    case AntiAliasing::Off:
      return "off";
  }
  return "off";
}

bool IsSoftwareRenderer(const std::string& glRenderer) {
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (glRenderer.find(name) != std::string::npos) return true;
  }
  return false;
}

AntiAliasing Renderer::antiAliasing() { return R().antiAliasing(); }

bool Renderer::active() { return Registered() && R().ready; }
void Renderer::SetDebugView(bool on) { DebugDraw::SetEnabled(on); }
bool Renderer::debugView() { return DebugDraw::Enabled(); }
const RenderStats& Renderer::stats() { return R().stats; }
void Renderer::RenderFrame() { R().Frame(); }

}  // namespace mb

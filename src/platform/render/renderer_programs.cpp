// The renderer's GL programs and objects: start-up, shut-down, released names, mesh uploads.
#include "platform/render/renderer_internal.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#endif

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/render/gl_shader.h"
#include "platform/render/gl_texture.h"
#include "platform/render/shaders.h"
#include "platform/render/texture.h"

#ifdef __EMSCRIPTEN__
// JavaScript inside: keep the formatter out.
// clang-format off
// A page's WebGL calls itself "WebKit WebGL" whatever draws it; the renderer behind it (a
// software one such as SwiftShader, or a phone's GPU) is told by the debug-info extension where
// the browser offers it. Its name (malloc'd, the caller frees it), or null.
EM_JS(char*, mb_webgl_unmasked_renderer, (), {
  try {
    var ext = GLctx.getExtension("WEBGL_debug_renderer_info");
    if (!ext) return 0;
    var name = String(GLctx.getParameter(ext.UNMASKED_RENDERER_WEBGL) || "");
    if (!name) return 0;
    var size = lengthBytesUTF8(name) + 1;
    var out = _malloc(size);
    stringToUTF8(name, out, size);
    return out;
  } catch (e) {
    return 0;
  }
});
// clang-format on
#endif

namespace mb::detail {

namespace {

void Describe(Program& p, const char* vs, const char* fs, const char* label,
              const std::string& defines = "") {
  p.vertex = vs;
  p.fragment = fs;
  p.label = label;
  p.defines = defines;
}

}  // namespace

bool GlRenderer::Init() {
  if (ready) return true;
  ReadSettings();
  DescribePrograms();
  CreateVertexArrays();
  if (!CreateShadowMap()) return false;
  CreateWhiteTexture();
  ready = true;
  return true;
}

// What this GL is and what the settings ask of it.
void GlRenderer::ReadSettings() {
  static uint32_t contexts = 0;
  contextId_ = ++contexts;
  const char* glName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::string rendererName = glName ? glName : "unknown GL";
#ifdef __EMSCRIPTEN__
  if (char* behind = mb_webgl_unmasked_renderer()) {
    rendererName += std::string(" (") + behind + ")";
    std::free(behind);
  }
#endif
  software_ = IsSoftwareRenderer(rendererName);
  samples_ = std::clamp(Settings::Int(kMsaaSetting), 0, 16);
  shadowSize_ = std::clamp(Settings::Int(kShadowMapSizeSetting), 256, 8192);
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples_ = std::min(samples_, int(maxSamples));
  lod_ = Settings::Bool(kMeshLodSetting);
  aa_ = ChooseAntiAliasing(Settings::Text(kAntiAliasingSetting), software_, samples_);
  std::string scaleError;
#ifdef __EMSCRIPTEN__
  // A page runs on whatever the visitor has, often a phone's browser or a software WebGL.
  const bool adaptive = true;
#else
  const bool adaptive = CurrentPlatform() == RuntimePlatform::Phone;
#endif
  if (!ParseRenderScale(Settings::Text(kRenderScaleSetting), adaptive, scaleChoice_, scaleError)) {
    Log::Warn("renderer: " + scaleError + "; using 1");
    scaleChoice_ = {};
  }
  Log::Info("renderer: " + rendererName + ", " + AntiAliasingName(aa_) +
            (aa_ == AntiAliasing::Msaa ? " x" + std::to_string(samples_) : std::string()));
#ifdef __GLIBC__
  // The GL driver allocates and frees large blocks every frame (a software rasteriser's vertex
  // buffers and bins); glibc otherwise hands them back to the kernel and pays page faults to
  // get them again, a third of a software frame's submission time. A frame's worth of them
  // (well under 32 MB) stays; what a level's loading freed above that goes back.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

// Every mesh shader variant and the other passes' programs, linked when first used.
void GlRenderer::DescribePrograms() {
  for (int mode = 0; mode < 3; ++mode) {
    for (int tex = 0; tex < 2; ++tex) {
      for (int lights = 0; lights < kLightVariants; ++lights) {
        for (int shadows = 0; shadows < 2; ++shadows) {
          std::string defines = "#define MODE " + std::to_string(mode) + "\n#define HAS_TEXTURE " +
                                std::to_string(tex) + "\n#define POINT_LIGHTS " +
                                std::to_string(kLightSlots[lights]) + "\n#define SHADOWS " +
                                std::to_string(shadows) + "\n";
          Describe(meshVariants_[mode][tex][lights][shadows], shaders::kMeshVertex,
                   shaders::kMeshFragment, "mesh", defines);
        }
      }
    }
  }
  Describe(shadow_, shaders::kShadowVertex, shaders::kShadowFragment, "shadow");
  Describe(sky_, shaders::kSkyVertex, shaders::kSkyFragment, "sky");
  Describe(particle_, shaders::kParticleVertex, shaders::kParticleFragment, "particle");
  Describe(line_, shaders::kLineVertex, shaders::kLineFragment, "line");
  Describe(fxaa_[0], shaders::kFxaaVertex, shaders::kFxaaFragment, "fxaa", "#define SCALED 0\n");
  Describe(fxaa_[1], shaders::kFxaaVertex, shaders::kFxaaFragment, "fxaa", "#define SCALED 1\n");
}

bool GlRenderer::Use(Program& p) {
  if (!p.id && !p.failed) {
    const std::string head = gl::ShaderHeader() + p.defines + shaders::kCommon;
    p.id = gl::LinkProgram(head + p.vertex, head + p.fragment,
                           std::string("renderer: shader ") + p.label);
    p.failed = p.id == 0;
  }
  if (!p.id) return false;
  glUseProgram(p.id);
  return true;
}

// The shared instance buffer, and the particle and debug-line vertex arrays.
void GlRenderer::CreateVertexArrays() {
  // instanceVbo_ gets no layout here: SetMeshInstanceLayout attaches it to each mesh's own vertex
  // array at draw time.
  glGenBuffers(1, &instanceVbo_);
  glGenBuffers(1, &particleVbo_);
  glGenBuffers(1, &quadVbo_);
  glGenBuffers(1, &lineVbo_);
  glGenVertexArrays(1, &particleVao_);
  glGenVertexArrays(1, &lineVao_);
  glGenVertexArrays(1, &emptyVao_);

  // Two triangles covering -1 to 1 on both axes, the six vertices that DrawParticles draws per
  // instance.
  const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glBindVertexArray(particleVao_);
  // glVertexAttribPointer records the buffer bound at that moment. So the corners are described
  // while quadVbo_ is bound, and the instance attributes only after particleVbo_ is.
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  const GLsizei ps = sizeof(ParticleInstance);
  glEnableVertexAttribArray(1);
  // The offsets follow ParticleInstance: position and size at 0, colour at 16, spin at 32.
  // Changing that struct means changing these numbers.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(0));
  // A divisor of 1 advances the attribute once per instance; attribute 0 keeps the default and
  // advances per corner.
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
  // The colour follows three position floats, so it starts at byte 12 of the 28-byte LineVertex.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(12));
  glBindVertexArray(0);
}

bool GlRenderer::CreateShadowMap() {
  // Shadow map: depth texture with hardware comparison (bilinear PCF per lookup). 16 bits
  // resolve about 0.004 world units over the light's depth range, far below the depth bias, and
  // halve what the passes write and the lookups read.
  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  // Null allocates the storage without filling it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize_, shadowSize_, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Lookups just outside the map read its border texels instead of wrapping round to the opposite
  // side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  // The lookup passes where the compared depth is no greater than the stored one, that is, where
  // nothing nearer to the light was drawn.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  GLenum none = GL_NONE;
  // The framebuffer has depth only; without these two calls, GL versions that check the colour
  // buffers would report it incomplete.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("renderer: the shadow map framebuffer is incomplete");
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

// Stands in for a material's texture when it has none.
void GlRenderer::CreateWhiteTexture() {
  // Every sample reads as 1 in all four channels, which leaves a colour unchanged when multiplied.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex_);
  glBindTexture(GL_TEXTURE_2D, whiteTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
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
        for (Program& p : byLights) {
          if (p.id) glDeleteProgram(p.id);
        }
      }
    }
  }
  for (Program* p : {&shadow_, &sky_, &particle_, &line_, &fxaa_[0], &fxaa_[1]}) {
    if (p->id) glDeleteProgram(p->id);
  }
  *this = GlRenderer{};
}

void GlRenderer::FlushReleases() {
  if (!deadBuffers.empty()) glDeleteBuffers(GLsizei(deadBuffers.size()), deadBuffers.data());
  if (!deadArrays.empty()) glDeleteVertexArrays(GLsizei(deadArrays.size()), deadArrays.data());
  if (!deadTextures.empty()) glDeleteTextures(GLsizei(deadTextures.size()), deadTextures.data());
  // Clearing keeps a name from being deleted twice; by then GL may have given it to a new object.
  deadBuffers.clear();
  deadArrays.clear();
  deadTextures.clear();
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
    for (GLuint a = 4; a < 4 + kInstanceAttributes; ++a) {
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

// Points the instance attributes (4 ... 10) of the bound vertex array at `byteOffset`.
void GlRenderer::SetMeshInstanceLayout(size_t byteOffset) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const GLsizei stride = sizeof(Instance);
  for (GLuint i = 0; i < kInstanceAttributes; ++i) {
    glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(byteOffset + i * 16));
  }
}

}  // namespace mb::detail

namespace mb {

uint32_t EnsureTextureUploaded(Texture& t) {
  if (t.width() <= 0 || t.height() <= 0) return 0;
  if (t.glHandle && t.uploadedVersion == t.version()) return t.glHandle;
  if (!t.glHandle) glGenTextures(1, &t.glHandle);
  glBindTexture(GL_TEXTURE_2D, t.glHandle);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               t.pixels().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  t.ReleasePixels();  // the GL has them now
  // Nearest mip level, bilinear within it: half the texture reads of trilinear filtering.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  t.uploadedVersion = t.version();
  return t.glHandle;
}

}  // namespace mb

#include "platform/ui/ui_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstddef>
#include <string>

#include "platform/core/log.h"
#include "platform/render/texture.h"
#include "platform/ui/ui_atlas.h"

namespace mb::detail {

namespace {

const char* kVertexShader = R"(
uniform vec2 uScreen;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aExtra;
layout(location = 5) in vec4 aClip;
out vec2 vUV;
out vec4 vColor;
out vec4 vShape;
out vec4 vExtra;
out vec4 vClip;
void main() {
  vUV = aUV;
  vColor = aColor;
  vShape = aShape;
  vExtra = aExtra;
  vClip = aClip;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Kinds: 0 texture x colour; 1 distance field (edge at 0.5) with an optional outline of
// vExtra's colour vShape.z inside the margin; 2 rounded rectangle from its exact distance, vUV
// being the offset from its centre, vShape.yzw its half size and corner radius, vExtra.x a blur
// and vExtra.y a ring width. Output is premultiplied.
const char* kFragmentShader = R"(
uniform sampler2D uAtlas;
uniform sampler2D uImage;
in vec2 vUV;
in vec4 vColor;
in vec4 vShape;
in vec4 vExtra;
in vec4 vClip;
out vec4 fragColor;
void main() {
  if (gl_FragCoord.x < vClip.x || gl_FragCoord.y < vClip.y ||
      gl_FragCoord.x > vClip.z || gl_FragCoord.y > vClip.w) discard;
  int kind = int(vShape.x + 0.5);
  vec4 c;
  if (kind == 0) {
    c = texture(uImage, vUV) * vColor;
    c.rgb *= c.a;
  } else if (kind == 1) {
    float d = texture(uAtlas, vUV).r;
    float aa = max(fwidth(d) * 0.7, 1e-4);
    float soft = vShape.y;
    float fillA = smoothstep(0.5 - aa - soft, 0.5 + aa + soft, d) * vColor.a;
    float olA = 0.0;
    if (vShape.z > 0.0) {
      olA = smoothstep(0.5 - vShape.z - aa - soft, 0.5 - vShape.z + aa + soft, d) * vExtra.a;
    }
    float a = fillA + olA * (1.0 - fillA);
    c = vec4(vColor.rgb * fillA + vExtra.rgb * olA * (1.0 - fillA), a);
  } else {
    vec2 h = vShape.yz;
    float r = vShape.w;
    vec2 q = abs(vUV) - (h - vec2(r));
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float aa = max(fwidth(dist) * 0.7, 1e-4);
    float soft = vExtra.x;
    float a = 1.0 - smoothstep(-aa - soft, aa + soft, dist);
    if (vExtra.y > 0.0) a *= smoothstep(-aa, aa, dist + vExtra.y);
    a *= vColor.a;
    c = vec4(vColor.rgb * a, a);
  }
  fragColor = c;
}
)";

std::string Prefix() {
  if (epoxy_is_desktop_gl()) return "#version 330 core\n";
  return "#version 300 es\nprecision highp float;\nprecision mediump int;\n";
}

GLuint Compile(GLenum type, const char* source) {
  GLuint s = glCreateShader(type);
  std::string full = Prefix() + source;
  const char* src = full.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error(std::string("UI shader does not compile: ") + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// GL state the UI pass changes, put back afterwards so the 3D renderer finds what it left.
struct SavedState {
  GLint program, vao, arrayBuffer, activeTexture, tex0, tex1, viewport[4];
  GLint blendSrcRgb, blendDstRgb, blendSrcA, blendDstA, unpack;
  GLboolean blend, depth, cull, scissor, srgb = GL_FALSE;
  void Save() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex0);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex1);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstA);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    blend = glIsEnabled(GL_BLEND);
    depth = glIsEnabled(GL_DEPTH_TEST);
    cull = glIsEnabled(GL_CULL_FACE);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (epoxy_is_desktop_gl()) srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
  }
  static void Set(GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); }
  void Restore() {
    glUseProgram(GLuint(program));
    glBindVertexArray(GLuint(vao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, GLuint(tex1));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, GLuint(tex0));
    glActiveTexture(GLenum(activeTexture));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBlendFuncSeparate(GLenum(blendSrcRgb), GLenum(blendDstRgb), GLenum(blendSrcA), GLenum(blendDstA));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    Set(GL_BLEND, blend);
    Set(GL_DEPTH_TEST, depth);
    Set(GL_CULL_FACE, cull);
    Set(GL_SCISSOR_TEST, scissor);
    if (epoxy_is_desktop_gl()) Set(GL_FRAMEBUFFER_SRGB, srgb);
  }
};

}  // namespace

UIRenderer& UIRenderer::Get() {
  static UIRenderer r;
  return r;
}

bool UIRenderer::HasContext() { return SDL_GL_GetCurrentContext() != nullptr; }

void UIRenderer::DeleteObjects() {
  if (HasContext() && objectsEpoch_ != 0 && ContextEpoch() == objectsEpoch_) {
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    GLuint buffers[2] = {vbo_, ibo_};
    glDeleteBuffers(2, buffers);
    GLuint tex[3] = {atlas_, white_, probe_};
    glDeleteTextures(3, tex);
    for (auto& [t, c] : textures_) glDeleteTextures(1, &c.handle);
    probe_ = 0;
    probeContext_ = nullptr;
  }
  Release();
  objectsEpoch_ = 0;
}

void UIRenderer::Release() {
  // The objects died with their context; only forget them.
  program_ = vao_ = vbo_ = ibo_ = atlas_ = white_ = 0;
  uScreen_ = -1;
  atlasGeneration_ = 0;
  textures_.clear();
}

uint64_t UIRenderer::ContextEpoch() {
  void* ctx = SDL_GL_GetCurrentContext();
  if (!ctx) return 0;
  if (ctx != probeContext_ || !probe_ || !glIsTexture(probe_)) {
    probeContext_ = ctx;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &probe_);
    glBindTexture(GL_TEXTURE_2D, probe_);  // a name is a texture once bound
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    ++epoch_;
  }
  return epoch_;
}

bool UIRenderer::EnsureObjects() {
  if (ContextEpoch() != objectsEpoch_) {
    Release();
    objectsEpoch_ = epoch_;
  }
  if (program_) return true;
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vs || !fs) return false;
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Error(std::string("UI shader does not link: ") + log);
    glDeleteProgram(p);
    return false;
  }
  program_ = p;
  uScreen_ = glGetUniformLocation(p, "uScreen");
  glUseProgram(p);
  glUniform1i(glGetUniformLocation(p, "uAtlas"), 0);
  glUniform1i(glGetUniformLocation(p, "uImage"), 1);

  GLuint objs[2];
  glGenVertexArrays(1, &objs[0]);
  vao_ = objs[0];
  glGenBuffers(2, objs);
  vbo_ = objs[0];
  ibo_ = objs[1];
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const GLsizei stride = sizeof(UIVertex);
  auto attrib = [&](GLuint loc, GLint n, GLenum type, bool norm, size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, type, norm ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
  };
  attrib(0, 2, GL_FLOAT, false, offsetof(UIVertex, x));
  attrib(1, 2, GL_FLOAT, false, offsetof(UIVertex, u));
  attrib(2, 4, GL_UNSIGNED_BYTE, true, offsetof(UIVertex, rgba));
  attrib(3, 4, GL_FLOAT, false, offsetof(UIVertex, kind));
  attrib(4, 4, GL_FLOAT, false, offsetof(UIVertex, e0));
  attrib(5, 4, GL_FLOAT, false, offsetof(UIVertex, c0));
  glBindVertexArray(0);

  GLuint tex[2];
  glGenTextures(2, tex);
  atlas_ = tex[0];
  white_ = tex[1];
  glBindTexture(GL_TEXTURE_2D, white_);
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return true;
}

void UIRenderer::UploadAtlas() {
  UIAtlas& atlas = UIAtlas::Get();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (atlasGeneration_ != atlas.generation()) {
    atlasGeneration_ = atlas.generation();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, UIAtlas::kSize, UIAtlas::kSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, atlas.pixels());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else if (atlas.dirtyBegin() < atlas.dirtyEnd()) {
    int y0 = atlas.dirtyBegin(), y1 = atlas.dirtyEnd();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, UIAtlas::kSize, y1 - y0, GL_RED, GL_UNSIGNED_BYTE,
                    atlas.pixels() + size_t(y0) * UIAtlas::kSize);
  }
  atlas.ClearDirty();
}

uint32_t UIRenderer::TextureFor(const UIMesh& mesh, const Texture* t) {
  if (!t) return white_;
  auto it = textures_.find(t);
  if (it != textures_.end() && it->second.texture.expired()) {
    glDeleteTextures(1, &it->second.handle);
    textures_.erase(it);
    it = textures_.end();
  }
  if (it == textures_.end()) {
    Cached c;
    for (const auto& keep : mesh.keepAlive) {
      if (keep.get() == t) c.texture = keep;
    }
    glGenTextures(1, &c.handle);
    glBindTexture(GL_TEXTURE_2D, c.handle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    it = textures_.emplace(t, c).first;
  }
  Cached& c = it->second;
  if (c.version != t->version()) {
    glBindTexture(GL_TEXTURE_2D, c.handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->pixels().data());
    c.version = t->version();
  }
  return c.handle;
}

int UIRenderer::Draw(const UIMesh& mesh, int screenWidth, int screenHeight) {
  if (!HasContext() || screenWidth <= 0 || screenHeight <= 0) return 0;
  if (mesh.batches().empty()) return 0;
  SavedState saved;
  saved.Save();
  if (!EnsureObjects()) {
    saved.Restore();
    return 0;
  }
  UploadAtlas();

  glViewport(0, 0, screenWidth, screenHeight);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  // UI colours are authored as display colours: no second gamma on the way out.
  if (epoxy_is_desktop_gl()) glDisable(GL_FRAMEBUFFER_SRGB);
  glEnable(GL_BLEND);
  // Premultiplied colour; the framebuffer's alpha stays what the 3D pass left (screenshots).
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);

  glUseProgram(program_);
  glUniform2f(uScreen_, float(screenWidth), float(screenHeight));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices().size() * sizeof(UIVertex)),
               mesh.vertices().data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices().size() * sizeof(uint32_t)),
               mesh.indices().data(), GL_STREAM_DRAW);

  int calls = 0;
  for (const UIMesh::Batch& b : mesh.batches()) {
    if (b.indexCount == 0) continue;
    GLuint image = TextureFor(mesh, b.texture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, image);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(size_t(b.firstIndex) * sizeof(uint32_t)));
    ++calls;
  }
  glBindVertexArray(0);

  // Textures nobody holds any more.
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.texture.expired()) {
      glDeleteTextures(1, &it->second.handle);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  saved.Restore();
  return calls;
}

}  // namespace mb::detail

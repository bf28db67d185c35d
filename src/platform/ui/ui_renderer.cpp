#include "platform/ui/ui_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/render/gl_shader.h"
#include "platform/render/texture.h"
#include "platform/ui/ui_atlas.h"

namespace mb::detail {

namespace {

// Distance-field uv are fractions of the atlas's full size; the texture holds only its top rows
// in use, uAtlasScaleV (a power of two) times fewer, so their v is scaled to match (exactly).
const char* kVertexShader = R"(
uniform vec2 uScreen;
uniform float uAtlasScaleV;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aExtra;
out vec2 vUV;
out vec4 vColor;
flat out vec4 vShape;
flat out vec4 vExtra;
void main() {
  float isDist = step(0.5, aShape.x) * (1.0 - step(1.5, aShape.x));
  vUV = vec2(aUV.x, aUV.y * mix(1.0, uAtlasScaleV, isDist));
  vColor = aColor;
  vShape = aShape;
  vExtra = aExtra;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One program for every kind, written without branches: llvmpipe runs both sides of a branch,
// so each pixel pays for one texture read and one distance, whatever the shape. Each shape
// becomes a "field" f that is positive inside: the atlas's distance field (edge at 0.5) for
// glyphs and icons, minus the exact distance of a rounded rectangle (vUV = offset from its
// centre, vExtra.xy its half size, vShape.w its corner radius), or a large constant for plain
// colours and raw images. vShape.y blurs the edge (drop shadows); vShape.z is a distance
// field's outline width (outline colour in vExtra) or a rounded rectangle's ring width.
// Output is premultiplied.
const char* kFragmentShader = R"(
uniform sampler2D uTex;
in vec2 vUV;
in vec4 vColor;
flat in vec4 vShape;  // kind, blur, edge, radius: the same at every corner of a shape
flat in vec4 vExtra;
out vec4 fragColor;
void main() {
  float kind = vShape.x;
  vec4 t = texture(uTex, vUV);
  vec2 q = abs(vUV) - (vExtra.xy - vec2(vShape.w));
  float sdf = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.w;
  float isTex = 1.0 - step(0.5, kind);
  float isDist = step(0.5, kind) * (1.0 - step(1.5, kind));
  float isRect = step(1.5, kind) * (1.0 - step(2.5, kind));
  float f = isDist * (t.r - 0.5) - isRect * sdf + (1.0 - isDist - isRect) * 1.0e4;
  float aa = max(fwidth(f) * 0.7, 1e-4);
  float soft = vShape.y;
  float edge = vShape.z;
  float fillA = smoothstep(-aa - soft, aa + soft, f);
  fillA *= 1.0 - isRect * step(1e-6, edge) * smoothstep(edge - aa, edge + aa, f);
  float olA = isDist * step(1e-6, edge) * vExtra.a *
              smoothstep(-edge - aa - soft, -edge + aa + soft, f);
  vec4 base = mix(vColor, t * vColor, isTex);
  float a = base.a * fillA;
  float o = olA * (1.0 - a);
  fragColor = vec4(base.rgb * a + vExtra.rgb * o * isDist, a + o);
}
)";

// GL state the UI pass changes, put back afterwards so the 3D renderer finds what it left.
struct SavedState {
  // The element buffer binding has no field of its own: it is part of the vertex array object, so
  // rebinding `vao` brings it back.
  GLint program, vao, arrayBuffer, activeTexture, tex0, tex1, viewport[4];
  GLint blendSrcRgb, blendDstRgb, blendSrcA, blendDstA, unpack;
  // srgb keeps GL_FALSE on OpenGL ES, where neither Save nor Restore touches that capability.
  GLboolean blend, depth, cull, scissor, srgb = GL_FALSE;
  void Save() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    // Read before the unit is switched below, or the caller's active unit would be lost.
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
    // Has to follow the two texture binds, which move the active unit themselves.
    glActiveTexture(GLenum(activeTexture));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBlendFuncSeparate(GLenum(blendSrcRgb), GLenum(blendDstRgb), GLenum(blendSrcA),
                        GLenum(blendDstA));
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

// Deletes only when the current context is the one the objects were made in; otherwise the names
// could belong to another context's objects. The test of objectsEpoch_ comes first so that
// ContextEpoch does not create a probe when there is nothing to delete. The names are forgotten in
// either case.
void UIRenderer::DeleteObjects() {
  if (HasContext() && objectsEpoch_ != 0 && ContextEpoch() == objectsEpoch_) {
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    GLuint buffers[2] = {vbo_, ibo_};
    glDeleteBuffers(2, buffers);
    GLuint tex[2] = {atlas_, probe_};
    glDeleteTextures(2, tex);
    for (auto& [t, c] : textures_) glDeleteTextures(1, &c.handle);
    // With no probe left, the next ContextEpoch call makes a new one and raises the epoch, even in
    // this same context.
    probe_ = 0;
    probeContext_ = nullptr;
  }
  Release();
  objectsEpoch_ = 0;
}

void UIRenderer::Release() {
  // The objects died with their context; only forget them.
  program_ = vao_ = vbo_ = ibo_ = atlas_ = 0;
  uScreen_ = uAtlasScaleV_ = -1;
  atlasGeneration_ = 0;
  atlasRows_ = 0;
  textures_.clear();
}

// The first call with a context makes the probe and returns 1. If a new context then appears at
// the same address, the pointer matches but glIsTexture fails there, so a new probe is made and
// the result is 2. Without a context the stored epoch is left unchanged.
uint64_t UIRenderer::ContextEpoch() {
  void* ctx = SDL_GL_GetCurrentContext();
  if (!ctx) return 0;
  if (ctx != probeContext_ || !probe_ || !glIsTexture(probe_)) {
    probeContext_ = ctx;
    // This can run outside Draw's Save and Restore, so the active unit's texture binding is put
    // back here.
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
  GLuint p = gl::LinkProgram(gl::ShaderHeader() + kVertexShader,
                             gl::ShaderHeader() + kFragmentShader, "UI shader");
  if (!p) return false;
  program_ = p;
  uScreen_ = glGetUniformLocation(p, "uScreen");
  uAtlasScaleV_ = glGetUniformLocation(p, "uAtlasScaleV");
  glUseProgram(p);
  glUniform1i(glGetUniformLocation(p, "uTex"), 0);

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
  glBindVertexArray(0);

  glGenTextures(1, &atlas_);
  return true;
}

void UIRenderer::UploadAtlas() {
  UIAtlas& atlas = UIAtlas::Get();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  int rows = kFirstAtlasRows;
  while (rows < atlas.usedRows() && rows < UIAtlas::kSize) rows *= 2;
  auto upload = [](int y, int n, const uint8_t* px) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, UIAtlas::kSize, n, GL_RED, GL_UNSIGNED_BYTE, px);
  };
  if (atlasGeneration_ != atlas.generation() || rows != atlasRows_) {
    // A new or taller texture: every used row again, zeros below them (a few rows at a time,
    // so that growing costs no atlas-sized buffer).
    atlasGeneration_ = atlas.generation();
    atlasRows_ = rows;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, UIAtlas::kSize, rows, 0, GL_RED, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    atlas.ForEachRun(0, rows, upload);
    constexpr int kZeroRows = 16;
    static const std::vector<uint8_t> zeros(size_t(kZeroRows) * UIAtlas::kSize, 0);
    for (int y = atlas.usedRows(); y < rows; y += kZeroRows) {
      upload(y, std::min(kZeroRows, rows - y), zeros.data());
    }
  } else if (atlas.dirtyBegin() < atlas.dirtyEnd()) {
    atlas.ForEachRun(atlas.dirtyBegin(), atlas.dirtyEnd(), upload);
  }
  atlas.ClearDirty();
}

uint32_t UIRenderer::TextureFor(const UIMesh& mesh, const Texture* t) {
  if (!t) return atlas_;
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
    t->ReleasePixels();  // the GL has them now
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
  glUniform1f(uAtlasScaleV_, float(UIAtlas::kSize) / float(atlasRows_));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices().size() * sizeof(UIVertex)),
               mesh.vertices().data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices().size() * sizeof(uint32_t)),
               mesh.indices().data(), GL_STREAM_DRAW);

  int calls = 0;
  glActiveTexture(GL_TEXTURE0);
  for (const UIMesh::Batch& b : mesh.batches()) {
    if (b.indexCount == 0) continue;
    glBindTexture(GL_TEXTURE_2D, b.texture ? TextureFor(mesh, b.texture) : atlas_);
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

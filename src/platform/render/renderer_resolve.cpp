// The scene target the cameras draw into, and its resolve to the screen: a multisample blit or
// the FXAA pass. Also how the anti-aliasing mode is chosen.
#include "platform/core/log.h"
#include "platform/render/renderer_internal.h"

namespace mb::detail {

// Rebuilds the off-screen framebuffer when its size or anti-aliasing mode changes, then copies its
// colour to the default framebuffer. The mode decides the colour attachment: a multisampled
// renderbuffer for Msaa, a texture otherwise, since the FXAA pass samples it and a blit can read
// either. EnsureTargets has to run before Resolve, which reads the size, framebuffer and texture
// it leaves in the members. ChooseAntiAliasing turns a setting, the kind of renderer and the
// sample count into a mode; it makes no GL calls, and neither do the two functions after it.
void GlRenderer::EnsureTargets(int w, int h, AntiAliasing mode) {
  if (w == targetW_ && h == targetH_ && mode == targetAa_ && sceneFbo_) return;
  if (sceneFbo_) {
    glDeleteFramebuffers(1, &sceneFbo_);
    GLuint rbs[] = {sceneColor_, sceneDepth_};
    glDeleteRenderbuffers(2, rbs);
    glDeleteTextures(1, &sceneTex_);
    // Just one of the two colour names is created per mode. Zeroing both lets the next delete pass
    // over the unused one, since GL ignores name 0.
    sceneColor_ = sceneTex_ = 0;
  }
  targetW_ = w;
  targetH_ = h;
  targetAa_ = mode;
  glGenFramebuffers(1, &sceneFbo_);
  glGenRenderbuffers(1, &sceneDepth_);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  // Colour and depth need equal sample counts for a complete framebuffer, so 0 here keeps the
  // depth buffer single-sampled beside a texture.
  const int samples = mode == AntiAliasing::Msaa ? samples_ : 0;
  if (mode == AntiAliasing::Msaa) {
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

// Into the default framebuffer (`w` x `h`, the screen; the scene target may be smaller),
// leaving GL at its defaults for the UI.
void GlRenderer::Resolve(int w, int h) {
  Mark(nullptr);
  Program& fxaa = fxaa_[targetW_ == w && targetH_ == h ? 0 : 1];
  // If Use returns false, the blit below still gets the frame to the screen, just unsmoothed.
  // frameAa_ has to agree with the mode passed to EnsureTargets: under Msaa sceneTex_ is 0.
  if (frameAa_ == AntiAliasing::Fxaa && Use(fxaa)) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUniform1i(fxaa["u_scene"], 0);
    glUniform2f(fxaa["u_texel"], 1.0f / float(targetW_), 1.0f / float(targetH_));
    glUniform2i(fxaa["u_last"], targetW_ - 1, targetH_ - 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneTex_);
    // Drawing needs a bound vertex array even though the triangle takes its corners from
    // gl_VertexID alone.
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats.drawCalls++;
  } else {
    // A multisampled target is always the screen's size; a smaller one is filtered up.
    const bool same = targetW_ == w && targetH_ == h;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, targetW_, targetH_, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CCW);
  // glClear obeys the depth mask, so leaving it off would turn a later depth clear into nothing.
  glDepthMask(GL_TRUE);
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  Mark(&stats.resolveMs);
}

}  // namespace mb::detail

namespace mb {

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
  // Applies to an explicit "msaa" as well: with 1 sample it becomes Fxaa, while "off" stays Off.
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

// Matches case-sensitively anywhere in the string, so "llvmpipe (LLVM)" gives true, and an empty
// string gives false.
bool IsSoftwareRenderer(const std::string& glRenderer) {
  for (const char* name :
       {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"}) {
    if (glRenderer.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace mb

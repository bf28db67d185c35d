// The 3D renderer's frame: the cameras in depth order, each camera's passes, and the public
// calls. renderer_internal.h says where the rest lives.
#include "platform/render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/debug_draw.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/core/settings.h"
#include "platform/loop/engine.h"
#include "platform/render/camera.h"
#include "platform/render/gpu_release.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer_internal.h"

namespace mb {
namespace detail {

void GlRenderer::Frame() {
  if (!ready) return;
  stats = {};
  ++frames_;
  profile = Settings::Bool(kRenderProfileSetting);
  FlushReleases();
  const int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
  scale_ = NextScale();
  stats.renderScale = scale_;
  // A scaled frame is filtered up by a plain blit: the upscale already softens its edges, and a
  // full-screen FXAA pass over the screen's pixels cost more than the scaling saved (a phone's
  // 2.5-megapixel canvas in a browser's software WebGL: 20 frames a second with it, 27 without).
  frameAa_ = scale_ < 1 ? AntiAliasing::Off : aa_;
  const int sw = std::max(1, int(std::lround(float(w) * scale_)));
  const int sh = std::max(1, int(std::lround(float(h) * scale_)));
  EnsureTargets(sw, sh, frameAa_);
  const std::vector<Camera*> cams = ActiveCameras();
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glViewport(0, 0, sw, sh);
  if (cams.empty() || cams.front()->clearFlags == CameraClear::Depth ||
      cams.front()->clearFlags == CameraClear::Nothing) {
    glClearColor(0.08f, 0.1f, 0.14f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (Camera* c : cams) DrawCamera(*c);
  Resolve(w, h);
}

float GlRenderer::NextScale() {
  if (!scaleChoice_.automatic) return scaleChoice_.scale;
  const auto now = std::chrono::steady_clock::now();
  float scale = scaler_.scale();
  if (hadFrame_) {
    scale = scaler_.Update(std::chrono::duration<float, std::milli>(now - lastFrame_).count());
  }
  lastFrame_ = now;
  hadFrame_ = true;
  return scale;
}

// Enabled cameras, lowest depth first (drawn first).
std::vector<Camera*> GlRenderer::ActiveCameras() const {
  std::vector<Camera*> cams;
  for (Camera* c : RenderWorld::Get().cameras) {
    if (c->isActiveAndEnabled()) cams.push_back(c);
  }
  std::stable_sort(cams.begin(), cams.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cams;
}

// One camera's passes: lights, shadow map, visible renderers, then opaque batches, sky,
// transparent batches, particles and debug lines into its viewport of the scene target.
void GlRenderer::DrawCamera(Camera& cam) {
  const Vector3 camPos = cam.transform().position();
  const Matrix4 view = cam.worldToCameraMatrix();
  const Matrix4 viewProj = cam.projectionMatrix() * view;
  ChooseLights(camPos);
  const float tanHalfFov = std::tan(math::Clamp(cam.fieldOfView, 1, 179) * 0.5f * math::kDeg2Rad);
  lodPixels_ = 0.5f * cam.pixelRect().w * scale_ / tanHalfFov;
  Mark(nullptr);
  ShadowPass(cam, view);
  // The shadow map is a piece of work of its own: a software rasteriser draws it while the
  // camera's batches are submitted.
  if (software_) glFlush();
  Mark(&stats.shadowMs);
  CollectItems(cam, viewProj, camPos);
  ClearViewport(cam);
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

void GlRenderer::ClearViewport(const Camera& cam) {
  // Into the scene target, inside the camera's viewport.
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  // The camera's rect on the screen, in the scene target's (scaled) pixels.
  const Vector4 pr = cam.pixelRect() * scale_;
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
}

GlRenderer& R() {
  static GlRenderer r;
  return r;
}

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

namespace {

bool& Registered() {
  static bool registered = false;
  return registered;
}

}  // namespace

using detail::R;

const std::vector<SettingDecl>& RendererSettings() {
  static const std::vector<SettingDecl> settings = {
      detail::kMsaaSetting,         detail::kShadowMapSizeSetting, detail::kMeshLodSetting,
      detail::kAntiAliasingSetting, detail::kRenderProfileSetting, detail::kRenderScaleSetting};
  return settings;
}

bool InitRenderer() {
  if (Registered()) return true;
  if (!SDL_GL_GetCurrentContext()) {
    Log::Info("renderer: no GL context, drawing nothing");
    return false;
  }
  if (!R().Init()) return false;
  Registered() = true;
  Engine::Get().Install(SystemId::Renderer, &R());
  return true;
}

void ShutdownRenderer() {
  if (!Registered()) return;
  Engine::Get().Uninstall(SystemId::Renderer);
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

AntiAliasing Renderer::antiAliasing() { return R().antiAliasing(); }

bool Renderer::active() { return Registered() && R().ready; }
void Renderer::SetDebugView(bool on) { DebugDraw::SetEnabled(on); }
bool Renderer::debugView() { return DebugDraw::Enabled(); }
const RenderStats& Renderer::stats() { return R().stats; }
void Renderer::RenderFrame() { R().Frame(); }

}  // namespace mb

// The shadow pass: the sun's depth map around the camera's view, drawn from the opaque casters.
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/mesh_lod.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer_internal.h"

namespace mb::detail {

void GlRenderer::ShadowPass(Camera& cam, const Matrix4& camView) {
  shadowsOn_ = sun_ && sun_->shadows != LightShadows::None && sun_->shadowStrength > 0;
  if (!shadowsOn_) return;
  const Matrix4 lightViewProj = FitShadowBox(cam, camView);
  CollectCasters(lightViewProj);
  DrawCasters(lightViewProj);
}

// Step 1: a sphere around the camera's view up to the shadow distance; a sphere keeps the same
// size as the camera turns, and snapping its centre to whole texels stops edges shimmering.
// Returns the light's view-projection; sets the shadow matrix and texel size the meshes use.
Matrix4 GlRenderer::FitShadowBox(const Camera& cam, const Matrix4& camView) {
  const Environment& env = RenderSettings::current();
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
  return lightViewProj;
}

// Step 2: opaque renderers inside the light's box, batched by mesh and culling, their model
// matrices in the instance upload. A closed primitive's faces turned from the sun are always
// behind its sun-facing ones, so culling them leaves the map as it was at half the rasterising;
// open or double-sided ones keep both.
void GlRenderer::CollectCasters(const Matrix4& lightViewProj) {
  const float texel = shadowTexelWorld_;
  Frustum box(lightViewProj);
  std::vector<ShadowCaster>& casters = casters_;
  casters.clear();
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
    Matrix4 model = r->transform().localToWorldMatrix();
    // The soft filter blurs over about two texels: facets smaller than that never show.
    if (lod_ && m->primitive) m = detail::LodMesh(*m, MaxScale(model) / (2 * texel));
    UnitShape(m, model);
    casters.push_back({m, cull, model});
  }
  std::sort(casters.begin(), casters.end(), [](const ShadowCaster& a, const ShadowCaster& b) {
    return a.mesh != b.mesh ? a.mesh < b.mesh : a.cull < b.cull;
  });
  upload_.clear();
  for (const ShadowCaster& c : casters) {
    Instance in{};
    std::memcpy(in.model, glm::value_ptr(c.model), 64);
    upload_.push_back(in);
  }
}

// Step 3: the depth map, one instanced draw per run of casters.
void GlRenderer::DrawCasters(const Matrix4& lightViewProj) {
  const std::vector<ShadowCaster>& casters = casters_;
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
  if (!Use(shadow_)) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    return;
  }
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

}  // namespace mb::detail

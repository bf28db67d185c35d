// Batches: the lights of a frame, and the opaque and transparent mesh passes as instanced draws.
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/loop/time.h"
#include "platform/render/gl_texture.h"
#include "platform/render/material.h"
#include "platform/render/mesh_lod.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer_internal.h"
#include "platform/render/texture.h"

namespace mb::detail {

// Runs once per camera, before its items are collected. The first enabled directional light with
// some intensity becomes the sun, and later ones are passed over. The order of points_ set here
// gives each light its bit in the masks LightsReaching builds, so points_ must stay unchanged
// until the camera's batches are drawn.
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
    // Negative once the camera is inside the light's range. A light 30 away with range 25 scores 5
    // and beats one 12 away with range 4, which scores 8.
    auto score = [&](Light* l) {
      return glm::length(l->transform().position() - camPos) - l->range;
    };
    std::partial_sort(points_.begin(), points_.begin() + Light::kMaxPointLights, points_.end(),
                      [&](Light* a, Light* b) { return score(a) < score(b); });
    points_.resize(Light::kMaxPointLights);
  }
  stats.pointLights = int(points_.size());
}

// Swaps a plain primitive for a shared mesh of unit size and moves its own size into the model
// matrix. Boxes of different sizes then have the same mesh in their batch key and can go out in
// one instanced draw. On an early return both arguments keep their values, and the item draws with
// its own mesh.
void GlRenderer::UnitShape(Mesh*& m, Matrix4& model) {
  const MeshSpec* shape = m->primitive.get();
  if (!shape) return;
  MeshSpec unit;  // size 1, radius 0.5, height 1
  unit.kind = shape->kind;
  unit.segments = shape->segments;
  unit.rings = shape->rings;
  unit.subdivisions = shape->subdivisions;
  Vector3 stretch(1);
  switch (shape->kind) {
    case MeshSpec::Kind::Box:
      if (shape->bevel > 0) return;  // the chamfer keeps its width whatever the size
      stretch = shape->size;
      break;
    case MeshSpec::Kind::Plane:
      stretch = {shape->size.x, 1, shape->size.z};
      break;
    case MeshSpec::Kind::Sphere:
      // A sphere of radius 2 gives 2 / 0.5, a stretch of 4 on each axis.
      stretch = Vector3(shape->radius / unit.radius);
      break;
    case MeshSpec::Kind::Cylinder:
    case MeshSpec::Kind::Cone:
      stretch = {shape->radius / unit.radius, shape->height / unit.height,
                 shape->radius / unit.radius};
      break;
    default:
      return;  // capsules, ramps and tori change shape, not just size
  }
  if (stretch == Vector3(1)) return;
  // The map holds shared ownership, which keeps the raw mesh pointer handed back through m valid.
  // Its key lists exactly the fields copied into unit; another copied field that changes the
  // geometry must join the key, or different shapes would share one mesh.
  std::shared_ptr<Mesh>& shared =
      unitShapes_[{int(unit.kind), unit.segments, unit.rings, unit.subdivisions}];
  if (!shared) shared = Primitives::Get(unit);
  // Multiplying on the right stretches along the mesh's own axes, before the object's rotation and
  // position apply.
  model = model * glm::scale(Matrix4(1), stretch);
  m = shared.get();
}

// Picks the detail level from the pixels one mesh unit covers on screen. With lodPixels_ at 935 (a
// viewport 1080 pixels high, 60 degree field of view, render scale 1), a mesh scaled by 2 at depth
// 10 gets 187. At a depth of 0.05 or less, which includes a camera inside the bounds, the mesh
// stays as it is and the division is avoided.
Mesh* GlRenderer::CameraLevel(Mesh* m, const Matrix4& model, float depth) const {
  if (!lod_ || !m->primitive || lodPixels_ <= 0 || depth <= 0.05f) return m;
  return detail::LodMesh(*m, lodPixels_ * MaxScale(model) / depth);
}

// Expects p to be the program in use, since glUniform calls write to the current one.
void GlRenderer::SetCommonUniforms(Program& p, const Vector3& camPos) {
  const Environment& env = RenderSettings::current();
  glUniform3fv(p["u_cameraPos"], 1, glm::value_ptr(camPos));
  Vector3 sunDir(0, 1, 0), sunColor(0);
  float strength = 0;
  if (sun_) {
    // The light's forward is the way it shines; the negated vector points towards the sun.
    sunDir = -sun_->transform().forward();
    sunColor = Linear(sun_->color) * sun_->intensity;
    strength = shadowsOn_ ? math::Clamp01(sun_->shadowStrength) : 0.0f;
  }
  glUniform3fv(p["u_sunDir"], 1, glm::value_ptr(sunDir));
  glUniform3fv(p["u_sunColor"], 1, glm::value_ptr(sunColor));
  glUniform1f(p["u_shadowStrength"], strength);
  const float texel = 1.0f / float(shadowSize_);
  glUniform2f(p["u_shadowOffset"], -0.75f * texel, 0.75f * texel);
  // Shadows fade out over the last fifth of the shadow distance.
  const float fadeFrom = env.shadowDistance * 0.8f;
  // The two values turn a distance into a fade as distance * scale + offset. With a shadow
  // distance of 60 the fade starts at 48, so the scale is 1/12 and the offset -4: 0 at 48 and 1 at
  // 60. The lower bound avoids dividing by zero when the shadow distance is 0.
  const float fadeScale = 1.0f / std::max(env.shadowDistance - fadeFrom, 0.001f);
  glUniform2f(p["u_shadowFade"], fadeScale, -fadeFrom * fadeScale);
  glUniform1f(p["u_normalOffset"], shadowTexelWorld_ * 1.5f);
  glUniformMatrix4fv(p["u_shadowMatrix"], 1, GL_FALSE, glm::value_ptr(shadowMatrix_));
  Vector3 ambSky = Linear(env.ambientSky) * env.ambientIntensity;
  Vector3 ambGround = Linear(env.ambientGround) * env.ambientIntensity;
  glUniform3fv(p["u_ambientSky"], 1, glm::value_ptr(ambSky));
  glUniform3fv(p["u_ambientGround"], 1, glm::value_ptr(ambGround));
  const Vector3 fogColor = Rgb(env.skyHorizon);
  glUniform3fv(p["u_fogColor"], 1, glm::value_ptr(fogColor));
  const Vector2 fog = FogScaleOffset(env);
  glUniform2f(p["u_fog"], fog.x, fog.y);
  glUniform1f(p["u_exposure"], env.exposure);
  glUniform1f(p["u_time"], Time::unscaledTime());
  // These texture units must match the ones SetPassState binds: 0 for the material's texture, 1
  // for the shadow map.
  glUniform1i(p["u_texture"], 0);
  glUniform1i(p["u_shadowMap"], 1);
}

// Bit i stands for points_[i]. Each light's sphere is tested against the box through the box point
// nearest its centre: a light at x = 5 with range 3 reaches a box ending at x = 3, as 2 * 2 is
// less than 3 * 3. The mask is part of the batch key, so copies of a mesh reached by different
// lights draw in separate batches.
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
    // The chosen lights are packed from slot 0 up: mask binary 101 puts points_[0] in slot 0 and
    // points_[2] in slot 1.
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

void GlRenderer::DrawBatches(std::vector<MeshDrawItem>& items, bool transparent,
                             const Matrix4& viewProj, const Vector3& camPos) {
  if (items.empty()) return;
  // Sorts items in place and records batches as index ranges into it, so items must not change
  // before DrawBatchList has run.
  MakeBatches(items, transparent);
  SetPassState(transparent);
  DrawBatchList(items, transparent, viewProj, camPos);
}

// Step 1: opaque items group by key and draw front to back (early depth rejection saves
// shading); transparent ones draw back to front, grouping only neighbours with one key. The
// batches' instances go up in their drawing order.
void GlRenderer::MakeBatches(std::vector<MeshDrawItem>& items, bool transparent) {
  if (transparent) {
    std::stable_sort(items.begin(), items.end(), [](const MeshDrawItem& a, const MeshDrawItem& b) {
      return a.depth > b.depth;
    });
  } else {
    // Within a batch, instances draw nearest first too: the depth test then skips the hidden
    // parts of the farther copies.
    std::stable_sort(items.begin(), items.end(), [](const MeshDrawItem& a, const MeshDrawItem& b) {
      // Sorting by key first puts equal keys side by side, which the grouping loop below relies
      // on.
      if (a.key < b.key) return true;
      if (b.key < a.key) return false;
      return a.depth < b.depth;
    });
  }
  std::vector<Batch>& batches = batches_;
  batches.clear();
  for (size_t i = 0; i < items.size();) {
    // One batch is the run from i up to, not including, j. Transparent items with keys A, A, B, A
    // make three batches, because joining the last A to the first two would break the
    // back-to-front order.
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
      // Planes go after everything else, so the depth test can reject the parts of a floor that
      // objects cover. Among planes the highest goes first, as seen from above it hides those
      // below. A box at depth 12 is thus drawn before a floor at depth 3.
      if (a.floor != b.floor) return b.floor;
      if (a.floor) return a.top > b.top;
      return a.nearest < b.nearest;
    });
  }
  upload_.clear();
  std::vector<size_t>& offsets = batchOffsets_;
  offsets.clear();
  for (const Batch& b : batches) {
    // Counted in instances, not bytes: batches of 3, 2 and 4 items start at 0, 3 and 5.
    offsets.push_back(upload_.size());
    for (size_t k = b.begin; k < b.end; ++k) upload_.push_back(items[k].inst);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Fresh storage for each pass lets the driver keep the previous contents for draws still waiting
  // to read them.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload_.size() * sizeof(Instance)), upload_.data(),
               GL_STREAM_DRAW);
}

// Step 2: the pass's GL state.
void GlRenderer::SetPassState(bool transparent) {
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  // Unit 0 is left active because DrawBatchList binds the material textures without choosing a
  // unit.
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  if (transparent) {
    glEnable(GL_BLEND);
    // Transparent surfaces are still hidden by opaque ones but write no depth, so they do not cut
    // each other out.
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
}

// Step 3: one instanced draw per batch, changing only the state that differs. Uniforms belong
// to a program: switching programs sets the frame's values on it and forgets the last ones.
void GlRenderer::DrawBatchList(const std::vector<MeshDrawItem>& items, bool transparent,
                               const Matrix4& viewProj, const Vector3& camPos) {
  const std::vector<Batch>& batches = batches_;
  const std::vector<size_t>& offsets = batchOffsets_;
  Program* prog = nullptr;
  // A marker that is compared but never dereferenced. It differs from null, so a first batch
  // without a texture still binds the white one.
  Texture* boundTex = reinterpret_cast<Texture*>(1);
  GLuint boundName = 0;
  int lastMode = -1, lastVc = -1, lastDouble = -1;
  uint32_t lastLights = ~0u;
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
      // A program that cannot be used costs only its own batch; past this point prog is never
      // null.
      if (!Use(want)) continue;
      prog = &want;
      glUniformMatrix4fv((*prog)["u_viewProj"], 1, GL_FALSE, glm::value_ptr(viewProj));
      SetCommonUniforms(*prog, camPos);
      // lastMode is not reset here: the blend function belongs to the GL context and survives a
      // change of program.
      lastVc = lastDouble = -1;
      lastLights = ~0u;
    }
    Program& p = *prog;
    if (int(k.vertexColors) != lastVc) glUniform1i(p["u_vertexColors"], lastVc = k.vertexColors);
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
    // Has to come before the lines below, which read the vertex array and index count from m->gpu.
    UploadMesh(*m);
    glBindVertexArray(m->gpu.vao);
    // The draw call takes no first instance, so the batch's start is given as a byte offset in the
    // instance attributes. Those are stored in the vertex array, which must already be bound.
    SetMeshInstanceLayout(offsets[bi] * sizeof(Instance));
    const int count = int(batch.end - batch.begin);
    glDrawElementsInstanced(GL_TRIANGLES, m->gpu.indexCount, GL_UNSIGNED_INT, nullptr, count);
    stats.drawCalls++;
    stats.instances += count;
    stats.triangles += m->gpu.indexCount / 3 * count;
  }
  // Depth writes must be back on for later passes and clears, since glClear leaves a masked depth
  // buffer untouched. Culling stays as the last batch set it; DrawCamera enables it again before
  // the transparent pass.
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

// Visible renderers of the camera, split into opaque and transparent draw items.
void GlRenderer::CollectItems(const Camera& cam, const Matrix4& viewProj, const Vector3& camPos) {
  const Environment& env = RenderSettings::current();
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
    Matrix4 model = r->transform().localToWorldMatrix();
    // Distance along the view direction to the near side of the sphere around the bounds: a centre
    // 20 ahead with extents of length 3 gives 17. It goes negative when the camera is inside that
    // sphere.
    const float depth = glm::dot(b.center - camPos, camFwd) - glm::length(b.extents);
    // The detail level is chosen first, with the object's own scale in the matrix; UnitShape then
    // builds its shared mesh from that level's segment counts.
    m = CameraLevel(m, model, depth);
    UnitShape(m, model);
    MeshDrawItem d;
    // Holds what selects the program, the GL state or a uniform for a whole draw. Colour,
    // emission, smoothness and tiling travel per instance instead, so objects that differ only in
    // those still share a batch.
    d.key = {m, mat.texture.get(), int(mat.shading), int(mat.renderMode),
             // Shadows fade out by the shadow distance: nothing beyond it looks them up.
             r->receiveShadows && mat.shading != Shading::Unlit && shadowsOn_ &&
                 NearestDistance(b, camPos) < env.shadowDistance,
             mat.vertexColors, mat.doubleSided,
             mat.shading == Shading::Lit ? LightsReaching(b.min(), b.max()) : 0u};
    std::memcpy(d.inst.model, glm::value_ptr(model), 64);
    Vector3 c = Linear(mat.color);
    d.inst.color[0] = c.x, d.inst.color[1] = c.y, d.inst.color[2] = c.z;
    d.inst.color[3] = mat.color.a;
    Vector3 e = Linear(mat.emission) * mat.emissionIntensity;
    d.inst.emission[0] = e.x, d.inst.emission[1] = e.y, d.inst.emission[2] = e.z;
    // Smoothness rides in the fourth emission component, which the colour leaves free.
    d.inst.emission[3] = math::Clamp01(mat.smoothness);
    d.inst.tiling[0] = mat.tiling.x, d.inst.tiling[1] = mat.tiling.y;
    d.inst.tiling[2] = d.inst.tiling[3] = 0;
    d.bounds = b;
    d.depth = depth;
    (mat.renderMode == RenderMode::Opaque ? opaque_ : transparent_).push_back(d);
  }
}

}  // namespace mb::detail

// The sky on the far plane, particles as camera-facing quads, and the debug view's lines.
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/debug_draw.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer_internal.h"

namespace mb::detail {

namespace {

// The particles' state: depth-tested without writing depth, both faces, blended; then, for each
// list, its blend (added light, or mixed by alpha).
void BeginParticles(GLuint vao, GLuint vbo) {
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
}

void ParticleBlend(GLint additiveUniform, bool add) {
  glUniform1i(additiveUniform, add ? 1 : 0);
  if (add) {
    glBlendFunc(GL_ONE, GL_ONE);
  } else {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
}

}  // namespace

void GlRenderer::DrawSky(const Matrix4& viewProj, const Vector3& camPos) {
  const Environment& env = RenderSettings::current();
  if (!Use(sky_)) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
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
  // A software rasteriser compiles a program for its blend state at its first draw: 10-15 ms on
  // the main thread, a hitch when a level's first coin sparkles. Once a scene has particle
  // systems (a level's bike has one from the start) that is paid while nothing moves yet; never
  // on the very first frame, which start-up waits for.
  if (!particlesWarm_ && frames_ > 1 && !RenderWorld::Get().particles.empty()) WarmParticles();
  if (alpha.empty() && additive.empty()) return;
  // Back to front for alpha blending.
  auto depthOf = [&](const ParticleInstance& p) {
    return glm::dot(Vector3(p.posSize[0], p.posSize[1], p.posSize[2]) - camPos, camFwd);
  };
  std::sort(alpha.begin(), alpha.end(), [&](const ParticleInstance& a, const ParticleInstance& b) {
    return depthOf(a) > depthOf(b);
  });

  const Vector3 right = Vector3(invView[0]), up = Vector3(invView[1]);
  if (!Use(particle_)) return;
  glUniformMatrix4fv(particle_["u_viewProj"], 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(particle_["u_cameraRight"], 1, glm::value_ptr(right));
  glUniform3fv(particle_["u_cameraUp"], 1, glm::value_ptr(up));
  glUniform3fv(particle_["u_cameraPos"], 1, glm::value_ptr(camPos));
  glUniform3fv(particle_["u_fogColor"], 1, glm::value_ptr(Rgb(env.skyHorizon)));
  const Vector2 fog = FogScaleOffset(env);
  glUniform2f(particle_["u_fog"], fog.x, fog.y);
  glUniform1f(particle_["u_exposure"], env.exposure);
  BeginParticles(particleVao_, particleVbo_);
  auto draw = [&](std::vector<ParticleInstance>& list, bool add) {
    if (list.empty()) return;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.size() * sizeof(ParticleInstance)), list.data(),
                 GL_STREAM_DRAW);
    ParticleBlend(particle_["u_additive"], add);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(list.size()));
    stats.drawCalls++;
  };
  draw(alpha, false);
  draw(additive, true);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void GlRenderer::WarmParticles() {
  particlesWarm_ = true;
  if (!Use(particle_)) return;
  // One particle of no size: its two triangles are a point and cover nothing.
  const ParticleInstance none{};
  BeginParticles(particleVao_, particleVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof none, &none, GL_STREAM_DRAW);
  for (bool add : {false, true}) {
    ParticleBlend(particle_["u_additive"], add);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, 1);
    stats.drawCalls++;
  }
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
  if (!Use(line_)) return;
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

}  // namespace mb::detail

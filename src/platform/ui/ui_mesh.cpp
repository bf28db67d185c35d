#include "platform/ui/ui_mesh.h"

#include <algorithm>
#include <cmath>

namespace mb::detail {

namespace {

uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Sutherland-Hodgman against one half-plane; `in` and `out` are convex polygons.
void CutPolygon(const std::vector<Vector2>& in, const HalfPlane& h, std::vector<Vector2>& out) {
  out.clear();
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const Vector2& a = in[i];
    const Vector2& b = in[(i + 1) % n];
    float da = glm::dot(h.n, a) - h.d;
    float db = glm::dot(h.n, b) - h.d;
    if (da <= 0) out.push_back(a);
    if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
      float t = da / (da - db);
      out.push_back(a + (b - a) * t);
    }
  }
}

}  // namespace

void UIMesh::Clear() {
  vertices_.clear();
  indices_.clear();
  batches_.clear();
  keepAlive.clear();
}

UIMesh::Batch& UIMesh::BatchFor(ShapeKind kind, const Texture* texture) {
  const bool needsTexture = kind == ShapeKind::Texture || kind == ShapeKind::Distance;
  const Texture* want = kind == ShapeKind::Texture ? texture : nullptr;
  if (!batches_.empty()) {
    Batch& b = batches_.back();
    if (!needsTexture) return b;
    if (!b.textureFixed) {
      b.texture = want;
      b.textureFixed = true;
      return b;
    }
    if (b.texture == want) return b;
  }
  Batch nb;
  nb.texture = want;
  nb.textureFixed = needsTexture;
  nb.firstIndex = uint32_t(indices_.size());
  batches_.push_back(nb);
  return batches_.back();
}

void UIMesh::Add(const ShapeQuad& q, const DrawState& state, const HalfPlane* cuts, int cutCount) {
  if (q.rect.width <= 0 || q.rect.height <= 0) return;
  if (q.hole.width <= 0 || q.hole.height <= 0) {
    AddPiece(q, state, cuts, cutCount);
    return;
  }
  // The shape around the hole as four bands: above and below it at full width, left and right
  // of it between them.
  const Rect& h = q.hole;
  constexpr int kMaxCuts = 8;
  HalfPlane all[kMaxCuts];
  int n = std::min(cutCount, kMaxCuts - 3);
  for (int i = 0; i < n; ++i) all[i] = cuts[i];
  const HalfPlane bands[4][3] = {
      {{{0, -1}, -h.yMax()}, {}, {}},                                     // y >= top
      {{{0, 1}, h.yMin()}, {}, {}},                                       // y <= bottom
      {{{1, 0}, h.xMin()}, {{0, 1}, h.yMax()}, {{0, -1}, -h.yMin()}},     // left
      {{{-1, 0}, -h.xMax()}, {{0, 1}, h.yMax()}, {{0, -1}, -h.yMin()}}};  // right
  const int bandCuts[4] = {1, 1, 3, 3};
  for (int b = 0; b < 4; ++b) {
    for (int k = 0; k < bandCuts[b]; ++k) all[n + k] = bands[b][k];
    AddPiece(q, state, all, n + bandCuts[b]);
  }
}

void UIMesh::AddPiece(const ShapeQuad& q, const DrawState& state, const HalfPlane* cuts,
                      int cutCount) {
  const Color cb{q.bottom.r * state.multiply.r, q.bottom.g * state.multiply.g,
                 q.bottom.b * state.multiply.b, q.bottom.a * state.multiply.a};
  const Color ct{q.top.r * state.multiply.r, q.top.g * state.multiply.g, q.top.b * state.multiply.b,
                 q.top.a * state.multiply.a};
  const Color ol{q.outline.r, q.outline.g, q.outline.b, q.outline.a * state.multiply.a};
  if (cb.a <= 0 && ct.a <= 0 && ol.a <= 0) return;

  // A rounded rectangle's quad reaches past the shape by its blur and about a pixel, so that
  // the soft and anti-aliased edge is not cut off.
  Rect area = q.rect;
  if (q.kind == ShapeKind::RoundRect) {
    float pixelsPerUnit = glm::length(Vector2(state.toScreen[0]));
    float m = q.softness + 1.5f / std::max(pixelsPerUnit, 1e-3f);
    area = {q.rect.x - m, q.rect.y - m, q.rect.width + 2 * m, q.rect.height + 2 * m};
  }
  // The polygon in local units.
  std::vector<Vector2> poly{{area.xMin(), area.yMin()},
                            {area.xMax(), area.yMin()},
                            {area.xMax(), area.yMax()},
                            {area.xMin(), area.yMax()}};
  std::vector<Vector2> tmp;
  for (int i = 0; i < cutCount; ++i) {
    CutPolygon(poly, cuts[i], tmp);
    poly.swap(tmp);
    if (poly.size() < 3) return;
  }

  // Screen positions and the cull test against the clip rectangle.
  const Matrix4& m = state.toScreen;
  auto toScreen = [&](const Vector2& l) {
    return Vector2(m[0][0] * l.x + m[1][0] * l.y + m[3][0],
                   m[0][1] * l.x + m[1][1] * l.y + m[3][1]);
  };
  std::vector<Vector2> screen(poly.size());
  Vector2 mn(1e30f), mx(-1e30f);
  for (size_t i = 0; i < poly.size(); ++i) {
    screen[i] = toScreen(poly[i]);
    mn = glm::min(mn, screen[i]);
    mx = glm::max(mx, screen[i]);
  }
  const Rect& clip = state.clip;
  if (mx.x <= clip.xMin() || mn.x >= clip.xMax() || mx.y <= clip.yMin() || mn.y >= clip.yMax()) {
    return;
  }
  // Clipping is done here, on the polygon, rather than per pixel in the shader: attributes are
  // linear in local units and local units map affinely to the screen, so the cut corners get
  // their values by mapping back.
  if (mn.x < clip.xMin() || mn.y < clip.yMin() || mx.x > clip.xMax() || mx.y > clip.yMax()) {
    const HalfPlane edges[4] = {{{-1, 0}, -clip.xMin()},
                                {{1, 0}, clip.xMax()},
                                {{0, -1}, -clip.yMin()},
                                {{0, 1}, clip.yMax()}};
    for (const HalfPlane& e : edges) {
      CutPolygon(screen, e, tmp);
      screen.swap(tmp);
      if (screen.size() < 3) return;
    }
    const float det = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    if (std::fabs(det) < 1e-12f) return;
    poly.resize(screen.size());
    for (size_t i = 0; i < screen.size(); ++i) {
      Vector2 d = screen[i] - Vector2(m[3][0], m[3][1]);
      poly[i] = {(m[1][1] * d.x - m[1][0] * d.y) / det, (-m[0][1] * d.x + m[0][0] * d.y) / det};
    }
  }

  Batch& batch = BatchFor(q.kind, q.texture);
  const uint32_t base = uint32_t(vertices_.size());
  const Vector2 centre = q.rect.center();
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vector2& lp = poly[i];
    float fx = (lp.x - q.rect.x) / q.rect.width;
    float fy = std::clamp((lp.y - q.rect.y) / q.rect.height, 0.0f, 1.0f);
    UIVertex v{};
    v.x = screen[i].x;
    v.y = screen[i].y;
    if (q.kind == ShapeKind::RoundRect) {
      v.u = lp.x - centre.x;
      v.v = lp.y - centre.y;
      v.e0 = q.rect.width * 0.5f;
      v.e1 = q.rect.height * 0.5f;
      v.p0 = q.softness;
      v.p1 = q.border;
      v.p2 = std::min(q.p2, std::min(v.e0, v.e1));
    } else if (q.kind == ShapeKind::Solid) {
      // Reads no texture, but the shader samples anyway: one texel keeps that cheap.
      v.u = v.v = 0;
    } else {
      v.u = q.uv.x + fx * q.uv.width;
      v.v = q.uv.y + fy * q.uv.height;
      v.p0 = q.p0;
      v.p1 = q.p1;
      v.e0 = ol.r;
      v.e1 = ol.g;
      v.e2 = ol.b;
      v.e3 = ol.a;
    }
    v.kind = float(int(q.kind));
    v.rgba[0] = ToByte(cb.r + (ct.r - cb.r) * fy);
    v.rgba[1] = ToByte(cb.g + (ct.g - cb.g) * fy);
    v.rgba[2] = ToByte(cb.b + (ct.b - cb.b) * fy);
    v.rgba[3] = ToByte(cb.a + (ct.a - cb.a) * fy);
    vertices_.push_back(v);
  }
  for (uint32_t i = 1; i + 1 < uint32_t(poly.size()); ++i) {
    indices_.push_back(base);
    indices_.push_back(base + i);
    indices_.push_back(base + i + 1);
  }
  batch.indexCount = uint32_t(indices_.size()) - batch.firstIndex;
}

}  // namespace mb::detail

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
  // The atlas is always bound next to the batch's image, so only a change of image (raw
  // images) needs a new draw call.
  if (!batches_.empty()) {
    Batch& b = batches_.back();
    if (kind != ShapeKind::Texture) return b;
    if (!b.textureFixed) {
      b.texture = texture;
      b.textureFixed = true;
      return b;
    }
    if (b.texture == texture) return b;
  }
  Batch nb;
  nb.texture = kind == ShapeKind::Texture ? texture : nullptr;
  nb.textureFixed = kind == ShapeKind::Texture;
  nb.firstIndex = uint32_t(indices_.size());
  batches_.push_back(nb);
  return batches_.back();
}

void UIMesh::Add(const ShapeQuad& q, const DrawState& state, const HalfPlane* cuts, int cutCount) {
  if (q.rect.width <= 0 || q.rect.height <= 0) return;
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
  std::vector<Vector2> screen(poly.size());
  Vector2 mn(1e30f), mx(-1e30f);
  for (size_t i = 0; i < poly.size(); ++i) {
    Vector4 p = state.toScreen * Vector4(poly[i].x, poly[i].y, 0, 1);
    screen[i] = {p.x, p.y};
    mn = glm::min(mn, screen[i]);
    mx = glm::max(mx, screen[i]);
  }
  const Rect& clip = state.clip;
  if (mx.x <= clip.xMin() || mn.x >= clip.xMax() || mx.y <= clip.yMin() || mn.y >= clip.yMax()) {
    return;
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
      v.p0 = q.rect.width * 0.5f;
      v.p1 = q.rect.height * 0.5f;
      v.p2 = std::min(q.p2, std::min(v.p0, v.p1));
      v.e0 = q.softness;
      v.e1 = q.border;
    } else {
      v.u = q.uv.x + fx * q.uv.width;
      v.v = q.uv.y + fy * q.uv.height;
      v.p0 = q.p0;
      v.p1 = q.p1;
      v.p2 = q.p2;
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
    v.c0 = clip.xMin();
    v.c1 = clip.yMin();
    v.c2 = clip.xMax();
    v.c3 = clip.yMax();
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

// An axis-aligned rectangle in pixels: x, y is the lower-left corner in UI space (y up) and the
// upper-left corner in immediate-mode GUI space (y down, as GUI::ModalWindow takes it).
#pragma once

#include <algorithm>

#include "platform/core/math.h"
#include "platform/scene/reflection.h"

namespace mb {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  static Rect MinMax(const Vector2& mn, const Vector2& mx) {
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
  }

  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }

  // Edges count as inside on the low side only, so that two rects sharing an edge never both
  // claim a point on it.
  bool Contains(const Vector2& p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  bool Overlaps(const Rect& o) const {
    return o.x < xMax() && o.xMax() > x && o.y < yMax() && o.yMax() > y;
  }
  Rect Intersect(const Rect& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  }
  bool operator==(const Rect&) const = default;
};

// In files: [x, y, width, height].
template <>
struct FieldCodec<Rect> {
  static void Read(const Json& j, Rect& out, ReadContext& ctx) {
    float v[4];
    if (detail::ReadFloats<4>(j, v, ctx, "[x, y, width, height]")) out = {v[0], v[1], v[2], v[3]};
  }
  static Json Write(const Rect& r) { return Json::array({r.x, r.y, r.width, r.height}); }
};

}  // namespace mb

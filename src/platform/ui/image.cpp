/*
 * Turns an image into shape quads for the UI mesh. Populate takes the rectangle from DrawRect and
 * the amount from EffectiveFill, lets FillPieces divide the filled part into convex pieces, then
 * adds each sprite layer once per piece, in list order, so later layers lie over earlier ones. The
 * layers' rectangles and colours are worked out in a first pass because a soft layer looks ahead
 * to the body covering it. Without a sprite, one plain rectangle is drawn.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite_shapes.h"
#include "platform/ui/ui_atlas.h"
#include "platform/ui/ui_mesh.h"

namespace mb {

namespace {

using detail::HalfPlane;
using detail::ShapeKind;
using detail::ShapeQuad;

// The parts of a fill: each a convex region given by up to two half-planes.
struct FillPiece {
  // A point is kept when its dot product with the normal is at most the plane's distance, for each
  // of the first count cuts.
  HalfPlane cuts[2];
  int count = 0;
};

// Writes the pieces to out and returns their number. A full amount gives one piece without cuts,
// which is also the path of types other than Filled; an unknown method gives none, so nothing is
// drawn.
int FillPieces(const Rect& r, FillMethod method, int origin, float amount, bool clockwise,
               FillPiece out[4]) {
  if (amount >= 1) {
    out[0] = {};
    return 1;
  }
  switch (method) {
    case FillMethod::Horizontal:
      out[0].count = 1;
      // With x from 0 to 200 and amount 0.25, origin 0 keeps x up to 50 and origin 1 keeps x from
      // 150; negating both parts turns the comparison round.
      out[0].cuts[0] = origin == 1 ? HalfPlane{{-1, 0}, -(r.xMax() - amount * r.width)}
                                   : HalfPlane{{1, 0}, r.xMin() + amount * r.width};
      return 1;
    case FillMethod::Vertical:
      out[0].count = 1;
      out[0].cuts[0] = origin == 1 ? HalfPlane{{0, -1}, -(r.yMax() - amount * r.height)}
                                   : HalfPlane{{0, 1}, r.yMin() + amount * r.height};
      return 1;
    case FillMethod::Radial360: {
      static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
      const float start = kStart[std::clamp(origin, 0, 3)];
      const float sweep = amount * 360.0f;
      // Angles grow counter-clockwise, so a clockwise fill ends at start. From the top with amount
      // 0.6, a = 90 - 216 = -126 and b = 90, which gives the pieces -126 to -36, -36 to 54 and 54
      // to 90.
      float a = clockwise ? start - sweep : start;
      const float b = clockwise ? start : start + sweep;
      const Vector2 c = r.center();
      int n = 0;
      // Quarter turns at most, so that every piece is convex.
      while (a < b - 1e-4f && n < 4) {
        float e = std::min(b, a + 90.0f);
        Vector2 da(std::cos(a * math::kDeg2Rad), std::sin(a * math::kDeg2Rad));
        Vector2 db(std::cos(e * math::kDeg2Rad), std::sin(e * math::kDeg2Rad));
        // n1 keeps the counter-clockwise side of the first ray, n2 the clockwise side of the
        // second. Both lines pass through the centre, so neighbouring pieces share an edge without
        // overlapping.
        Vector2 n1(da.y, -da.x), n2(-db.y, db.x);
        out[n].cuts[0] = {n1, glm::dot(n1, c)};
        out[n].cuts[1] = {n2, glm::dot(n2, c)};
        out[n].count = 2;
        ++n;
        a = e;
      }
      return n;
    }
  }
  return 0;
}

// Alpha stays as it is, so a gradient cannot alter the opacity that Populate tests before leaving
// out a shadow's middle.
Color Scale(const Color& c, float brightness) {
  return {c.r * brightness, c.g * brightness, c.b * brightness, c.a};
}

bool AxisAligned(const Matrix4& m) { return m[0][1] == 0 && m[1][0] == 0; }

Rect Inset(const Rect& r, float d) {
  return {r.x + d, r.y + d, std::max(0.0f, r.width - 2 * d), std::max(0.0f, r.height - 2 * d)};
}

// In a 100 by 40 rectangle the limit is 20: a radius of 8 stays 8, 30 becomes 20, and a negative
// one means the full 20.
float CornerRadius(const detail::SpriteLayer& l, const Rect& r) {
  float half = std::min(r.width, r.height) * 0.5f;
  return l.radius < 0 ? half : std::min(l.radius, half);
}

}  // namespace

void Image::Reflect(Reflector& r) {
  r.Base<Graphic>();
  r.Field("sprite", &Image::sprite);
  r.Field("imageType", &Image::type);  // "type" names the component in files
  r.Field("fillMethod", &Image::fillMethod);
  r.Field("fillOrigin", &Image::fillOrigin);
  r.Field("fillAmount", &Image::fillAmount);
  r.Field("fillClockwise", &Image::fillClockwise);
  r.Field("preserveAspect", &Image::preserveAspect);
}

float Image::EffectiveFill() const {
  if (type != ImageType::Filled) return 1;
  if (!(fillAmount > 0)) return 0;  // NaN draws nothing too
  return std::min(fillAmount, 1.0f);
}

Rect Image::DrawRect() const {
  RectTransform* rt = rectTransform();
  if (!rt) return {};
  Rect r = rt->rect();
  if (preserveAspect && sprite && sprite.def()->aspect > 0 && r.width > 0 && r.height > 0) {
    float aspect = sprite.def()->aspect;
    // A 200 by 100 rectangle with aspect 1 is too wide: w becomes 100 and x moves in by 50. The
    // other branch trims the height in the same way.
    if (r.width / r.height > aspect) {
      float w = r.height * aspect;
      r = {r.center().x - w * 0.5f, r.y, w, r.height};
    } else {
      float h = r.width / aspect;
      r = {r.x, r.center().y - h * 0.5f, r.width, h};
    }
  }
  return r;
}

// Tests the object's whole rectangle, not DrawRect or the filled part, so the empty end of a bar
// takes presses too.
bool Image::Raycast(const Vector2& screenPoint) { return Graphic::Raycast(screenPoint); }

void Image::Populate(detail::UIMesh& mesh, const detail::DrawState& state) {
  const Rect r = DrawRect();
  const float fill = EffectiveFill();
  if (fill <= 0 || r.width <= 0 || r.height <= 0) return;
  FillPiece pieces[4];
  const int pieceCount = FillPieces(r, fillMethod, fillOrigin, fill, fillClockwise, pieces);
  auto emit = [&](const ShapeQuad& q) {
    for (int i = 0; i < pieceCount; ++i) mesh.Add(q, state, pieces[i].cuts, pieces[i].count);
  };

  const bool axisAligned = AxisAligned(state.toScreen);
  // About a pixel in local units: anti-aliasing reaches this far past an edge.
  const float pixel = 1.0f / std::max(glm::length(Vector2(state.toScreen[0])), 1e-3f);

  if (!sprite) {
    ShapeQuad q;
    q.kind = axisAligned ? ShapeKind::Solid : ShapeKind::RoundRect;
    q.rect = r;
    q.bottom = q.top = color;
    emit(q);
    return;
  }

  const auto& layers = sprite.def()->layers;
  std::vector<Rect> rects(layers.size());
  std::vector<Color> colors(layers.size());
  for (size_t i = 0; i < layers.size(); ++i) {
    const detail::SpriteLayer& layer = layers[i];
    // box is in fractions of r, offset and grow in local units. A full box on 100 by 40 at the
    // origin, with offset (0, -3) and grow 4, gives x -4, y -7 and 108 by 48.
    rects[i] = {r.x + layer.box.x * r.width + layer.offset.x - layer.grow,
                r.y + layer.box.y * r.height + layer.offset.y - layer.grow,
                layer.box.width * r.width + 2 * layer.grow,
                layer.box.height * r.height + 2 * layer.grow};
    Color c = layer.color;
    // Layers without full tint keep their own colour and only fade with the image.
    if (layer.tint == detail::SpriteLayer::Tint::Full) {
      c = {c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a};
    } else {
      c.a *= color.a;
    }
    colors[i] = c;
  }

  detail::UIAtlas& atlas = detail::UIAtlas::Get();
  for (size_t i = 0; i < layers.size(); ++i) {
    const detail::SpriteLayer& layer = layers[i];
    const Rect& lr = rects[i];
    const Color& c = colors[i];
    ShapeQuad q;
    if (layer.shape == detail::SpriteLayer::Shape::RoundRect) {
      const bool plain = layer.radius == 0 && layer.softness == 0 && layer.border == 0;
      q.kind = plain && axisAligned ? ShapeKind::Solid : ShapeKind::RoundRect;
      q.rect = lr;
      q.p2 = layer.radius < 0 ? 1e9f : layer.radius;
      q.softness = layer.softness;
      q.border = layer.border;
      q.bottom = Scale(c, layer.gradientBottom);
      q.top = Scale(c, layer.gradientTop);
      // Pixels that cannot show are left out (llvmpipe pays for every one): a rim's inside,
      // and a shadow's middle where an opaque body above covers it.
      if (layer.border > 0) {
        // Insetting by at least the corner radius keeps the hole's square corners off the curve.
        // For 100 by 40, radius 10, border 2 and pixel 1, the inset is 12 and the hole 76 by 16.
        q.hole = Inset(lr, std::max(CornerRadius(layer, lr), layer.border) + 2 * pixel);
      } else if (layer.softness > 0) {
        for (size_t j = i + 1; j < layers.size(); ++j) {
          const detail::SpriteLayer& body = layers[j];
          if (body.shape != detail::SpriteLayer::Shape::RoundRect || body.softness > 0 ||
              body.border > 0 || body.tint != detail::SpriteLayer::Tint::Full) {
            continue;
          }
          // Only the first matching body is considered. Through a translucent one the gap would
          // show, so the shadow then stays whole.
          if (colors[j].a * state.multiply.a >= 0.995f) {
            q.hole = Inset(rects[j], CornerRadius(body, rects[j]) + 2 * pixel);
          }
          break;
        }
      }
    } else {
      // Icons keep their proportions: the shape's square is fitted into the layer's box, and
      // the quad reaches over the distance margin around it.
      const auto& shape = detail::IconShapes()[size_t(layer.icon)];
      float aspect = shape.extent.x / shape.extent.y;
      float w = std::min(lr.width, lr.height * aspect);
      float h = w / aspect;
      const float inner = float(detail::UIAtlas::kIconCell - 2 * detail::UIAtlas::kIconSpread);
      // The shape fills only the inner part of its atlas cell, so the quad is enlarged by cell
      // over inner to bring the visible icon to w by h.
      float cell = std::max(w, h) * float(detail::UIAtlas::kIconCell) / inner;
      Vector2 ctr = lr.center();
      q.kind = ShapeKind::Distance;
      const detail::UIAtlas::IconCell& icon = atlas.Icon(layer.icon);
      if (icon.uv.width <= 0) continue;
      // Only the part of the cell with ink in it, and not its empty middle.
      const Rect full{ctr.x - cell * 0.5f, ctr.y - cell * 0.5f, cell, cell};
      q.rect = {full.x + icon.ink.x * cell, full.y + icon.ink.y * cell, icon.ink.width * cell,
                icon.ink.height * cell};
      // The same fractions trim the rectangle and the uv, so leaving out the empty border does not
      // stretch the icon.
      q.uv = {icon.uv.x + icon.ink.x * icon.uv.width, icon.uv.y + icon.ink.y * icon.uv.height,
              icon.ink.width * icon.uv.width, icon.ink.height * icon.uv.height};
      if (icon.hole.width > 0) {
        q.hole = {full.x + icon.hole.x * cell, full.y + icon.hole.y * cell, icon.hole.width * cell,
                  icon.hole.height * cell};
      }
      q.bottom = q.top = c;
    }
    emit(q);
  }
}

}  // namespace mb

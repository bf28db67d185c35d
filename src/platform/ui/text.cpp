/*
 * Lays out a label and turns it into glyph quads for the UI mesh. Populate asks Layout for the
 * lines, Layout asks ResolvedFontSize for the size, and that in turn tries sizes through Fits; no
 * result is cached, so each call works from the current fields and rectangle. The glyphs are
 * distance fields baked at one size, which Populate scales to the resolved size, adding a shadow
 * pass first if one is set.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_mesh.h"

namespace mb {

namespace {
// Distance-field units per baked texel (the edge value 128 falls by 128 / padding per texel).
constexpr float kDistancePerTexel = (128.0f / detail::FontFace::kBakePadding) / 255.0f;
// Absorbs rounding, so text that exactly fills its rectangle still counts as fitting.
constexpr float kFitTolerance = 1e-3f;  // canvas units
}  // namespace

void Text::Reflect(Reflector& r) {
  r.Base<Graphic>();
  r.Field("text", &Text::text);
  r.Field("fontStyle", &Text::fontStyle);
  r.Field("fontSize", &Text::fontSize);
  r.Field("lineSpacing", &Text::lineSpacing);
  r.Field("alignment", &Text::alignment);
  r.Field("horizontalOverflow", &Text::horizontalOverflow);
  r.Field("verticalOverflow", &Text::verticalOverflow);
  r.Field("resizeTextForBestFit", &Text::resizeTextForBestFit);
  r.Field("resizeTextMinSize", &Text::resizeTextMinSize);
  r.Field("resizeTextMaxSize", &Text::resizeTextMaxSize);
  r.Field("outlineColor", &Text::outlineColor);
  r.Field("outlineWidth", &Text::outlineWidth);
  r.Field("shadowColor", &Text::shadowColor);
  r.Field("shadowOffset", &Text::shadowOffset);
}

// A wrap width of 0 means no wrapping. Both dimensions are tested in either mode, so with Overflow
// a long line still limits the best-fit size.
bool Text::Fits(float size, const Rect& r) const {
  TextLayout l =
      LayoutText(text, fontStyle, size,
                 horizontalOverflow == HorizontalWrapMode::Wrap ? r.width : 0, lineSpacing);
  return l.width <= r.width + kFitTolerance && l.height() <= r.height + kFitTolerance;
}

float Text::ResolvedFontSize() const {
  if (!resizeTextForBestFit) return fontSize;
  RectTransform* rt = rectTransform();
  if (!rt) return fontSize;
  const Rect r = rt->rect();
  // Whole sizes, largest that fits: the layout only ever gets narrower as the size drops.
  int lo = int(std::ceil(resizeTextMinSize)), hi = int(std::floor(resizeTextMaxSize));
  // No whole size lies in the range, for instance 10.2 to 10.8, which gives lo = 11 and hi = 10.
  if (hi < lo) return resizeTextMinSize;
  // From here on lo is known to fit. If even the smallest size does not, it is used anyway.
  if (!Fits(float(lo), r)) return float(lo);
  while (lo < hi) {
    // Rounding up keeps the search moving: with lo = 32 and hi = 33, rounding down would try 32
    // again and never end. From 10 and 40 the first try is 25.
    int mid = (lo + hi + 1) / 2;
    if (Fits(float(mid), r)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return float(lo);
}

TextLayout Text::Layout() const {
  RectTransform* rt = rectTransform();
  const Rect r = rt ? rt->rect() : Rect();
  const float wrap = horizontalOverflow == HorizontalWrapMode::Wrap ? r.width : 0;
  TextLayout l = LayoutText(text, fontStyle, ResolvedFontSize(), wrap, lineSpacing);
  if (verticalOverflow == VerticalWrapMode::Truncate && l.lineHeight > 0) {
    // Whole lines only: a height of 100 with lines of 42 keeps 2. The maximum stops a negative
    // height from turning into a huge unsigned count.
    size_t fit = size_t(std::max(0.0f, std::floor((r.height + kFitTolerance) / l.lineHeight)));
    if (l.lines.size() > fit) {
      l.lines.resize(fit);
      // The widest line may be among those dropped, so the width is measured again.
      l.width = 0;
      for (const auto& line : l.lines) l.width = std::max(l.width, line.width);
    }
  }
  return l;
}

// Both preferred sizes use fontSize, not the best-fit size, so they do not depend on its search.
float Text::preferredWidth() const {
  return LayoutText(text, fontStyle, fontSize, 0, lineSpacing).width;
}

float Text::preferredHeight() const {
  RectTransform* rt = rectTransform();
  float wrap = rt && horizontalOverflow == HorizontalWrapMode::Wrap ? rt->rect().width : 0;
  return LayoutText(text, fontStyle, fontSize, wrap, lineSpacing).height();
}

void Text::Populate(detail::UIMesh& mesh, const detail::DrawState& state) {
  RectTransform* rt = rectTransform();
  detail::FontFace* face = detail::FontFace::Get(fontStyle);
  if (!rt || !face || text.empty()) return;
  const Rect r = rt->rect();
  const TextLayout l = Layout();
  if (l.lines.empty()) return;
  const float k = l.size / detail::FontFace::kBakeEm;  // canvas units per baked texel
  // Relies on the order of TextAnchor: LowerCenter is 7, giving column 1 and row 2.
  const int column = int(alignment) % 3, row = int(alignment) / 3;

  const float height = l.height();
  float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + height * 0.5f : r.yMin() + height;
  // Each line box is lineHeight tall with the glyphs' ascent and descent centred in it.
  const float pad = (l.lineHeight - (l.ascent + l.descent)) * 0.5f;
  // Converts canvas units to baked texels, then to field units. An outline as wide as the baked
  // margin would need 128 / 255 = 0.50, all the field holds outside the edge; the cap at 0.45
  // stays below that.
  const float outline =
      outlineWidth > 0 ? std::min(outlineWidth / k * kDistancePerTexel, 0.45f) : 0;
  const Color ol{outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * color.a};

  auto emitPass = [&](const detail::DrawState& st, const Color& fill, const Color& edge,
                      float soft) {
    for (size_t i = 0; i < l.lines.size(); ++i) {
      const auto& line = l.lines[i];
      // y points up, so lines step downwards. With a line height of 50, ascent 34 and descent 10,
      // pad is 3 and the first baseline lies 37 below the top.
      const float baseline = top - float(i) * l.lineHeight - pad - l.ascent;
      const float x0 = column == 0   ? r.xMin()
                       : column == 1 ? r.center().x - line.width * 0.5f
                                     : r.xMax() - line.width;
      for (const auto& g : line.glyphs) {
        if (g.codepoint == ' ') continue;
        const auto& glyph = face->GetGlyph(g.codepoint, true);
        if (!glyph.hasBitmap) continue;
        detail::ShapeQuad q;
        q.kind = detail::ShapeKind::Distance;
        // yoff leads from the baseline to the glyph's top, while the quad's rectangle starts at
        // its bottom, hence the height subtracted below.
        float yTop = baseline + glyph.yoff * k;
        q.rect = {x0 + g.x + glyph.xoff * k, yTop - glyph.h * k, glyph.w * k, glyph.h * k};
        q.uv = glyph.uv;
        q.bottom = q.top = fill;
        q.outline = edge;
        q.p0 = soft;
        q.p1 = outline;
        mesh.Add(q, st);
      }
    }
  };

  // The shadow goes into the mesh before the text. Its offset is applied ahead of toScreen and so
  // scales with the canvas. With an outline, its edge takes the shadow's colour too, so the shadow
  // matches the outlined silhouette.
  if (shadowOffset != Vector2(0) && shadowColor.a > 0) {
    detail::DrawState shadow = state;
    shadow.toScreen = state.toScreen * glm::translate(Matrix4(1), Vector3(shadowOffset, 0));
    Color sc{shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * color.a};
    emitPass(shadow, sc, outline > 0 ? sc : Color::Clear(), kDistancePerTexel);
  }
  emitPass(state, color, outline > 0 ? ol : Color::Clear(), 0);
}

}  // namespace mb

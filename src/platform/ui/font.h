// Fonts of the UI: DejaVu Sans in four faces (fonts-dejavu-core), read with stb_truetype.
// Metrics come straight from the font files, so text measures the same headless; glyphs are
// baked on first draw as distance fields into the UI atlas and stay crisp at any size.
//
// The font folder is the setting "FontDir" (default /usr/share/fonts/truetype/dejavu). A face
// that cannot be read logs one error; its text measures as empty and draws nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/reflection.h"
#include "platform/ui/rect.h"

namespace mb {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

template <>
struct EnumNames<FontStyle> {
  static constexpr std::array<const char*, 4> names{"Normal", "Bold", "Italic", "BoldAndItalic"};
};

// One laid-out block of text: lines of glyphs with pen positions relative to the line start.
struct TextLayout {
  struct Glyph {
    uint32_t codepoint;
    float x;  // pen position in the line, canvas units
  };
  struct Line {
    std::vector<Glyph> glyphs;
    float width = 0;  // without trailing spaces
  };
  std::vector<Line> lines;
  float size = 0;        // em size used
  float lineHeight = 0;  // baseline to baseline, line spacing included
  float ascent = 0;      // above the baseline (positive)
  float descent = 0;     // below the baseline (positive)
  float width = 0;       // longest line
  float height() const { return lineHeight * float(lines.size()); }
};

namespace detail {

class FontFace {
 public:
  struct Glyph {
    int advance = 0, lsb = 0;  // font units
    bool baked = false;
    bool hasBitmap = false;
    Rect uv;                   // atlas uv: bottom edge first, height negative (rows top-down)
    float xoff = 0, yoff = 0;  // bake texels: left edge from the pen, top edge above baseline
    float w = 0, h = 0;        // bake texels
  };

  static constexpr float kBakeEm = 48;    // em size of the baked distance fields, texels
  static constexpr int kBakePadding = 6;  // distance margin around each glyph, texels

  // The face of a style, loaded on first use; null when its file cannot be read.
  static FontFace* Get(FontStyle style);
  // Drops every baked glyph (the atlas was reset).
  static void ForgetBakedGlyphs();

  float ScaleFor(float emSize) const;  // canvas units per font unit
  float Advance(uint32_t cp, float emSize);
  float Kern(uint32_t a, uint32_t b, float emSize) const;
  float Ascent(float emSize) const;
  float Descent(float emSize) const;
  float LineHeight(float emSize) const;
  // Metrics, and the baked distance field on first call (bake = true).
  const Glyph& GetGlyph(uint32_t cp, bool bake);

 private:
  FontFace() = default;
  bool Load(const std::string& path);
  struct Impl;
  std::shared_ptr<Impl> impl_;
  std::unordered_map<uint32_t, Glyph> glyphs_;
};

// UTF-8 to code points; invalid bytes become U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace detail

// Lays out `text` at `emSize` canvas units, wrapping at `wrapWidth` (0 or less: no wrapping;
// "\n" always breaks). Words longer than a line break between characters.
TextLayout LayoutText(std::string_view text, FontStyle style, float emSize, float wrapWidth,
                      float lineSpacing = 1.0f);

}  // namespace mb

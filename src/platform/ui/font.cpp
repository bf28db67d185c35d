/*
 * Loads font faces, measures and bakes their glyphs, and breaks text into positioned lines.
 * LayoutText fetches a face with FontFace::Get, decodes the text to code points and places them by
 * advance and kerning, without touching the atlas. Drawing data is made separately, when GetGlyph
 * is called with bake set: it writes a distance field into the shared UIAtlas and remembers where.
 * Faces and their glyph caches are process-wide, so baked entries must be forgotten when the atlas
 * is reset.
 */
#include "platform/ui/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/ui/ui_atlas.h"
#include "platform/ui/ui_system.h"

namespace mb {
namespace detail {

// stb_truetype does not copy the file: info points into data, so data must stay unchanged for as
// long as info is used.
struct FontFace::Impl {
  std::string data;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;  // font units
};

namespace {

const char* FileOf(FontStyle s) {
  switch (s) {
    case FontStyle::Bold:
      return "DejaVuSans-Bold.ttf";
    case FontStyle::Italic:
      return "DejaVuSans-Oblique.ttf";
    case FontStyle::BoldAndItalic:
      return "DejaVuSans-BoldOblique.ttf";
    case FontStyle::Normal:
    default:
      return "DejaVuSans.ttf";
  }
}

// A slot that is tried but still null marks a face that failed to load; it is not read again, so
// its error is logged once.
struct Faces {
  std::array<std::unique_ptr<FontFace>, 4> faces;
  std::array<bool, 4> tried{};
};

constexpr uint32_t kReplacement = 0xFFFD;

}  // namespace

// The four faces live for the process, like the fonts of any engine.
static Faces& AllFaces() {
  static Faces f;
  return f;
}

FontFace* FontFace::Get(FontStyle style) {
  Faces& f = AllFaces();
  size_t i = size_t(style);
  if (i >= f.faces.size()) i = 0;
  if (!f.tried[i]) {
    f.tried[i] = true;
    std::string dir = Settings::Text(kFontDirSetting);
    std::string path = dir + "/" + FileOf(FontStyle(i));
    auto face = std::unique_ptr<FontFace>(new FontFace());
    if (face->Load(path)) f.faces[i] = std::move(face);
  }
  return f.faces[i].get();
}

// Metrics stay cached because they do not depend on the atlas; the next GetGlyph with bake set
// makes the bitmap again.
void FontFace::ForgetBakedGlyphs() {
  for (auto& face : AllFaces().faces) {
    if (!face) continue;
    for (auto& [cp, g] : face->glyphs_) {
      g.baked = false;
      g.hasBitmap = false;
    }
  }
}

bool FontFace::Load(const std::string& path) {
  auto text = Paths::ReadText(path);
  if (!text) {
    Log::Error("font " + path + ": cannot be read (install fonts-dejavu-core or set FontDir)");
    return false;
  }
  impl_ = std::make_shared<Impl>();
  impl_->data = std::move(*text);
  // Taken after the move, so that it points at the string's final storage.
  const auto* bytes = reinterpret_cast<const unsigned char*>(impl_->data.data());
  int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
  if (offset < 0 || !stbtt_InitFont(&impl_->info, bytes, offset)) {
    Log::Error("font " + path + ": not a TrueType font");
    impl_.reset();
    return false;
  }
  stbtt_GetFontVMetrics(&impl_->info, &impl_->ascent, &impl_->descent, &impl_->lineGap);
  return true;
}

// For a font of 2048 units per em, an em size of 48 gives 48 / 2048, about 0.0234.
float FontFace::ScaleFor(float emSize) const {
  return stbtt_ScaleForMappingEmToPixels(&impl_->info, emSize);
}

// A code point the font lacks returns the entry of U+FFFD and gets none of its own. Metrics are
// cached on the first call, whether or not it bakes.
const FontFace::Glyph& FontFace::GetGlyph(uint32_t cp, bool bake) {
  auto it = glyphs_.find(cp);
  if (it == glyphs_.end()) {
    Glyph g;
    int index = stbtt_FindGlyphIndex(&impl_->info, int(cp));
    // Excluding U+FFFD ends the recursion when the font lacks that glyph too; excluding the space
    // keeps it from showing a mark.
    if (index == 0 && cp != kReplacement && cp != ' ') {
      return GetGlyph(kReplacement, bake);  // the font draws its own "missing" mark
    }
    stbtt_GetGlyphHMetrics(&impl_->info, index, &g.advance, &g.lsb);
    it = glyphs_.emplace(cp, g).first;
  }
  Glyph& g = it->second;
  if (bake && !g.baked) {
    // Set before the attempt, so a glyph without a shape, such as a space, or without room in the
    // atlas is not computed again on each draw.
    g.baked = true;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    const float scale = ScaleFor(kBakeEm);
    // Edge at 128, 128 / padding per texel: the same encoding as the icon fields.
    unsigned char* sdf = stbtt_GetCodepointSDF(&impl_->info, scale, int(cp), kBakePadding, 128,
                                               128.0f / kBakePadding, &w, &h, &xoff, &yoff);
    int ax = 0, ay = 0;
    UIAtlas& atlas = UIAtlas::Get();
    if (sdf && w > 0 && h > 0 && atlas.Allocate(w, h, ax, ay)) {
      for (int row = 0; row < h; ++row) {
        std::copy(sdf + row * w, sdf + (row + 1) * w, atlas.Row(ay + row) + ax);
      }
      atlas.MarkDirty(ay, ay + h);
      const float s = float(UIAtlas::kSize);
      // Starts at the glyph's bottom row and runs upwards, since atlas rows go top-down.
      g.uv = {ax / s, (ay + h) / s, w / s, -h / s};
      g.xoff = float(xoff);
      // stb measures y downwards from the baseline, so a top edge at -30 is stored as 30 above it.
      g.yoff = float(-yoff);
      g.w = float(w);
      g.h = float(h);
      g.hasBitmap = true;
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
  }
  return g;
}

float FontFace::Advance(uint32_t cp, float emSize) {
  return GetGlyph(cp, false).advance * ScaleFor(emSize);
}

float FontFace::Kern(uint32_t a, uint32_t b, float emSize) const {
  return stbtt_GetCodepointKernAdvance(&impl_->info, int(a), int(b)) * ScaleFor(emSize);
}

float FontFace::Ascent(float emSize) const { return impl_->ascent * ScaleFor(emSize); }
// Font files give the descent as a negative number; the sign is turned to match TextLayout.
// LineHeight subtracts it for the same reason, which adds its size.
float FontFace::Descent(float emSize) const { return -impl_->descent * ScaleFor(emSize); }
float FontFace::LineHeight(float emSize) const {
  return (impl_->ascent - impl_->descent + impl_->lineGap) * ScaleFor(emSize);
}

std::vector<uint32_t> DecodeUtf8(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto c = uint8_t(text[i]);
    // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that cannot
    // start a character.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Also catches a sequence cut off by the end of the text: a lone 0xC3 has i + 1 >= 1 and
    // becomes U+FFFD. For a single byte the bound is one higher, so it passes.
    if (extra < 0 || i + size_t(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits. For E2 82 AC it leaves 2, and the two
    // continuation bytes then make 0x82 and 0x20AC.
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto cc = uint8_t(text[i + size_t(k)]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(kReplacement);
      // Steps over the lead byte alone, so a valid character right after a broken sequence is
      // still decoded.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(extra) + 1;
  }
  return out;
}

}  // namespace detail

TextLayout LayoutText(std::string_view text, FontStyle style, float emSize, float wrapWidth,
                      float lineSpacing) {
  TextLayout out;
  out.size = emSize;
  detail::FontFace* face = detail::FontFace::Get(style);
  // Without a face or a positive size the result has no lines at all, whereas empty text in a
  // loaded face gives one empty line.
  if (!face || emSize <= 0) return out;
  out.ascent = face->Ascent(emSize);
  out.descent = face->Descent(emSize);
  out.lineHeight = face->LineHeight(emSize) * lineSpacing;
  const std::vector<uint32_t> cps = detail::DecodeUtf8(text);
  const bool wrap = wrapWidth > 0;
  // A small tolerance so that text measured at its own width fits it again.
  const float limit = wrapWidth + 1e-3f;

  TextLayout::Line line;
  float pen = 0;
  uint32_t prev = 0;
  bool ink = false;  // the line holds something other than spaces
  // Closes the current line and resets the pen and prev, so no kerning carries over to the next
  // line.
  auto finishLine = [&]() {
    // Trailing spaces do not count towards the width (they cannot be seen).
    float w = 0;
    for (auto it = line.glyphs.rbegin(); it != line.glyphs.rend(); ++it) {
      if (it->codepoint != ' ') {
        w = it->x + face->Advance(it->codepoint, emSize);
        break;
      }
    }
    line.width = w;
    out.width = std::max(out.width, w);
    out.lines.push_back(std::move(line));
    line = {};
    pen = 0;
    prev = 0;
    ink = false;
  };

  size_t i = 0;
  while (i < cps.size()) {
    uint32_t c = cps[i];
    if (c == '\n') {
      finishLine();
      ++i;
      continue;
    }
    if (c == '\r') {
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t') {
      // A tab is stored as a space glyph that moves the pen by four space widths; there are no tab
      // stops.
      float adv = face->Advance(' ', emSize) * (c == '\t' ? 4.0f : 1.0f);
      line.glyphs.push_back({' ', pen});
      pen += adv;
      prev = ' ';
      ++i;
      continue;
    }
    // A word: up to the next space or line break.
    size_t end = i;
    while (end < cps.size() && cps[end] != ' ' && cps[end] != '\t' && cps[end] != '\n') ++end;
    // Measures the whole word before placing it, to decide whether it moves to the next line in
    // one piece.
    float wordWidth = 0;
    uint32_t p = prev;
    for (size_t k = i; k < end; ++k) {
      if (p) wordWidth += face->Kern(p, cps[k], emSize);
      wordWidth += face->Advance(cps[k], emSize);
      p = cps[k];
    }
    // With a limit of 100, a pen at 70 and a word of 40, the word moves down. Without ink it
    // stays, as a fresh line would only leave an empty one behind.
    if (wrap && ink && pen + wordWidth > limit) {
      // Move the word to a new line; the spaces before it stay behind (they do not count).
      finishLine();
    }
    for (size_t k = i; k < end; ++k) {
      uint32_t cp = cps[k];
      float kern = prev && prev != ' ' ? face->Kern(prev, cp, emSize) : 0;
      float adv = face->Advance(cp, emSize);
      // Breaks a word that is wider than a line. The ink test lets each line take at least one
      // glyph however narrow the wrap width, and the kerning is dropped because the glyph now
      // starts a line.
      if (wrap && ink && pen + kern + adv > limit) finishLine(), kern = 0;
      pen += kern;
      line.glyphs.push_back({cp, pen});
      pen += adv;
      prev = cp;
      ink = true;
    }
    i = end;
  }
  // Closes the last line even when it is empty, so "a\n" gives two lines.
  finishLine();
  return out;
}

}  // namespace mb

// Internal: the one single-channel texture every icon and glyph of the UI is drawn from
// (distance fields), packed in shelves on first use. The UI renderer uploads the rows that
// changed before it draws; without a GL context the atlas still fills, so layouts and draw
// lists are the same headless. Only the shelves in use hold memory (a level's text and icons
// fill about a fifth of the rows), on the CPU and in the texture, which grows with them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/ui/rect.h"

namespace mb::detail {

class UIAtlas {
 public:
  static constexpr int kSize = 2048;      // texels per side
  static constexpr int kIconCell = 128;   // texels per icon side, margin included
  static constexpr int kIconSpread = 12;  // texels of distance margin around an icon

  static UIAtlas& Get();

  // Reserves a w x h block (with a one-texel gap to its neighbours); false when full. The rows
  // of a block are kSize bytes apart, as in the whole texture.
  bool Allocate(int w, int h, int& x, int& y);
  // Row y of an allocated block (y below usedRows()).
  uint8_t* Row(int y);
  void MarkDirty(int y0, int y1);
  // Rows from the top that shelves cover; those below are all zero.
  int usedRows() const { return nextShelfY_; }
  // Calls fn(y, rows, pixels) for each run of consecutive used rows within [y0, y1), top down.
  template <typename Fn>
  void ForEachRun(int y0, int y1, Fn&& fn) const {
    for (const Shelf& s : shelves_) {
      const int a = std::max(y0, s.y), b = std::min(y1, s.y + s.height);
      if (a < b) fn(a, b - a, s.pixels.data() + size_t(a - s.y) * kSize);
    }
  }

  // An icon shape's cell (rendered on first use): its uv rectangle (v growing with y; empty
  // when the atlas is full), and as fractions of the cell the part with any ink in reach of
  // anti-aliasing, and a centred part with none (empty when there is no such part), so that
  // quads can leave out pixels that would draw nothing.
  struct IconCell {
    Rect uv;
    Rect ink{0, 0, 1, 1};
    Rect hole;
  };
  const IconCell& Icon(int icon);
  Rect IconUV(int icon) { return Icon(icon).uv; }

  // Rows changed since the last upload: [dirtyBegin, dirtyEnd).
  int dirtyBegin() const { return dirtyBegin_; }
  int dirtyEnd() const { return dirtyEnd_; }
  void ClearDirty() { dirtyBegin_ = kSize, dirtyEnd_ = 0; }
  // Bumped by Reset, so that a renderer knows to upload everything again.
  uint32_t generation() const { return generation_; }
  // Forgets every block (glyph caches must be dropped with it).
  void Reset();

 private:
  UIAtlas() = default;
  struct Shelf {
    int y, height, x;
    std::vector<uint8_t> pixels;  // height rows of kSize texels
  };
  std::vector<Shelf> shelves_;
  int nextShelfY_ = 0;
  int dirtyBegin_ = kSize, dirtyEnd_ = 0;
  uint32_t generation_ = 1;
  bool warnedFull_ = false;
  std::unordered_map<int, IconCell> icons_;
};

}  // namespace mb::detail

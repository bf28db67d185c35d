#include "platform/ui/ui_atlas.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/log.h"
#include "platform/ui/sprite_shapes.h"

namespace mb::detail {

UIAtlas& UIAtlas::Get() {
  static UIAtlas atlas;
  return atlas;
}

void UIAtlas::Reset() {
  shelves_.clear();
  icons_.clear();
  nextShelfY_ = 0;
  ++generation_;
  dirtyBegin_ = 0;
  dirtyEnd_ = kSize;
}

bool UIAtlas::Allocate(int w, int h, int& x, int& y) {
  const int gw = w + 1, gh = h + 1;
  if (gw > kSize || gh > kSize) return false;
  // First shelf that is tall enough without wasting more than half of its height.
  for (Shelf& s : shelves_) {
    if (gh <= s.height && gh * 2 >= s.height && s.x + gw <= kSize) {
      x = s.x;
      y = s.y;
      s.x += gw;
      return true;
    }
  }
  if (nextShelfY_ + gh > kSize) {
    if (!warnedFull_) {
      Log::Error("the UI atlas is full: some glyphs or icons will not be drawn");
      warnedFull_ = true;
    }
    return false;
  }
  shelves_.push_back({nextShelfY_, gh, gw, std::vector<uint8_t>(size_t(gh) * kSize, 0)});
  x = 0;
  y = nextShelfY_;
  nextShelfY_ += gh;
  return true;
}

uint8_t* UIAtlas::Row(int y) {
  // Shelves are stacked top down: the last one starting at or above y holds it.
  auto it = std::upper_bound(shelves_.begin(), shelves_.end(), y,
                             [](int row, const Shelf& s) { return row < s.y; });
  Shelf& s = *(it - 1);
  return s.pixels.data() + size_t(y - s.y) * kSize;
}

void UIAtlas::MarkDirty(int y0, int y1) {
  dirtyBegin_ = std::min(dirtyBegin_, std::max(0, y0));
  dirtyEnd_ = std::max(dirtyEnd_, std::min(kSize, y1));
}

// A bad index or a full atlas yields a default cell, which is cached too, so it is not retried
// until Reset.
const UIAtlas::IconCell& UIAtlas::Icon(int icon) {
  if (auto it = icons_.find(icon); it != icons_.end()) return it->second;
  IconCell cell;
  int x = 0, y = 0;
  if (icon >= 0 && icon < int(IconShapes().size()) && Allocate(kIconCell, kIconCell, x, y)) {
    RenderIconField(icon, kIconCell, kIconCell, kIconSpread, Row(y) + x, kSize);
    MarkDirty(y, y + kIconCell);
    const float s = float(kSize), n = float(kIconCell);
    cell.uv = {x / s, y / s, n / s, n / s};
    // Texels above this are within about half the margin of the edge: everything drawn lies
    // inside them (icons are drawn without blur).
    constexpr uint8_t kInk = 56;
    auto at = [&](int cx, int cy) { return Row(y + cy)[x + cx]; };
    int x0 = kIconCell, y0 = kIconCell, x1 = -1, y1 = -1;
    for (int cy = 0; cy < kIconCell; ++cy) {
      for (int cx = 0; cx < kIconCell; ++cx) {
        if (at(cx, cy) > kInk) {
          x0 = std::min(x0, cx), y0 = std::min(y0, cy);
          x1 = std::max(x1, cx), y1 = std::max(y1, cy);
        }
      }
    }
    // Stays false for a cell without ink. Otherwise the box grows by one texel, within the cell.
    if (x1 >= x0) {
      x0 = std::max(0, x0 - 1), y0 = std::max(0, y0 - 1);
      x1 = std::min(kIconCell - 1, x1 + 1), y1 = std::min(kIconCell - 1, y1 + 1);
      cell.ink = {x0 / n, y0 / n, (x1 - x0 + 1) / n, (y1 - y0 + 1) / n};
    }
    // The largest empty square about the centre (rings, dials).
    const int c = kIconCell / 2;
    int half = 0;
    // Only the square's border is tested, as smaller squares have already passed.
    for (int k = 1; k < c; ++k) {
      bool empty = true;
      for (int i = -k; i < k && empty; ++i) {
        empty = at(c + i, c - k) <= kInk && at(c + i, c + k - 1) <= kInk &&
                at(c - k, c + i) <= kInk && at(c + k - 1, c + i) <= kInk;
      }
      if (!empty) break;
      half = k;
    }
    // Small holes are ignored; others lose a texel per side, so half = 10 gives a width of 18.
    if (half >= 6) {
      float h = float(half - 1);
      cell.hole = {(c - h) / n, (c - h) / n, 2 * h / n, 2 * h / n};
    }
  }
  return icons_[icon] = cell;
}

}  // namespace mb::detail

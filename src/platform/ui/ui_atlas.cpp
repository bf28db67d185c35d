#include "platform/ui/ui_atlas.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/ui/sprite_shapes.h"

namespace mb::detail {

UIAtlas& UIAtlas::Get() {
  static UIAtlas atlas;
  return atlas;
}

UIAtlas::UIAtlas() : pixels_(size_t(kSize) * kSize, 0) {}

void UIAtlas::Reset() {
  std::fill(pixels_.begin(), pixels_.end(), uint8_t(0));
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
  shelves_.push_back({nextShelfY_, gh, gw});
  x = 0;
  y = nextShelfY_;
  nextShelfY_ += gh;
  return true;
}

void UIAtlas::MarkDirty(int y0, int y1) {
  dirtyBegin_ = std::min(dirtyBegin_, std::max(0, y0));
  dirtyEnd_ = std::max(dirtyEnd_, std::min(kSize, y1));
}

Rect UIAtlas::IconUV(int icon) {
  if (auto it = icons_.find(icon); it != icons_.end()) return it->second;
  Rect uv;
  int x = 0, y = 0;
  if (icon >= 0 && icon < int(IconShapes().size()) && Allocate(kIconCell, kIconCell, x, y)) {
    RenderIconField(icon, kIconCell, kIconCell, kIconSpread, Row(y) + x, kSize);
    MarkDirty(y, y + kIconCell);
    uv = {float(x) / kSize, float(y) / kSize, float(kIconCell) / kSize, float(kIconCell) / kSize};
  }
  icons_[icon] = uv;
  return uv;
}

}  // namespace mb::detail

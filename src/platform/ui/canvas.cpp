/*
 * Sizes and places root canvases so that their units map onto screen pixels. Awake registers the
 * canvas with UICore and runs Refresh, which takes its scale from ScaleForScreen, centres the
 * transform on the screen and lays out the tree when something changed. RootCanvases filters and
 * sorts that same registry for drawing. Nested canvases skip the placement and take their size
 * from their parent rectangle.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/screen.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_core.h"

namespace mb {

void Canvas::Reflect(Reflector& r) {
  r.Field("sortingOrder", &Canvas::sortingOrder);
  r.Field("scaleMode", &Canvas::scaleMode);
  r.Field("matchMode", &Canvas::matchMode);
  r.Field("referenceResolution", &Canvas::referenceResolution);
  r.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  r.Field("scaleFactor", &Canvas::scaleFactor);
}

void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
  detail::UICore::Get().AddCanvas(this);
  Refresh();
}

void Canvas::OnDestroy() { detail::UICore::Get().RemoveCanvas(this); }

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform().parent(); t; t = t->parent()) {
    if (t->gameObject().GetComponent<Canvas>()) return false;
  }
  return true;
}

float Canvas::ScaleForScreen(int w, int h) const {
  // Sizes of zero or less fall back to scaleFactor, or to 1, which keeps the divisions and
  // logarithms below valid and gives canvasSize a scale above zero to divide by.
  if (scaleMode == CanvasScaleMode::ConstantPixelSize || referenceResolution.x <= 0 ||
      referenceResolution.y <= 0 || w <= 0 || h <= 0) {
    return scaleFactor > 0 ? scaleFactor : 1.0f;
  }
  float rx = float(w) / referenceResolution.x;
  float ry = float(h) / referenceResolution.y;
  switch (matchMode) {
    case CanvasMatchMode::Expand:
      return std::min(rx, ry);
    case CanvasMatchMode::Shrink:
      return std::max(rx, ry);
    case CanvasMatchMode::ShorterSide:
      // With a 1920x1080 reference, a 1080x1920 screen gives 1080 / 1080 = 1, the same as a
      // 1920x1080 screen.
      return float(std::min(w, h)) / std::min(referenceResolution.x, referenceResolution.y);
    case CanvasMatchMode::MatchWidthOrHeight:
    default: {
      // Blending in log space keeps the result symmetric: a screen twice as wide and half as
      // tall as the reference scales by 1 at a match of 0.5.
      float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
      return std::exp2(std::log2(rx) * (1 - m) + std::log2(ry) * m);
    }
  }
}

float Canvas::currentScale() const { return ScaleForScreen(Screen::width(), Screen::height()); }

Vector2 Canvas::canvasSize() const {
  if (!isRootCanvas()) {
    // A nested canvas is laid out like any element.
    auto* rt = GetComponent<RectTransform>();
    RectTransform* p = rt ? rt->parentRect() : nullptr;
    Vector2 ps = p ? p->size() : Vector2(0);
    // Anchored across half of an 800 wide parent with a sizeDelta of -20, the width is 800 * 0.5 -
    // 20 = 380.
    return rt ? ps * (rt->anchorMax() - rt->anchorMin()) + rt->sizeDelta() : Vector2(0);
  }
  float s = currentScale();
  return {float(Screen::width()) / s, float(Screen::height()) / s};
}

void Canvas::Refresh() {
  if (!isRootCanvas()) return;
  const float s = currentScale();
  const Vector3 pos(Screen::width() * 0.5f, Screen::height() * 0.5f, 0);
  Transform& t = transform();
  bool moved = t.position() != pos || t.localScale() != Vector3(s, s, 1) ||
               t.localRotation() != Quaternion(1, 0, 0, 0);
  auto* rt = GetComponent<RectTransform>();
  // The position is the screen centre, so the pivot must be the middle for the rectangle to cover
  // the screen.
  if (rt && rt->pivot() != Vector2(0.5f)) {
    rt->pivot_ = Vector2(0.5f);
    moved = true;
  }
  // Already in place, so laying out the whole tree again is spared.
  if (!moved) return;
  t.setLocalRotation(Quaternion(1, 0, 0, 0));
  t.setLocalScale({s, s, 1});
  t.setPosition(pos);
  if (rt) rt->LayoutTree();
}

std::vector<Canvas*> Canvas::RootCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : detail::UICore::Get().canvases()) {
    if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  }
  // Creation order breaks ties, so equal sorting orders draw the same way every run.
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder < b->sortingOrder;
  });
  return out;
}

}  // namespace mb

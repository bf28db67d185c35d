/*
 * Switches a RectTransform between two stored placements as the screen changes shape. Awake and
 * Update both call Arrange, which compares the current orientation with the one last applied and
 * writes only on a difference.
 */
#include "game/orientation_layout.h"

#include "platform/core/screen.h"
#include "platform/ui/rect_transform.h"

void OrientationLayout::Placement::Reflect(mb::Reflector& r) {
  r.Field("anchorMin", &Placement::anchorMin);
  r.Field("anchorMax", &Placement::anchorMax);
  r.Field("pivot", &Placement::pivot);
  r.Field("anchoredPosition", &Placement::anchoredPosition);
  r.Field("sizeDelta", &Placement::sizeDelta);
  r.Field("scale", &Placement::scale);
}

void OrientationLayout::Reflect(mb::Reflector& r) {
  r.Field("portrait", &OrientationLayout::portrait);
  r.Field("landscape", &OrientationLayout::landscape);
}

// At creation already, so that the first frame draws the right layout.
void OrientationLayout::Awake() { Arrange(); }
void OrientationLayout::Update() { Arrange(); }

void OrientationLayout::Arrange() {
  const int now = IsPortrait(mb::Screen::width(), mb::Screen::height()) ? 1 : 0;
  if (now == arrangedFor_) return;
  auto* rt = GetComponent<mb::RectTransform>();
  if (!rt) return;
  // Recorded only once a RectTransform has been found, so without one the next frame tries again.
  arrangedFor_ = now;
  const Placement& p = now ? portrait : landscape;
  rt->setAnchors(p.anchorMin, p.anchorMax);
  rt->setPivot(p.pivot);
  rt->setAnchoredPosition(p.anchoredPosition);
  rt->setSizeDelta(p.sizeDelta);
  // The placement scales x and y alone; z keeps its value.
  transform().setLocalScale({p.scale, p.scale, transform().localScale().z});
}

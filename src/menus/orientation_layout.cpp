/*
 * Switches one element between two stored placements. Awake applies the fitting one, and Update
 * compares the screen's shape with appliedFor_ each frame, calling Apply only on a change.
 */
#include "menus/orientation_layout.h"

#include "platform/core/screen.h"
#include "platform/ui/rect_transform.h"

void RectPlacement::Reflect(mb::Reflector& r) {
  r.Field("anchorMin", &RectPlacement::anchorMin);
  r.Field("anchorMax", &RectPlacement::anchorMax);
  r.Field("pivot", &RectPlacement::pivot);
  r.Field("anchoredPosition", &RectPlacement::anchoredPosition);
  r.Field("sizeDelta", &RectPlacement::sizeDelta);
  r.Field("scale", &RectPlacement::scale);
}

void OrientationLayout::Reflect(mb::Reflector& r) {
  r.Field("portrait", &OrientationLayout::portrait);
  r.Field("landscape", &OrientationLayout::landscape);
}

// The comparison is strict, so a square screen such as 1000 by 1000 counts as landscape.
bool OrientationLayout::ScreenIsPortrait() { return mb::Screen::height() > mb::Screen::width(); }

void OrientationLayout::Awake() { Apply(ScreenIsPortrait()); }

void OrientationLayout::Update() {
  const bool portraitScreen = ScreenIsPortrait();
  if (int(portraitScreen) != appliedFor_) Apply(portraitScreen);
}

void OrientationLayout::Apply(bool portraitScreen) {
  auto* rect = GetComponent<mb::RectTransform>();
  // Leaving before appliedFor_ is set keeps it at -1, which matches neither shape, so Update tries
  // again each frame until a RectTransform exists.
  if (!rect) return;
  const RectPlacement& p = portraitScreen ? portrait : landscape;
  rect->setAnchors(p.anchorMin, p.anchorMax);
  rect->setPivot(p.pivot);
  rect->setSizeDelta(p.sizeDelta);
  rect->setAnchoredPosition(p.anchoredPosition);
  transform().setLocalScale(mb::Vector3(p.scale, p.scale, 1));
  appliedFor_ = portraitScreen ? 1 : 0;
}

/*
 * Gives drawn components a RectTransform on Awake and answers canvas and hit questions through it.
 */
#include "platform/ui/graphic.h"

#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"

namespace mb {

void Graphic::Reflect(Reflector& r) {
  r.Field("color", &Graphic::color);
  r.Field("raycastTarget", &Graphic::raycastTarget);
}

void Graphic::Awake() {
  // Added only when absent, so one set up earlier keeps its values.
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
  RectTransform* rt = rectTransform();
  return rt ? rt->rootCanvas() : nullptr;
}

bool Graphic::Raycast(const Vector2& screenPoint) {
  // Without a RectTransform there is no hit.
  RectTransform* rt = rectTransform();
  return rt && rt->ContainsScreenPoint(screenPoint);
}

}  // namespace mb

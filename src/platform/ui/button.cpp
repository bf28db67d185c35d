#include "platform/ui/button.h"

#include <algorithm>

#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"

namespace mb {

void Button::Reflect(Reflector& r) {
  r.Field("interactable", &Button::interactable);
  r.Field("transition", &Button::transition);
  r.Field("normalColor", &Button::normalColor);
  r.Field("pressedColor", &Button::pressedColor);
  r.Field("disabledColor", &Button::disabledColor);
  r.Field("fadeDuration", &Button::fadeDuration);
  r.Field("pressedScale", &Button::pressedScale);
  r.Field("onClick", &Button::onClick);
  r.Field("onPointerDown", &Button::onPointerDown);
  r.Field("onPointerUp", &Button::onPointerUp);
  r.Method("Click", &Button::Click);
}

bool Button::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  for (Transform* t = &transform(); t; t = t->parent()) {
    for (CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>()) {
      if (g->enabled() && !g->interactable) return false;
    }
  }
  return true;
}

void Button::OnPointerDown(PointerEventData& e) {
  (void)e;
  if (!IsInteractable()) return;
  if (++pressCount_ == 1) changeTime_ = Time::unscaledTime();
  EventSystem::Select(&gameObject());
  onPointerDown.Invoke(&gameObject(), "onPointerDown of '" + name() + "'");
}

void Button::OnPointerUp(PointerEventData& e) {
  (void)e;
  // Only presses this button took get their release, so press and release always pair up.
  if (pressCount_ <= 0) return;
  if (--pressCount_ == 0) changeTime_ = Time::unscaledTime();
  onPointerUp.Invoke(&gameObject(), "onPointerUp of '" + name() + "'");
}

void Button::OnPointerClick(PointerEventData& e) {
  (void)e;
  if (!IsInteractable()) return;
  // Another finger's press may have taken the selection since this press began.
  EventSystem::Select(&gameObject());
  onClick.Invoke(&gameObject(), "onClick of '" + name() + "'");
}

void Button::Click() {
  if (!IsInteractable()) return;
  EventSystem::Select(&gameObject());
  onClick.Invoke(&gameObject(), "onClick of '" + name() + "'");
}

void Button::OnDisable() {
  // A hidden button cannot be let go of; it starts unpressed when it comes back.
  pressCount_ = 0;
}

Color Button::CurrentTint() const {
  if (transition == ButtonTransition::None) return {1, 1, 1, 1};
  if (!IsInteractable()) return disabledColor;
  // Fades between the normal and the pressed tint from the moment the press began or ended.
  const Color& to = isPressed() ? pressedColor : normalColor;
  const Color& from = isPressed() ? normalColor : pressedColor;
  float t = fadeDuration > 0
                ? std::clamp((Time::unscaledTime() - changeTime_) / fadeDuration, 0.0f, 1.0f)
                : 1.0f;
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

float Button::CurrentScale() const {
  return transition != ButtonTransition::None && isPressed() && IsInteractable() ? pressedScale
                                                                                 : 1.0f;
}

}  // namespace mb

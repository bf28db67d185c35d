// Button: a pressable part of the UI. It needs a raycast-target graphic on its object or below
// it. Bindings (see ui_event.h):
//   onPointerDown  a finger pressed it          (hold buttons: accelerate, steer ...)
//   onPointerUp    that finger let go, wherever it is now, or its touch was cancelled
//   onClick        the finger let go over it without dragging
// A non-interactable button (or one below a CanvasGroup that is not) still stops presses but
// calls nothing, and draws greyed. While held it draws darker and at pressedScale about its
// pivot; both apply to everything below the button and not to its layout or hit area.
// Pressing a button makes it the event system's selected object before any of its bindings run.
#pragma once

#include <array>

#include "platform/scene/component.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/ui_event.h"

namespace mb {

enum class ButtonTransition { None, ColorTint };

template <>
struct EnumNames<ButtonTransition> {
  static constexpr std::array<const char*, 2> names{"None", "ColorTint"};
};

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
  MB_COMPONENT(Button)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);

  bool interactable = true;
  ButtonTransition transition = ButtonTransition::ColorTint;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.76f, 0.76f, 0.76f, 1};
  Color disabledColor{0.6f, 0.6f, 0.6f, 0.7f};
  float fadeDuration = 0.08f;  // seconds of unscaled time between tints
  float pressedScale = 0.95f;
  UIEvent onClick;
  UIEvent onPointerDown;
  UIEvent onPointerUp;

  // Interactable here and in every CanvasGroup above, and live.
  bool IsInteractable() const;
  // Fingers holding the button now.
  int pressCount() const { return pressCount_; }
  bool isPressed() const { return pressCount_ > 0; }
  // Clicks the button from code as a tap would: selects it, then runs onClick (if interactable).
  void Click();

  // Drawing state (the UI renderer reads it): tint and scale for this frame.
  Color CurrentTint() const;
  float CurrentScale() const;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;
  void OnDisable() override;

 private:
  int pressCount_ = 0;
  float changeTime_ = -1e9f;  // unscaled seconds when the press began or ended
};

}  // namespace mb

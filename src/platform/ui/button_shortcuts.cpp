/*
 * Ties keys, gamepad buttons and stick directions to UI buttons. Enabling the component registers
 * it with UICore and disabling withdraws it; IsHeld polls Input afresh on each call and stores
 * nothing. Reflect exposes the bindings as data, with keys written by name through the codec.
 */
#include "platform/ui/button_shortcuts.h"

#include <cmath>

#include "platform/ui/ui_core.h"

namespace mb {

void FieldCodec<KeyCode>::Read(const Json& j, KeyCode& out, ReadContext& ctx) {
  KeyCode k = j.is_string() ? KeyFromName(j.get<std::string>()) : KeyCode::None;
  // None doubles as the failure mark: a non-string or unknown name is reported and `out` keeps its
  // previous value.
  if (k == KeyCode::None) {
    ctx.Fail("a key name as SDL names keys (\"W\", \"Up\", \"Left Shift\", \"Escape\")");
    return;
  }
  out = k;
}

Json FieldCodec<KeyCode>::Write(const KeyCode& k) { return KeyName(k); }

void PadAxisDirection::Reflect(Reflector& r) {
  r.Field("axis", &PadAxisDirection::axis);
  r.Field("direction", &PadAxisDirection::direction);
}

void ButtonShortcut::Reflect(Reflector& r) {
  r.Field("button", &ButtonShortcut::button);
  r.Field("keys", &ButtonShortcut::keys);
  r.Field("padButtons", &ButtonShortcut::padButtons);
  r.Field("padAxes", &ButtonShortcut::padAxes);
  r.Field("pressOnKeyDown", &ButtonShortcut::pressOnKeyDown);
}

void ButtonShortcuts::Reflect(Reflector& r) {
  r.Field("axisThreshold", &ButtonShortcuts::axisThreshold);
  r.Field("shortcuts", &ButtonShortcuts::shortcuts);
}

bool ButtonShortcuts::IsHeld(size_t index) const {
  if (index >= shortcuts.size()) return false;
  const ButtonShortcut& s = shortcuts[index];
  for (KeyCode k : s.keys) {
    // Either query suffices, so a key that went down but no longer reads as held still counts.
    if (Input::GetKey(k) || Input::GetKeyDown(k)) return true;
  }
  for (GamepadButton b : s.padButtons) {
    if (Input::GetGamepadButton(b)) return true;
  }
  for (const PadAxisDirection& a : s.padAxes) {
    // Folds both directions into one comparison: with direction -1 and threshold 0.5, an axis at
    // -0.7 gives 0.7 and counts as held. Direction 0 acts as positive.
    float side = a.direction < 0 ? -1.0f : 1.0f;
    if (Input::GetGamepadAxis(a.axis) * side >= axisThreshold) return true;
  }
  return false;
}

void ButtonShortcuts::OnEnable() { detail::UICore::Get().AddShortcuts(this); }

void ButtonShortcuts::OnDisable() {
  // Switched off: its held buttons are let go. Destroyed: so are they and their handlers, which
  // must not be called half torn down.
  detail::UICore::Get().RemoveShortcuts(this, !state().destroyed);
}

}  // namespace mb

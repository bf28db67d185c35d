// ButtonShortcuts: keys and gamepad inputs that press on-screen buttons, so that a keyboard or
// a pad plays through exactly the same buttons (and their handlers) as a finger does.
//
//   {"type": "ButtonShortcuts", "axisThreshold": 0.5, "shortcuts": [
//     {"button": "BikeAccelForward", "keys": ["W", "Up"],
//      "padButtons": ["A"], "padAxes": [{"axis": "RightTrigger", "direction": 1}]}]}
//
// Each shortcut is held while any of its keys or pad buttons is held, or any of its pad axes
// reads at least axisThreshold in its direction (-1 or +1). While it is held it keeps the UI
// object named `button` (a name or a path, as GameObject::Find takes it; active objects only)
// pressed, as a finger resting on the object's centre would: only when that object is the one a
// finger there would press (nothing covers it), and only while it stays live. Letting go
// releases it, and clicks it if it is still the object under that point. So a held key shows
// the button pressed, calls onPointerDown once, onPointerUp and onClick once at the end.
// A button that is hidden while held drops the press (as it does for a finger); if the input is
// still held when the button is back, it is pressed again. A shortcut with pressOnKeyDown (for
// buttons that open or close a screen: pause, resume, back) presses only when its input goes
// down, never for an input still held from before, so the key that closed a menu does not
// press the button that opens it again once that button shows.
// A key that goes down and up between two polls (a quick tap, a ride's "key") holds its button
// for that one frame: pressed, then released and clicked in the next.
//
// Runs in the UI-events phase right after the fingers, so a key acts in the same frame a touch
// would. Keys are named as SDL names them; an unknown key, pad button or axis name rejects the
// file.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/scene/component.h"

namespace mb {

template <>
struct EnumNames<GamepadButton> {
  static constexpr std::array<const char*, 12> names{"A",
                                                     "B",
                                                     "X",
                                                     "Y",
                                                     "Back",
                                                     "Start",
                                                     "LeftShoulder",
                                                     "RightShoulder",
                                                     "DPadUp",
                                                     "DPadDown",
                                                     "DPadLeft",
                                                     "DPadRight"};
};
template <>
struct EnumNames<GamepadAxis> {
  static constexpr std::array<const char*, 6> names{"LeftX",  "LeftY",       "RightX",
                                                    "RightY", "LeftTrigger", "RightTrigger"};
};
// Keys in files by their SDL name ("W", "Left Shift", "Escape").
template <>
struct FieldCodec<KeyCode> {
  static void Read(const Json& j, KeyCode& out, ReadContext& ctx);
  static Json Write(const KeyCode& k);
};

struct PadAxisDirection {
  GamepadAxis axis = GamepadAxis::LeftX;
  float direction = 1;  // +1: the axis' positive side (stick right or up, trigger pulled)
  static void Reflect(Reflector& r);
};

struct ButtonShortcut {
  std::string button;  // the UI object to press
  std::vector<KeyCode> keys;
  std::vector<GamepadButton> padButtons;
  std::vector<PadAxisDirection> padAxes;
  bool pressOnKeyDown = false;  // only a fresh press of the input presses the button
  static void Reflect(Reflector& r);
};

class ButtonShortcuts : public Component {
  MB_COMPONENT(ButtonShortcuts)
 public:
  static void Reflect(Reflector& r);

  float axisThreshold = 0.5f;  // share of full travel that counts as held
  std::vector<ButtonShortcut> shortcuts;

  // Whether shortcut `index` is held this frame.
  bool IsHeld(size_t index) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace mb

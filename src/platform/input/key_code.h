// Keys as the platform layer (SDL) numbers them, so that any key SDL knows can be named: the
// values below are SDL keycodes (letters and digits are their lower-case ASCII codes), and
// KeyFromName accepts every name SDL_GetKeyFromName does ("W", "Escape", "Left Shift", "F3").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mb {

namespace detail {
// SDL's keycode for keys without a character: the scancode with bit 30 set.
constexpr int32_t ScancodeKey(int32_t scancode) { return scancode | (1 << 30); }
}  // namespace detail

enum class KeyCode : int32_t {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,  // also the gamepad's B button: the game's "back" key
  Space = 32,
  Alpha0 = '0',
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A = 'a',
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Delete = 127,
  F1 = detail::ScancodeKey(58),
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Home = detail::ScancodeKey(74),
  PageUp = detail::ScancodeKey(75),
  End = detail::ScancodeKey(77),
  PageDown = detail::ScancodeKey(78),
  RightArrow = detail::ScancodeKey(79),
  LeftArrow = detail::ScancodeKey(80),
  DownArrow = detail::ScancodeKey(81),
  UpArrow = detail::ScancodeKey(82),
  LeftControl = detail::ScancodeKey(224),
  LeftShift = detail::ScancodeKey(225),
  LeftAlt = detail::ScancodeKey(226),
  RightControl = detail::ScancodeKey(228),
  RightShift = detail::ScancodeKey(229),
  RightAlt = detail::ScancodeKey(230),
};

// The key SDL calls `name` (case-insensitive for letters: "w" and "W" are the same key);
// KeyCode::None when SDL knows no such key.
KeyCode KeyFromName(std::string_view name);
// SDL's name of the key ("W", "Escape", "Up"); empty for KeyCode::None.
std::string KeyName(KeyCode key);

}  // namespace mb

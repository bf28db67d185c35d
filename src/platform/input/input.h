// Player input: keys, mouse, touches, gamepad, and the named axes and buttons the game reads.
//
// Every source (SDL events pumped by the window, scripted rides, tests) goes through the same
// Inject* calls, which only queue events. The input system applies the queue once per frame in
// the engine's PollInput phase, so every component sees the same state for the whole frame:
// GetKeyDown/GetKeyUp/touch phases describe what happened since the previous frame's poll.
//
// Coordinates: pixels of the drawing surface, origin at the BOTTOM-LEFT corner, y up (as the
// game's screen maths expects; the window flips SDL's top-left coordinates).
//
// Touches: each finger keeps its id from Began to Ended/Canceled. A finger changes phase at
// most once per frame: a touch that begins and ends between two polls reads Began in one frame
// and Ended in the next, so a quick tap is never lost. Ended/Canceled touches are listed for
// one frame, then dropped. With the setting "MouseAsTouch" (default true) the left mouse button
// also drives one touch, so desktop play and touch screens share one code path.
//
// Named axes "Horizontal" (A/D, Left/Right arrows, left stick x) and "Vertical" (S/W,
// Down/Up arrows, left stick y): keys move the smoothed value towards their target at
// 3 per second and fall back to 0 at 3 per second, jumping to 0 first when the direction
// reverses; the stick has a dead zone of 0.19 and is not smoothed. Named buttons: "Jump"
// (Space, gamepad A), "Submit" (Return, gamepad A), "Cancel" (Escape, gamepad B).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/settings.h"
#include "platform/input/key_code.h"

namespace mb {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0};       // pixels, origin bottom-left
  Vector2 deltaPosition{0};  // pixels moved since the previous frame
  float deltaTime = 0;       // seconds since the touch last changed
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

enum class GamepadButton {
  A,
  B,
  X,
  Y,
  Back,
  Start,
  LeftShoulder,
  RightShoulder,
  DPadUp,
  DPadDown,
  DPadLeft,
  DPadRight,
  Count
};
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

class Input {
 public:
  // Keys: held now, pressed since the last frame, released since the last frame.
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  // By SDL name ("W", "Escape"); an unknown name logs an error and reads false.
  static bool GetKey(std::string_view keyName);
  static bool GetKeyDown(std::string_view keyName);
  static bool GetKeyUp(std::string_view keyName);
  static bool anyKey();
  static bool anyKeyDown();

  // Named axes in -1 ... 1 (see the header comment). Unknown names log once and read 0.
  static float GetAxis(std::string_view axis);
  // Unsmoothed: -1, 0 or 1 from keys, else the dead-zoned stick.
  static float GetAxisRaw(std::string_view axis);
  // Named buttons: "Jump", "Submit", "Cancel".
  static bool GetButton(std::string_view button);
  static bool GetButtonDown(std::string_view button);
  static bool GetButtonUp(std::string_view button);

  // Mouse: 0 left, 1 right, 2 middle. Position in pixels, origin bottom-left (z is 0).
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector3 mousePosition();
  static Vector2 mouseScrollDelta();  // wheel steps this frame (y up positive)
  static bool mousePresent();

  // Touches of this frame, in the order their fingers went down.
  static int touchCount();
  static Touch GetTouch(int index);  // index 0 ... touchCount()-1; out of range logs, reads {}
  static const std::vector<Touch>& touches();
  static bool touchSupported();

  static float GetGamepadAxis(GamepadAxis axis);  // raw, -1 ... 1 (sticks: y up positive)
  static bool GetGamepadButton(GamepadButton button);

  // --- Injection: the one path every event takes (window, rides, tests). Applied at the next
  // PollInput.
  static void InjectKey(KeyCode key, bool down);
  // By SDL key name; false (and nothing queued) when SDL knows no such key.
  [[nodiscard]] static bool InjectKey(std::string_view keyName, bool down);
  // Absolute pointer position in pixels, origin bottom-left.
  static void InjectMouseMove(const Vector2& position);
  static void InjectMouseButton(int button, bool down);
  static void InjectMouseButton(int button, bool down, const Vector2& position);
  static void InjectScroll(const Vector2& steps);
  // A touch with an id chosen by the caller (rides, tests). Began on an id that is already down
  // is taken as a move; other phases for an id that is not down are ignored.
  static void InjectTouch(int fingerId, TouchPhase phase, const Vector2& position);
  // A touch from the platform: its 64-bit finger id is mapped to the lowest free finger id.
  static void InjectPlatformTouch(int64_t platformFinger, TouchPhase phase,
                                  const Vector2& position);
  static void InjectGamepadButton(GamepadButton button, bool down);
  static void InjectGamepadAxis(GamepadAxis axis, float value);
  // Releases every key and button and cancels every touch (focus lost): applied at the next
  // poll, so components still see the releases.
  static void ReleaseAll();

  // Drops every state and queued event at once (tests, engine resets).
  static void Reset();
  // Applies the queued events and advances the axes by `unscaledDeltaSeconds`. The input
  // system calls this in PollInput; exposed for tools that run without the engine tick.
  static void Poll(float unscaledDeltaSeconds);
  // The setting "MouseAsTouch": the left mouse button acts as a touch.
  static bool MouseAsTouch();
};

// The input's settings: MouseAsTouch (bool, default true).
const std::vector<SettingDecl>& InputSettings();

// Installs the input system in its row of the engine's system table (idempotent). Call once at
// start-up, outside a tick: the window does it on Open, headless programs and tests call it
// themselves.
void InitInput();

}  // namespace mb

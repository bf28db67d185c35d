// Toast: a short message at the top or bottom of the screen that goes away on its own after a
// fixed time. The game's notices to the player ("Level Locked!", "Not Enough Credit!!", the
// advertising messages) are toasts.
//
// Its look is the template "Message" (assets/templates/Message.json), laid out by child index:
// the root's child 0 is the toast panel, whose placement is set; the panel's child 0's child 0
// carries the Text label. The text and the placement are written into the loaded template and
// then the template is instantiated, so every toast is an independent copy: toasts shown in
// quick succession overlap and each leaves on its own schedule (there is no queue). A toast is
// destroyed after its display time in game time, like any delayed Destroy.
//
// Every toast is also logged as "Toast: <msg>", so headless runs and tests can read them.
#pragma once

#include <string>

namespace mb {
class GameObject;
class RectTransform;
}  // namespace mb

class Toast {
 public:
  // Display times as callers name them: 3 s, 2 s, 1 s and 0.5 s. No toast stays under 2 s, so
  // the two short ones show for 2 s (DisplaySeconds).
  enum class Time { threeSecond = 0, twoSecond = 1, oneSecond = 2, halfSecond = 3 };
  // top: anchored at the top centre, 100 canvas units below the top edge;
  // bottom: at the bottom centre, 100 units above the bottom edge.
  enum class Position { top = 0, bottom = 1 };

  static constexpr const char* kTemplate = "Message";

  static void ShowMessage(const std::string& msg, Position position, Time time);
  // Places a toast panel: anchors both at (0.5, 1) and anchored position (0.5, -100) for top;
  // (0.5, 0) and (0.5, 100) for bottom and for any other value.
  static void SetPosition(mb::RectTransform& rect, Position position);
  // Destroys a shown toast after the display time of `time`.
  static void RemoveClone(mb::GameObject* clone, Time time);

  // Seconds a toast of `time` stays up, at least 2; a value outside the enumeration counts as 3.
  static float DisplaySeconds(Time time);
};

// Registers ToastView; the toast template also names the UI toolkit's types (RegisterUITypes).
void RegisterToastTypes();

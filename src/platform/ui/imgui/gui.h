// The immediate-mode GUI pass (OnGUI), on Dear ImGui: modal windows, labels and buttons drawn
// anew every frame by the components that want them. Call these only from OnGUI.
//
// Rectangles are pixels with the origin at the TOP-LEFT of the screen and y down (the way
// immediate-mode GUIs count); inside a window's contents they are relative to the window's
// top-left corner, title bar included. Presses on a GUI window or button do not reach the UI
// toolkit below it. Touches and the mouse come from Input, so scripted rides and tests can tap
// GUI buttons like any finger; GUI::SimulateClick presses one by its label without a position.
// Headless (no GL context) the GUI runs the same and only skips drawing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/rect.h"

namespace mb {

class GUI {
 public:
  // A window with a title bar at `rect`, on top of the UI, drawn while this is called each
  // frame; `contents(id)` draws what is inside.
  static void ModalWindow(int id, const Rect& rect, const std::string& title,
                          const std::function<void(int)>& contents);
  static void Label(const Rect& rect, const std::string& text);
  // True in the frame the button is clicked (pressed and released on it).
  static bool Button(const Rect& rect, const std::string& label);

  // The next GUI pass reports the first button with this label as clicked. An unused request
  // is dropped after that pass with a warning.
  static void SimulateClick(const std::string& label);

  // What the last GUI pass drew, in screen pixels (top-left origin), for tests and tools.
  struct Drawn {
    enum class Kind { Window, Label, Button } kind;
    int windowId;  // the window it is in (-1 outside any)
    std::string text;
    Rect rect;
  };
  static const std::vector<Drawn>& LastFrame();
};

namespace detail {
// Registers the GUI pass with the engine (idempotent); InitUI() calls it.
void InitGUI();
// Shuts the SDL and GL backends down while their window and context still exist.
void ShutdownGUIBackends();
}  // namespace detail

}  // namespace mb

// The size of the game's drawing surface in pixels, set by the program (window, offscreen
// surface, or the headless default 1280x720). UI layout and touch positions use it.
#pragma once

namespace mb {

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();  // dots per inch; 96 when unknown
  static void Set(int widthPixels, int heightPixels, float dpi = 96.0f);
};

}  // namespace mb

// The game's window and GL context on SDL2, or an offscreen surface (SDL's offscreen video
// driver: GL on Mesa llvmpipe, no display needed) for screenshots and render tests.
//
// The program's loop, per frame: Window::PumpEvents() (false once the game is quitting),
// Engine::Get().Tick(dt), then Window::SaveScreenshot(...) if wanted, then Window::Swap().
// The context asked for is OpenGL 3.3 core (the subset shared with OpenGL ES 3.0 is all the
// renderer uses); the default framebuffer has no multisampling: the renderer draws the 3D scene
// into its own multisampled target and resolves it there.
//
// Keys handled here before the game sees them (they still reach Input): F11 toggles fullscreen,
// F3 toggles the debug view (debug drawing).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mb {

struct WindowOptions {
  std::string title = "Police Bike";
  int width = 1280;  // window size in screen points (pixels when offscreen)
  int height = 720;
  bool offscreen = false;  // SDL's offscreen driver; also chosen by SDL_VIDEODRIVER=offscreen
  bool fullscreen = false;
  bool resizable = true;
  bool highDpi = true;  // drawable in device pixels on high-DPI screens
  bool vsync = true;
};

class Window {
 public:
  // Opens the window and makes its GL context current; sets Screen to the drawable size and
  // registers the input system. Returns false with `error` set when SDL or GL cannot start.
  [[nodiscard]] static bool Open(const WindowOptions& options, std::string& error);
  static void Close();
  static bool IsOpen();
  static bool IsOffscreen();

  // Turns pending SDL events into Input events (applied at the next tick's input poll), follows
  // resizes into Screen, handles F11/F3. Returns false once the game is quitting (window closed
  // or Application::Quit()).
  static bool PumpEvents();
  static void Swap();

  // Drawable size in pixels.
  static int width();
  static int height();
  // Resizes the window (the offscreen surface keeps the size it was opened with).
  static void SetSize(int widthPoints, int heightPoints);
  static void SetFullscreen(bool on);
  static bool IsFullscreen();
  static void ToggleFullscreen();

  // The default framebuffer as RGBA rows from the top. Call after the frame is drawn and before
  // Swap. False without a window.
  static bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
  // The RGBA colour of one pixel, origin bottom-left (as Input and the UI count pixels).
  static bool ReadPixel(int x, int y, uint8_t rgba[4]);
  // Writes the current frame as PNG (after drawing, before Swap).
  [[nodiscard]] static bool SaveScreenshot(const std::string& path, std::string& error);

  // Called with false when the window is hidden or minimized (the browser: the page is hidden)
  // and with true when it shows again; the program pauses the sound with it.
  static void SetVisibilityHandler(std::function<void(bool visible)> handler);
};

}  // namespace mb

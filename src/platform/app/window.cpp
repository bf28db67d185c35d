/*
 * Owns the single SDL window and its GL context, and translates SDL events into the engine's
 * Input, Screen and Application calls. Open must succeed before drawing or reading back;
 * PumpEvents then drains the event queue through HandleEvent, and RefreshSize keeps the cached
 * drawable and point sizes that the coordinate conversions and pixel reads depend on. One
 * function-local state is shared by all of this, so there is one window per process. Screenshots
 * go from the default framebuffer through ReadPixels to a PNG.
 */
#include "platform/app/window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <cstring>
#include <map>

#include "platform/app/application.h"
#include "platform/core/debug_draw.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"

namespace mb {
namespace {

// The draw sizes are in device pixels and the point sizes in SDL window units; they differ on
// high-DPI screens. `visible` starts true, so the first shown event after opening does not call
// the handler.
struct State {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool offscreen = false;
  bool fullscreen = false;
  int drawW = 0, drawH = 0;
  int pointW = 0, pointH = 0;
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  std::function<void(bool)> onVisibility;
  bool visible = true;
};

State& S() {
  static State s;
  return s;
}

// Several events can report one change, such as hidden and minimized, and exposed may come
// repeatedly. The handler runs only when the state really flips.
void SetVisible(bool visible) {
  State& s = S();
  if (visible == s.visible) return;
  s.visible = visible;
  if (s.onVisibility) s.onVisibility(visible);
}

// Needs an open window. Run it after anything that may change the size, since width(), ToPixels
// and the finger positions use the cached values.
void RefreshSize() {
  State& s = S();
  SDL_GL_GetDrawableSize(s.window, &s.drawW, &s.drawH);
  SDL_GetWindowSize(s.window, &s.pointW, &s.pointH);
  // Falls back to one pixel per point when no drawable size is reported.
  if (s.drawW <= 0 || s.drawH <= 0) {
    s.drawW = s.pointW;
    s.drawH = s.pointH;
  }
  // Kept when the display gives no usable density. In the browser branch a 2560 pixel drawable
  // over 1280 points gives 192.
  float dpi = 96;
#ifdef __EMSCRIPTEN__
  // A browser knows no physical size: a CSS pixel counts as 1/96 inch, and the drawable holds
  // devicePixelRatio device pixels per CSS pixel (window points are CSS pixels).
  if (s.pointW > 0) dpi = 96.0f * float(s.drawW) / float(s.pointW);
#else
  int display = SDL_GetWindowDisplayIndex(s.window);
  float ddpi = 0;
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) {
    dpi = ddpi;
  }
#endif
  Screen::Set(s.drawW, s.drawH, dpi);
}

// SDL window points (top-left origin) to drawable pixels (bottom-left origin).
Vector2 ToPixels(float x, float y) {
  const State& s = S();
  // With a 2560x1440 drawable over 1280x720 points both scales are 2, so the point (10, 20)
  // becomes the pixel (20, 1400). A zero point size falls back to a scale of 1 instead of dividing
  // by zero.
  float sx = s.pointW > 0 ? float(s.drawW) / float(s.pointW) : 1.0f;
  float sy = s.pointH > 0 ? float(s.drawH) / float(s.pointH) : 1.0f;
  return {x * sx, float(s.drawH) - y * sy};
}

int MouseButtonIndex(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      // Other buttons, such as the side buttons, give -1, which HandleEvent drops.
      return -1;
  }
}

// Leaves `out` unset when it returns false, so the caller must test the result before using it.
bool PadButton(uint8_t b, GamepadButton& out) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      out = GamepadButton::A;
      return true;
    case SDL_CONTROLLER_BUTTON_B:
      out = GamepadButton::B;
      return true;
    case SDL_CONTROLLER_BUTTON_X:
      out = GamepadButton::X;
      return true;
    case SDL_CONTROLLER_BUTTON_Y:
      out = GamepadButton::Y;
      return true;
    case SDL_CONTROLLER_BUTTON_BACK:
      out = GamepadButton::Back;
      return true;
    case SDL_CONTROLLER_BUTTON_START:
      out = GamepadButton::Start;
      return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      out = GamepadButton::LeftShoulder;
      return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      out = GamepadButton::RightShoulder;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      out = GamepadButton::DPadUp;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      out = GamepadButton::DPadDown;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      out = GamepadButton::DPadLeft;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      out = GamepadButton::DPadRight;
      return true;
    default:
      return false;
  }
}

void HandleEvent(const SDL_Event& e) {
  State& s = S();
  switch (e.type) {
    case SDL_QUIT:
      Application::Quit();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      bool down = e.type == SDL_KEYDOWN;
      // Auto-repeat is ignored, or holding F11 would keep flipping the window in and out of
      // fullscreen.
      if (down && !e.key.repeat) {
        if (e.key.keysym.sym == SDLK_F11) Window::ToggleFullscreen();
        if (e.key.keysym.sym == SDLK_F3) DebugDraw::SetEnabled(!DebugDraw::Enabled());
      }
      if (!e.key.repeat) Input::InjectKey(KeyCode(e.key.keysym.sym), down);
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as fingers
      Input::InjectMouseMove(ToPixels(float(e.motion.x), float(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      int b = MouseButtonIndex(e.button.button);
      if (b >= 0) {
        Input::InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN,
                                 ToPixels(float(e.button.x), float(e.button.y)));
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      Input::InjectScroll({float(e.wheel.x), float(e.wheel.y)});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are 0 ... 1 over the window, top-left origin.
      Vector2 p{e.tfinger.x * float(s.drawW), (1.0f - e.tfinger.y) * float(s.drawH)};
      TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                         : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                  : TouchPhase::Moved;
      // Mixes the device id in above the low bits, so that the same small finger number on two
      // touch devices gives different ids: finger 1 on device 2 becomes 2097152 ^ 1 = 2097153.
      int64_t finger = int64_t(e.tfinger.fingerId) ^ (int64_t(e.tfinger.touchId) << 20);
      Input::InjectPlatformTouch(finger, phase, p);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device `which` is a device index, but for a removed one it is an instance id.
      // The map is therefore keyed by the instance id, so that the removal below finds its pad.
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
        s.pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = s.pads.find(e.cdevice.which);
      if (it != s.pads.end()) {
        SDL_GameControllerClose(it->second);
        s.pads.erase(it);
        // Injected pad input carries no pad id, so what this pad alone was holding cannot be
        // singled out; everything is released.
        Input::ReleaseAll();
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      // SDL sticks run from -32768 to 32767, so full right is exactly 1; triggers run from 0 to 1.
      // SDL's stick y grows downwards, hence the sign changes below.
      float v = float(e.caxis.value) / 32767.0f;
      GamepadAxis axis;
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
          axis = GamepadAxis::LeftX;
          break;
        case SDL_CONTROLLER_AXIS_LEFTY:
          axis = GamepadAxis::LeftY;
          v = -v;
          break;  // y up
        case SDL_CONTROLLER_AXIS_RIGHTX:
          axis = GamepadAxis::RightX;
          break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
          axis = GamepadAxis::RightY;
          v = -v;
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
          axis = GamepadAxis::LeftTrigger;
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
          axis = GamepadAxis::RightTrigger;
          break;
        default:
          // Leaves the whole handler, since `axis` has no value for an unknown axis.
          return;
      }
      Input::InjectGamepadAxis(axis, v);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      GamepadButton b;
      if (PadButton(e.cbutton.button, b)) {
        Input::InjectGamepadButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
      }
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESIZED) {
        // A resize by the user can send both events. Refreshing twice does no harm, as the sizes
        // are read afresh from SDL.
        RefreshSize();
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        Input::ReleaseAll();  // keys released while away would otherwise stay held
      } else if (e.window.event == SDL_WINDOWEVENT_HIDDEN ||
                 e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        SetVisible(false);
      } else if (e.window.event == SDL_WINDOWEVENT_SHOWN ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED ||
                 e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        SetVisible(true);
      } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        Application::Quit();
      }
      break;
    default:
      break;
  }
}

}  // namespace

void Window::SetVisibilityHandler(std::function<void(bool visible)> handler) {
  S().onVisibility = std::move(handler);
}

bool Window::Open(const WindowOptions& o, std::string& error) {
  State& s = S();
  if (s.window) {
    error = "window already open";
    return false;
  }
  // Checked before SDL is touched, so a refused size leaves nothing to undo.
  if (o.width <= 0 || o.height <= 0 || o.width > 16384 || o.height > 16384) {
    error =
        "window size " + std::to_string(o.width) + "x" + std::to_string(o.height) + " out of range";
    return false;
  }
  // The hints come before the video subsystem starts, because SDL picks its driver during that
  // call.
  if (o.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // Touches and mouse stay apart: Input makes the mouse stand in for a touch itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight Portrait");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video: ") + SDL_GetError();
    return false;
  }
  // A missing gamepad subsystem is only logged; the game still runs with the other inputs.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Info(std::string("no gamepad support: ") + SDL_GetError());
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  // Asks which driver is really running instead of trusting the option, because the environment
  // can select the offscreen one too.
  s.offscreen = driver && std::strcmp(driver, "offscreen") == 0;

#ifdef __EMSCRIPTEN__
  // WebGL2, which is OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  // GL attributes apply to windows and contexts created afterwards, so they must all be set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);

  uint32_t flags = SDL_WINDOW_OPENGL;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen && !s.offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  s.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              o.width, o.height, flags);
  if (!s.window) {
    error = std::string("SDL window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  s.context = SDL_GL_CreateContext(s.window);
  if (!s.context) {
    error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
    SDL_DestroyWindow(s.window);
    // Cleared so that IsOpen() is false and a later Open is not turned away as already open.
    s.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_GL_MakeCurrent(s.window, s.context);
  // Failing to get vsync is not fatal, and a failure when vsync was not wanted is not even logged.
  if (SDL_GL_SetSwapInterval(o.vsync ? 1 : 0) != 0 && o.vsync) {
    Log::Info("vsync not available");
  }
  // Taken from the flags used, not from the option: an offscreen window asked to be fullscreen
  // counts as windowed.
  s.fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // Must come after the window exists and before the log line below, which prints the drawable
  // size.
  RefreshSize();
  InitInput();
  Log::Info(std::string("window ") + std::to_string(s.drawW) + "x" + std::to_string(s.drawH) +
            " on " + (driver ? driver : "?") + ", GL " +
            reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return true;
}

// Releases in reverse order of dependence: pads, context, window, then the subsystems. A second
// call does nothing, since the pointers are null by then. The cached sizes keep their last values.
void Window::Close() {
  State& s = S();
  for (auto& [id, pad] : s.pads) SDL_GameControllerClose(pad);
  s.pads.clear();
  if (s.context) SDL_GL_DeleteContext(s.context);
  if (s.window) SDL_DestroyWindow(s.window);
  // The pointer is only tested here, to tell whether Open had started the subsystems; it is
  // cleared below.
  if (s.window) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  s.context = nullptr;
  s.window = nullptr;
}

bool Window::IsOpen() { return S().window != nullptr; }
// The flag outlives Close, so it counts only while a window is open.
bool Window::IsOffscreen() { return S().window && S().offscreen; }

// Works without a window too: no events are read, but a quit request is still reported. It keeps
// returning false until CancelQuit.
bool Window::PumpEvents() {
  if (S().window) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
  }
  return !Application::quitRequested();
}

void Window::Swap() {
  if (S().window) SDL_GL_SwapWindow(S().window);
}

int Window::width() { return S().drawW; }
int Window::height() { return S().drawH; }

void Window::SetSize(int w, int h) {
  if (!S().window || w <= 0 || h <= 0) return;
  SDL_SetWindowSize(S().window, w, h);
  // Refreshes at once, without waiting for the resize event, so that width() and Screen follow
  // within the same frame.
  RefreshSize();
}

void Window::SetFullscreen(bool on) {
  State& s = S();
  if (!s.window || s.offscreen || on == s.fullscreen) return;
  // The flag changes only when SDL accepts the switch, so a failed attempt can be tried again.
  if (SDL_SetWindowFullscreen(s.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
    s.fullscreen = on;
  }
  RefreshSize();
}

bool Window::IsFullscreen() { return S().fullscreen; }
void Window::ToggleFullscreen() { SetFullscreen(!S().fullscreen); }

bool Window::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
  if (!S().window) return false;
  w = S().drawW;
  h = S().drawH;
  // Four bytes per pixel: 1280x720 needs 3,686,400 bytes. The sizes are widened first so that the
  // product is not computed in int.
  std::vector<uint8_t> raw(size_t(w) * size_t(h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // GL rows run from the bottom; images from the top.
  rgba.resize(raw.size());
  const size_t row = size_t(w) * 4;
  for (int y = 0; y < h; ++y) {
    // With 720 rows, image row 0 is copied from GL row 719 and image row 719 from GL row 0.
    std::memcpy(&rgba[size_t(y) * row], &raw[size_t(h - 1 - y) * row], row);
  }
  return true;
}

bool Window::ReadPixel(int x, int y, uint8_t rgba[4]) {
  // Outside the drawable GL would leave the pixel undefined, so such positions return false and
  // `rgba` stays untouched.
  if (!S().window || x < 0 || y < 0 || x >= S().drawW || y >= S().drawH) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return true;
}

bool Window::SaveScreenshot(const std::string& path, std::string& error) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!ReadPixels(px, w, h)) {
    error = "screenshot " + path + ": no window";
    return false;
  }
  // Alpha is every fourth byte, starting at index 3. Whatever blending left there would otherwise
  // make parts of the PNG transparent.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // the picture, not the alpha channel
  std::string bytes;
  // The encoder takes a plain function pointer, so the lambda captures nothing and gets the string
  // through `ctx`. Appending also copes with output that comes in several pieces.
  auto append = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
  };
  if (!stbi_write_png_to_func(append, &bytes, w, h, 4, px.data(), w * 4) || bytes.empty()) {
    error = "screenshot " + path + ": PNG encoding failed";
    return false;
  }
  if (!Paths::WriteText(path, bytes)) {
    error = "screenshot " + path + ": cannot write the file";
    return false;
  }
  return true;
}

}  // namespace mb

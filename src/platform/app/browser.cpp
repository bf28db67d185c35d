#include "platform/app/browser.h"

#include <emscripten.h>
#include <emscripten/html5.h>

namespace mb::Browser {

namespace {

std::function<bool()>& Frame() {
  static std::function<bool()> frame;
  return frame;
}

void OnAnimationFrame() {
  if (!Frame() || !Frame()()) {
    emscripten_cancel_main_loop();
    Frame() = nullptr;
  }
}

}  // namespace

void RunFrames(std::function<bool()> frame) {
  Frame() = std::move(frame);
  // 0 frames per second: the browser's animation frames. The loop is not simulated as
  // infinite, so main returns and the page keeps running the frames.
  emscripten_set_main_loop(&OnAnimationFrame, 0, 0);
}

double NowSeconds() { return emscripten_get_now() / 1000.0; }

void FrameDrawn() {
  MAIN_THREAD_EM_ASM({
    if (Module["onFrameDrawn"]) Module["onFrameDrawn"]();
  });
}

void ShowEnded(const std::string& message) {
  MAIN_THREAD_EM_ASM(
      {
        if (Module["onEnded"]) Module["onEnded"](UTF8ToString($0));
      },
      message.c_str());
}

void ShowStartFailed(int status) {
  MAIN_THREAD_EM_ASM(
      {
        if (Module["onStartFailed"]) Module["onStartFailed"]($0);
      },
      status);
}

void SetRiding(bool riding) {
  MAIN_THREAD_EM_ASM(
      {
        if (Module["onRiding"]) Module["onRiding"]($0 != 0);
      },
      riding ? 1 : 0);
}

}  // namespace mb::Browser

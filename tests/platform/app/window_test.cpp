// The offscreen window: GL context, screen size, SDL events reaching Input, F3, quitting and
// screenshots. Runs under SDL's offscreen driver (ctest sets SDL_VIDEODRIVER=offscreen).
#include "platform/app/window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/app/application.h"
#include "platform/core/debug_draw.h"
#include "platform/core/paths.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/render/texture.h"

namespace mb {
namespace {

// Opens one 320 by 200 offscreen window for the whole suite. Tests feed it SDL events or GL calls
// and look for the result in Input, DebugDraw, Application, a handler or a saved picture. Pushed
// events wait in SDL's queue until Window::PumpEvents runs. The outcome of opening is kept in
// statics because each test gets a fresh fixture object; if it failed, SetUp skips the test and
// gives the stored error. SetUp also clears input and the quit request, so neither carries over
// into the next test.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowOptions o;
    o.width = 320;
    o.height = 200;
    o.offscreen = true;
    o.vsync = false;
    std::string error;
    opened_ = Window::Open(o, error);
    error_ = error;
  }
  static void TearDownTestSuite() { Window::Close(); }
  void SetUp() override {
    if (!opened_) GTEST_SKIP() << "no offscreen GL: " << error_;
    Input::Reset();
    Application::CancelQuit();
  }
  static void Push(SDL_Event e) { SDL_PushEvent(&e); }
  static inline bool opened_ = false;
  static inline std::string error_;
};

TEST_F(WindowTest, OpensACoreContextAndSetsTheScreen) {
  EXPECT_TRUE(Window::IsOpen());
  EXPECT_TRUE(Window::IsOffscreen());
  EXPECT_EQ(Window::width(), 320);
  EXPECT_EQ(Screen::width(), 320);
  EXPECT_EQ(Screen::height(), 200);
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  EXPECT_GE(major, 3);
  std::string error;
  EXPECT_FALSE(Window::Open({}, error)) << "one window per process";
  EXPECT_FALSE(Application::launchesUrls()) << "offscreen runs only record addresses";
}

TEST_F(WindowTest, SdlEventsReachInputInPixelsFromTheBottomLeft) {
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_w;
  Push(k);
  SDL_Event m{};
  m.type = SDL_MOUSEBUTTONDOWN;
  m.button.button = SDL_BUTTON_LEFT;
  m.button.x = 10;
  // SDL counts y down from the top, Input up from the bottom: 200 - 50 = 150.
  m.button.y = 50;
  Push(m);
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.fingerId = 77;
  // Finger positions are fractions of the window, also from the top: x is 0.5 * 320 = 160, y is (1
  // - 0.25) * 200 = 150.
  f.tfinger.x = 0.5f;
  f.tfinger.y = 0.25f;
  Push(f);
  ASSERT_TRUE(Window::PumpEvents());
  Input::Poll(1.0f / 60);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(10, 150, 0));
  ASSERT_EQ(Input::touchCount(), 2) << "the mouse stands in for one touch, plus the finger";
  EXPECT_EQ(Input::GetTouch(1).position, Vector2(160, 150));
}

TEST_F(WindowTest, F3TogglesTheDebugViewAndQuitEndsThePump) {
  bool before = DebugDraw::Enabled();
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_F3;
  Push(k);
  EXPECT_TRUE(Window::PumpEvents());
  EXPECT_NE(DebugDraw::Enabled(), before);
  // The flag outlives this test and SetUp does not reset it, so it is put back here.
  DebugDraw::SetEnabled(before);

  SDL_Event q{};
  q.type = SDL_QUIT;
  Push(q);
  EXPECT_FALSE(Window::PumpEvents());
  EXPECT_TRUE(Application::quitRequested());
}

// The program pauses its sound by this: told once when the window goes away (hidden or
// minimized) and once when it is back.
TEST_F(WindowTest, TheVisibilityHandlerHearsHidingAndShowingOnce) {
  std::vector<bool> heard;
  Window::SetVisibilityHandler([&heard](bool visible) { heard.push_back(visible); });
  auto window = [](Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    Push(e);
  };
  // Two events for one disappearance, then two for one return: the four must reach the handler as
  // a single false and a single true.
  window(SDL_WINDOWEVENT_MINIMIZED);
  window(SDL_WINDOWEVENT_HIDDEN);
  EXPECT_TRUE(Window::PumpEvents());
  window(SDL_WINDOWEVENT_RESTORED);
  window(SDL_WINDOWEVENT_SHOWN);
  EXPECT_TRUE(Window::PumpEvents());
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
  // The handler holds a reference to the local `heard`, and the window lives on after this test,
  // so it must be removed before returning.
  Window::SetVisibilityHandler(nullptr);
}

TEST_F(WindowTest, ScreenshotIsAPngOfTheFrame) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, 320, 200);
  glClearColor(1, 0.5f, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  uint8_t px[4];
  ASSERT_TRUE(Window::ReadPixel(5, 5, px));
  EXPECT_EQ(px[0], 255);
  // 0.5 * 255 is 127.5, which may round either way, hence the tolerance of 1.
  EXPECT_NEAR(px[1], 128, 1);

  std::string path = Paths::Data("shot.png");
  std::string error;
  ASSERT_TRUE(Window::SaveScreenshot(path, error)) << error;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto image = Texture::Decode(bytes, error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width(), 320);
  EXPECT_EQ(image->height(), 200);
  // The first byte is the red of one corner pixel. The frame is a single colour, so this does not
  // check which way up the rows are.
  EXPECT_EQ(image->pixels()[0], 255);
  // Swapping comes after the reads because the back buffer's contents are undefined once swapped.
  Window::Swap();

  EXPECT_FALSE(Window::SaveScreenshot("/nonexistent-dir/x/shot.png", error));
  EXPECT_NE(error.find("/nonexistent-dir/x/shot.png"), std::string::npos);
}

}  // namespace
}  // namespace mb

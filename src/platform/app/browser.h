// The browser build's side of the program loop (compiled only with emscripten). The page owns
// the loop: the program hands it a frame function, which the page calls on every animation
// frame, and main returns at once without ending the program (its statics live on).
#pragma once

#include <functional>
#include <string>

namespace mb::Browser {

// Calls `frame` on each animation frame until it returns false. Never blocks.
void RunFrames(std::function<bool()> frame);

// Seconds since the page started (the browser's monotonic clock).
double NowSeconds();

// Tells the page that a frame has been drawn (the first one ends the loading bar and is the
// moment the load time is measured to).
void FrameDrawn();

// The run has ended (the quit dialog's quit, or a timed run at its end). There is no quitting a
// browser tab from a page: the page shows `message` over the last frame, and a tap or key
// starts the game again by reloading the page. Progress is already kept by then.
void ShowEnded(const std::string& message);

// The program stopped before it could run (a bad query parameter, a file that does not load):
// the page shows the lines the program wrote to its error output, with a way to start the game
// without parameters, instead of a loading bar that never ends.
void ShowStartFailed(int status);

// A level is being ridden (or no longer): the page holds a screen wake lock meanwhile.
void SetRiding(bool riding);

}  // namespace mb::Browser

// Application services: opening addresses with the platform's handler, quitting, the game's
// package identifier and the running platform. Works with no window (headless runs).
#pragma once

#include <string>
#include <vector>

#include "platform/core/settings.h"

namespace mb {

class Application {
 public:
  // Only http and https addresses leave the game. With an on-screen window they go to the
  // platform's handler (SDL_OpenURL); headless, offscreen and in tests they are only recorded.
  // Every accepted address is logged and listed in openedUrls() and in the headless outcome
  // line's "opened_urls". Anything else (other schemes, spaces or control characters, no host,
  // over 2048 bytes) is refused with a log line. Returns whether the address was accepted.
  static bool OpenURL(const std::string& url);
  static const std::vector<std::string>& openedUrls();
  static void ClearOpenedUrls();
  // Whether OpenURL hands addresses to the platform (only with an on-screen window).
  static bool launchesUrls();

  // Asks the program to stop: Window::PumpEvents returns false from now on, and a headless loop
  // reads quitRequested().
  static void Quit();
  static bool quitRequested();
  static void CancelQuit();  // tests

  // The setting "PackageName".
  static std::string identifier();
  // The setting "Platform" ("phone" or "desktop", default desktop).
  static RuntimePlatform platform();
  static bool isMobilePlatform();

  // The application's settings: PackageName, Platform (desktop or phone, default desktop).
  static const std::vector<SettingDecl>& Settings();

  // Adds the "opened_urls" field to the outcome line (idempotent; the program calls it at
  // start-up, OpenURL does too).
  static void RegisterOutcome();
};

// Why `url` may not leave the game, or empty when it may.
std::string UrlRefusal(const std::string& url);

}  // namespace mb

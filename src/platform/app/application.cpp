/*
 * Decides which web addresses may leave the game, records and launches them, and holds the quit
 * request that the frame loop polls. OpenURL passes each address through UrlRefusal, adds accepted
 * ones to a process-wide list, and calls SDL only when an on-screen window is open. The same list
 * feeds the outcome line through a provider registered once. The package identifier is read from a
 * setting declared here.
 */
#include "platform/app/application.h"

#include <SDL.h>

#include <cctype>

#include "platform/app/window.h"
#include "platform/core/log.h"
#include "platform/loop/outcome.h"

namespace mb {
namespace {

constexpr size_t kMaxUrlBytes = 2048;

struct State {
  std::vector<std::string> opened;
  bool quit = false;
  bool outcomeRegistered = false;
};

// Built on the first call, so no caller depends on the order in which static objects are
// initialised.
State& S() {
  static State s;
  return s;
}

// Only `s` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string UrlRefusal(const std::string& url) {
  if (url.empty()) return "empty address";
  if (url.size() > kMaxUrlBytes) return "address longer than 2048 bytes";
  for (unsigned char c : url) {
    // No spaces or control characters: the address goes to the platform handler verbatim.
    if (c <= 0x20 || c == 0x7f) return "address contains a space or control character";
  }
  size_t rest;
  if (StartsWithNoCase(url, "https://")) {
    rest = 8;
  } else if (StartsWithNoCase(url, "http://")) {
    rest = 7;
  } else {
    return "only http and https addresses are opened";
  }
  size_t hostEnd = url.find_first_of("/?#", rest);
  std::string host =
      url.substr(rest, hostEnd == std::string::npos ? std::string::npos : hostEnd - rest);
  if (host.empty() || host[0] == '@' || host[0] == ':' || host[0] == '.') {
    return "address has no host";
  }
  return {};
}

bool Application::launchesUrls() { return Window::IsOpen() && !Window::IsOffscreen(); }

bool Application::OpenURL(const std::string& url) {
  // Done before the check, so that even a refused address leaves the field registered.
  RegisterOutcome();
  std::string why = UrlRefusal(url);
  if (!why.empty()) {
    // Keep the log line short and printable whatever the address held.
    std::string shown = url.substr(0, 200);
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    Log::Warn("OpenURL refused (" + why + "): " + shown);
    return false;
  }
  // Recorded before the launch: a handler that fails is only logged, and the address still counts
  // as accepted.
  S().opened.push_back(url);
  if (launchesUrls()) {
    Log::Info("OpenURL: " + url);
    if (SDL_OpenURL(url.c_str()) != 0) {
      Log::Warn(std::string("OpenURL: the platform could not open it: ") + SDL_GetError());
    }
  } else {
    Log::Info("OpenURL (recorded, not launched): " + url);
  }
  return true;
}

const std::vector<std::string>& Application::openedUrls() { return S().opened; }
void Application::ClearOpenedUrls() { S().opened.clear(); }

void Application::Quit() { S().quit = true; }
bool Application::quitRequested() { return S().quit; }
void Application::CancelQuit() { S().quit = false; }

namespace {
const SettingDecl kPackageName{"PackageName", SettingKind::Text, "com.toycity.policebike"};
const SettingDecl kPlatform{"Platform", SettingKind::Choice, "desktop", 0, 0, "desktop, phone"};
}  // namespace

const std::vector<SettingDecl>& Application::Settings() {
  static const std::vector<SettingDecl> settings = {kPackageName, kPlatform};
  return settings;
}

std::string Application::identifier() { return mb::Settings::Text(kPackageName); }
RuntimePlatform Application::platform() { return CurrentPlatform(); }
bool Application::isMobilePlatform() { return platform() == RuntimePlatform::Phone; }

void Application::RegisterOutcome() {
  if (S().outcomeRegistered) return;
  S().outcomeRegistered = true;
  // The list is read when the provider runs, so addresses opened after registration are included.
  Outcome::AddProvider("opened_urls", [](nlohmann::json& out) { out["opened_urls"] = S().opened; });
}

}  // namespace mb

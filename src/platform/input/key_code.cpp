#include "platform/input/key_code.h"

#include <SDL.h>

namespace mb {

// KeyCode's values are SDL's: keep them in step.
static_assert(int32_t(KeyCode::Escape) == SDLK_ESCAPE);
static_assert(int32_t(KeyCode::Space) == SDLK_SPACE);
static_assert(int32_t(KeyCode::W) == SDLK_w);
static_assert(int32_t(KeyCode::F3) == SDLK_F3);
static_assert(int32_t(KeyCode::F11) == SDLK_F11);
static_assert(int32_t(KeyCode::UpArrow) == SDLK_UP);
static_assert(int32_t(KeyCode::LeftArrow) == SDLK_LEFT);
static_assert(int32_t(KeyCode::PageDown) == SDLK_PAGEDOWN);
static_assert(int32_t(KeyCode::LeftShift) == SDLK_LSHIFT);
static_assert(int32_t(KeyCode::RightAlt) == SDLK_RALT);

KeyCode KeyFromName(std::string_view name) {
  if (name.empty() || name.size() > 64) return KeyCode::None;
  // SDL's lookup needs no initialised video subsystem: it reads its own name tables.
  SDL_Keycode k = SDL_GetKeyFromName(std::string(name).c_str());
  return k == SDLK_UNKNOWN ? KeyCode::None : KeyCode(k);
}

std::string KeyName(KeyCode key) {
  if (key == KeyCode::None) return {};
  return SDL_GetKeyName(SDL_Keycode(key));
}

}  // namespace mb

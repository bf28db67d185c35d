/*
 * Helpers for menu screens that accept missing parts: without an audio manager there is no sound,
 * and without a raw image SetRawIcon returns false.
 */
#include "menus/menu_screen.h"

#include "audio/audio_manager.h"
#include "platform/scene/game_object.h"
#include "platform/ui/raw_image.h"

namespace menus {

void PlaySfx(const std::string& id) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->playSFX(id);
}

bool SetRawIcon(mb::GameObject& button, const std::shared_ptr<mb::Texture>& image) {
  auto* raw = button.GetComponentInChildren<mb::RawImage>(/*includeInactive=*/true);
  if (!raw) return false;
  raw->texture = image;
  return true;
}

// Going up to the root removes the whole screen, even when the component sits deep inside it.
void DestroyScreen(mb::Component& screen) { mb::Destroy(&screen.transform().root().gameObject()); }

}  // namespace menus

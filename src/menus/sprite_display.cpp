#include "menus/sprite_display.h"

#include "platform/scene/game_object.h"

void SpriteDisplay::Look::Reflect(mb::Reflector& r) {
  r.Field("sprite", &Look::sprite);
  r.Field("model", &Look::model);
}

void SpriteDisplay::Reflect(mb::Reflector& r) {
  r.Field("sprite", &SpriteDisplay::sprite);
  r.Field("looks", &SpriteDisplay::looks);
}

void SpriteDisplay::Awake() { Apply(); }

// The field may also be written directly (as the picker's start-up does through SetSprite, or a
// scene binding would): the look follows in the next frame.
void SpriteDisplay::Update() {
  if (!applied_ || !(shown_ == sprite)) Apply();
}

void SpriteDisplay::SetSprite(const mb::Sprite& s) {
  sprite = s;
  Apply();
}

void SpriteDisplay::Apply() {
  for (const Look& look : looks) {
    if (mb::GameObject* model = look.model.get()) model->SetActive(look.sprite == sprite);
  }
  shown_ = sprite;
  applied_ = true;
}

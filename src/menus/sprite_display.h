// SpriteDisplay: a sprite shown in the 3D world, for badges that the screens swap by sprite (the
// 3D level picker's lock badge becomes the video badge). The picture for each sprite is modelled
// in the template as a child object; the display shows the child listed for its current sprite
// and hides the other listed ones (none when no look matches).
#pragma once

#include <vector>

#include "platform/scene/component.h"
#include "platform/ui/sprite.h"

class SpriteDisplay : public mb::Component {
  MB_COMPONENT(SpriteDisplay)
 public:
  static void Reflect(mb::Reflector& r);

  struct Look {
    static void Reflect(mb::Reflector& r);
    mb::Sprite sprite;
    mb::Ref<mb::GameObject> model;  // shown while `sprite` is the display's sprite
  };

  mb::Sprite sprite;
  std::vector<Look> looks;

  void Awake() override;
  void Update() override;
  // Sets the sprite and shows its look at once.
  void SetSprite(const mb::Sprite& s);

 private:
  void Apply();
  mb::Sprite shown_;
  bool applied_ = false;
};

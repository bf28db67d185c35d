// AudioListener: where the game hears from. The first enabled listener on an active object
// wins; with none, the object tagged "MainCamera" hears; with neither, the world origin.
#pragma once

#include "platform/scene/component.h"

namespace mb {

class AudioListener : public Component {
  MB_COMPONENT(AudioListener)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector&) {}
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace mb

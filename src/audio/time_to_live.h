// TimeToLive: destroys its object LifeTime seconds of game time after its first frame.
#pragma once

#include "platform/scene/component.h"

class TimeToLive : public mb::Component {
  MB_COMPONENT(TimeToLive)
 public:
  static void Reflect(mb::Reflector& r);
  float LifeTime = 1;  // seconds of game time

  void Start() override;
  void DestroyGO();
};

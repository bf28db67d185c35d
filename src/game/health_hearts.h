// HealthHearts: the lives display of the HUD. It keeps Constants::LivesLeft and a bar showing
// the share of lives left; losing the last life ends the run (reason 1, fail menu 1 s later).
// What costs a life is the scene's binding (ReduceLife); resetHealth refills.
#pragma once

#include "platform/scene/component.h"

namespace mb {
class Image;
}

class HealthHearts : public mb::Component {
  MB_COMPONENT(HealthHearts)
 public:
  static void Reflect(mb::Reflector& r);

  static mb::Ref<HealthHearts> Instance;  // set at creation
  mb::Ref<mb::Image> Bar;                 // fill = share of lives left
  bool BloodEffect = false;               // kept for the scene; not used

  void Awake() override;
  void Start() override;
  void ReduceLife();
  void resetHealth();
};

// BikeSwitch: makes one of the scene's bikes the driven one and points the chase camera at it.
// An index outside the list leaves every bike inactive and the camera as it was.
#pragma once

#include <vector>

#include "platform/scene/component.h"

class BikeSwitch : public mb::Component {
  MB_COMPONENT(BikeSwitch)
 public:
  static void Reflect(mb::Reflector& r);

  std::vector<mb::Ref<mb::Transform>> Bikes;  // each carries a BikeControl
  mb::Ref<mb::Transform> MyCamera;            // carries the BikeCamera

  void CurrentBikeActive(int current);
};

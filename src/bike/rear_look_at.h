// RearLookAt: a mirror that keeps facing away from `target` along the line from the target
// through itself, shifted by `position`; both objects share a parent. With no direction (d = 0)
// it takes the identity.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

class RearLookAt : public mb::Component {
  MB_COMPONENT(RearLookAt)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::Transform> target;
  mb::Vector3 position{0};  // offset of the line, parent frame, world units

  void Update() override;
};

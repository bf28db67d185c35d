// GizmoObject: a marker for level building, drawn only in the debug view (F3): a line 0.5 units
// along the object's forward axis and a cube of edge GSize in a frame scaled by GSize (so GSize^2
// in the world), drawn as a wire box. It has no effect on play.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

class GizmoObject : public mb::Component {
  MB_COMPONENT(GizmoObject)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Color GColor{1, 1, 1, 1};
  float GSize = 1;

  void LateUpdate() override;
};

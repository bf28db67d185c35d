// CanvasGroup: fades and locks a whole part of the UI at once. Its alpha multiplies every
// graphic below it (groups nest by multiplying); with interactable false the buttons below it
// take no presses; with blocksRaycasts false nothing below it is hit at all (presses fall
// through to what is underneath).
#pragma once

#include "platform/scene/component.h"

namespace mb {

class CanvasGroup : public Component {
  MB_COMPONENT(CanvasGroup)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);

  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// RectMask2D: clips every graphic below it (not its own) to its rectangle, as a scroll view's
// viewport needs. Nested masks clip to their intersection. Clipped parts take no presses.
class RectMask2D : public Component {
  MB_COMPONENT(RectMask2D)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r) { (void)r; }
};

}  // namespace mb

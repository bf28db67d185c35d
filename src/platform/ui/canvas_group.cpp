/*
 * Exposes the group's three settings to the reflector under their member names.
 */
#include "platform/ui/canvas_group.h"

namespace mb {

void CanvasGroup::Reflect(Reflector& r) {
  r.Field("alpha", &CanvasGroup::alpha);
  r.Field("interactable", &CanvasGroup::interactable);
  r.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

}  // namespace mb

/*
 * Keeps the selection, the press gate and the list of EventSystem components in the shared UICore,
 * and finds which graphics lie under a screen point. The static calls go straight to UICore, so
 * they need no component. Both raycasts gather the draw items afresh and walk them from last drawn
 * to first, so the topmost graphic is met first.
 */
#include "platform/ui/event_system.h"

#include "platform/scene/game_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_core.h"

namespace mb {

void EventSystem::Reflect(Reflector& r) {
  r.Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
}

void EventSystem::Awake() { detail::UICore::Get().AddEventSystem(this); }
void EventSystem::OnDestroy() { detail::UICore::Get().RemoveEventSystem(this); }

// Inactive or disabled components stay listed until OnDestroy, so they are passed over here.
EventSystem* EventSystem::current() {
  for (EventSystem* e : detail::UICore::Get().eventSystems()) {
    if (e->isActiveAndEnabled()) return e;
  }
  return nullptr;
}

GameObject* EventSystem::Selected() { return detail::UICore::Get().selected.get(); }

void EventSystem::Select(GameObject* object) { detail::UICore::Get().selected = object; }

void EventSystem::SetPressGate(PressGate gate) {
  detail::UICore::Get().pressGate = std::move(gate);
}

std::vector<GameObject*> EventSystem::RaycastAll(const Vector2& screenPoint) {
  detail::UICore& core = detail::UICore::Get();
  std::vector<detail::DrawItem> items;
  core.CollectDrawItems(items);
  std::vector<GameObject*> hits;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    Graphic* g = it->graphic;
    if (!g->raycastTarget || !it->blocksRaycasts) continue;
    // A graphic masked out at this point is skipped, and one drawn beneath it can still be hit.
    if (!it->state.clip.Contains(screenPoint)) continue;
    if (g->Raycast(screenPoint)) hits.push_back(&g->gameObject());
  }
  return hits;
}

// Must keep the same tests as RaycastAll, so that it returns that list's first entry.
GameObject* EventSystem::RaycastTop(const Vector2& screenPoint) {
  detail::UICore& core = detail::UICore::Get();
  std::vector<detail::DrawItem> items;
  core.CollectDrawItems(items);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    Graphic* g = it->graphic;
    if (!g->raycastTarget || !it->blocksRaycasts) continue;
    if (!it->state.clip.Contains(screenPoint)) continue;
    if (g->Raycast(screenPoint)) return &g->gameObject();
  }
  return nullptr;
}

}  // namespace mb

// EventSystem: turns touches (and the mouse, when it does not already act as a touch) into UI
// pointer events once per frame, in the engine's UI-events phase, and keeps the currently
// selected object. Rules in pointer_events.h. The pointer processing runs whether or not a
// scene has an EventSystem object; the component only carries its settings and the usual way
// to reach the selection (EventSystem::current()->currentSelectedGameObject()).
#pragma once

#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {

class EventSystem : public Component {
  MB_COMPONENT(EventSystem)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);

  float pixelDragThreshold = 10;  // pixels a finger moves before a press turns into a drag

  // The first live EventSystem, or null.
  static EventSystem* current();

  GameObject* currentSelectedGameObject() const { return Selected(); }
  void SetSelectedGameObject(GameObject* object) { Select(object); }

  // The selection without needing a component.
  static GameObject* Selected();
  static void Select(GameObject* object);

  // UI hits at a screen point (pixels, origin bottom-left): graphics with raycastTarget, topmost
  // canvas and topmost sibling first, inside their masks, not below a CanvasGroup that stops
  // raycasts. RaycastTop is the first of them or null.
  static std::vector<GameObject*> RaycastAll(const Vector2& screenPoint);
  static GameObject* RaycastTop(const Vector2& screenPoint);
  // While a gate is set, a press by a pointer (a finger id, or the mouse's) that the gate refuses
  // for the object it would press lands on nothing: its move and release reach nothing either.
  // An empty gate lets every press land. One gate at a time; a scene change keeps it.
  using PressGate = std::function<bool(int pointerId, GameObject& target)>;
  static void SetPressGate(PressGate gate);

  // Whether a press at that point would land on the UI.
  static bool IsPointerOverUI(const Vector2& screenPoint) {
    return RaycastTop(screenPoint) != nullptr;
  }

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace mb

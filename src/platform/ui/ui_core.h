// Internal: the UI's engine-side state (live canvases, the selection, the fingers on the UI)
// and the walk over the canvases that drawing and hit tests share. Not for game code.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/object.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/ui_mesh.h"

namespace mb {
class ButtonShortcuts;
class Canvas;
class EventSystem;
class Graphic;
class GameObject;
}  // namespace mb

namespace mb::detail {

struct DrawItem {
  Graphic* graphic = nullptr;
  DrawState state;
  bool blocksRaycasts = true;
};

class UICore {
 public:
  static UICore& Get();

  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);
  const std::vector<Canvas*>& canvases() const { return canvases_; }
  void AddEventSystem(EventSystem* e);
  void RemoveEventSystem(EventSystem* e);
  const std::vector<EventSystem*>& eventSystems() const { return eventSystems_; }
  void AddShortcuts(ButtonShortcuts* s);
  // Lets go of what its shortcuts hold (as cancelled touches), or, when the objects are being
  // destroyed anyway, only forgets it.
  void RemoveShortcuts(ButtonShortcuts* s, bool release);

  // Lays out every live root canvas for the current screen.
  void LayoutAll();
  // The graphics of the live root canvases in drawing order (bottom first).
  void CollectDrawItems(std::vector<DrawItem>& out) const;
  // Builds the frame's vertex stream from the draw items.
  void BuildMesh(UIMesh& mesh) const;

  // One frame of pointer events from Input (the UI-events phase).
  void ProcessPointers();
  // Then the keys and pad inputs that hold buttons (button_shortcuts.h).
  void ProcessShortcuts();
  // Drops every finger's state without sending anything (scene change, engine reset).
  void ForgetPointers();
  // A handler ran: the UI may have changed, so the next hit test collects it afresh.
  void InvalidateHits() { hitItemsValid_ = false; }

  Ref<GameObject> selected;
  // Set by the immediate-mode GUI: true where one of its windows covers the point (a press
  // there does not reach the UI below).
  std::function<bool(const Vector2&)> guiCoversPoint;
  // EventSystem::SetPressGate's gate, or empty.
  std::function<bool(int pointerId, GameObject& target)> pressGate;
  int drawCallsLastFrame = 0;

 private:
  struct Pointer {
    PointerEventData data;
    bool blocked = false;  // landed on an immediate-mode GUI window: the UI ignores it
  };
  void Press(Pointer& p);
  void Move(Pointer& p, const Vector2& position, const Vector2& delta);
  void Release(Pointer& p, bool canceled);
  void Scroll(const Vector2& position, const Vector2& steps);
  // EventSystem::RaycastTop over the draw items collected once for all the pointers of a frame
  // (until a handler runs): a ride may press hundreds of thousands of fingers in one frame.
  GameObject* HitTop(const Vector2& screenPoint);

  std::vector<Canvas*> canvases_;
  std::vector<EventSystem*> eventSystems_;
  std::map<int, Pointer> pointers_;
  std::vector<ButtonShortcuts*> shortcuts_;
  // The press each held shortcut keeps, by component and shortcut index.
  std::map<std::pair<const ButtonShortcuts*, size_t>, Pointer> shortcutPointers_;
  // Shortcuts whose input was held at the last pass (pressOnKeyDown waits for a fresh press).
  std::set<std::pair<const ButtonShortcuts*, size_t>> shortcutsHeldBefore_;
  int nextShortcutPointerId_ = -2;  // -1 is the mouse; fingers count up from 0
  std::vector<DrawItem> hitItems_;
  bool hitItemsValid_ = false;
  bool hitCaching_ = false;  // only while ProcessPointers runs; elsewhere every hit is fresh
};

}  // namespace mb::detail

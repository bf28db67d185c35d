// Pointer events of the UI. A component that wants presses, releases, clicks or drags implements
// the matching handler interface; the event system sends each event to the nearest object, from
// the graphic under the finger up through its ancestors, that has a live component with that
// handler. Rules (the same for every finger, each finger on its own, so several buttons can be
// held at once):
//   - a press goes to the object under the finger; the pressed object becomes the event
//     system's selected object at once (before any click of it);
//   - the release goes to the object that got the press, even if the finger slid off it or the
//     touch was cancelled;
//   - a click follows a release over the pressed object, unless the finger started a drag;
//   - a drag starts once the finger has moved pixelDragThreshold pixels from where it pressed;
//     drags go to the nearest drag handler above the pressed graphic.
// Positions are screen pixels, origin bottom-left.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/object.h"

namespace mb {

class GameObject;

struct PointerEventData {
  int pointerId = 0;             // the finger id (mouse: -1 when the mouse does not act as a touch)
  Vector2 position{0};           // now
  Vector2 delta{0};              // since the previous frame
  Vector2 pressPosition{0};      // where the press began
  Ref<GameObject> pointerPress;  // object that got the press (pointer-down handler)
  Ref<GameObject> pointerDrag;   // object that gets the drag, if any
  Ref<GameObject> pointerEnter;  // graphic under the pointer now (hit object)
  bool dragging = false;
  bool eligibleForClick = false;
  bool canceled = false;  // the release comes from a cancelled touch
  float pressTime = 0;    // unscaled seconds
  bool used = false;      // a handler may mark the event used
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
// Mouse wheel over the object: `delta` holds the wheel steps (y up positive).
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};

}  // namespace mb

namespace mb {
// Sent to the drag handler above a pressed graphic at the press, before any drag starts (a
// scroll view stops gliding when a finger lands on it).
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
}  // namespace mb

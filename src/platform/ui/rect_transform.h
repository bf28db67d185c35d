// RectTransform: the UI layout of an object, in the canvas units of its root Canvas.
//
// The rectangle sits relative to the parent's rectangle: its anchors (anchorMin, anchorMax, as
// fractions of the parent's size) pick a point or a stretch area of the parent, anchoredPosition
// moves the pivot away from the anchors' reference point, and sizeDelta is the size beyond the
// anchors' span (the whole size when both anchors are the same point). The pivot (fractions of
// the own size) is the point the object's Transform stands on, so the Transform's local rotation
// and scale turn and scale the rectangle about its pivot.
//
//   size             = parentSize * (anchorMax - anchorMin) + sizeDelta
//   pivot in parent  = parentRectMin + lerp(anchorMin, anchorMax, pivot) * parentSize
//                      + anchoredPosition                   (the Transform's localPosition)
//
// World space of a UI object is screen pixels, origin bottom-left, y up (as Input counts touch
// positions): the root Canvas places and scales itself so that Transform::position() of any
// element is its pivot on the screen.
//
// Layout is computed on demand: every setter applies at once to this object and its
// descendants, and the Transform's localPosition is kept equal to the layout. Writing the
// Transform's position directly (SetParent keeping the world pose, a highlighter moved onto an
// entry) is taken over as a new anchoredPosition at the next read, as a game engine would.
#pragma once

#include <array>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/ui/rect.h"

namespace mb {

class Canvas;

class RectTransform : public Component {
  MB_COMPONENT(RectTransform)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);

  const Vector2& anchorMin() const { return anchorMin_; }
  const Vector2& anchorMax() const { return anchorMax_; }
  const Vector2& pivot() const { return pivot_; }
  const Vector2& sizeDelta() const { return sizeDelta_; }
  Vector2 anchoredPosition();
  void setAnchorMin(const Vector2& v);
  void setAnchorMax(const Vector2& v);
  void setAnchors(const Vector2& mn, const Vector2& mx);
  // Moves the pivot; the rectangle moves with it (anchoredPosition is kept).
  void setPivot(const Vector2& v);
  void setAnchoredPosition(const Vector2& v);
  void setSizeDelta(const Vector2& v);
  // Size along one axis (0 = x, 1 = y), keeping the anchors: sets sizeDelta so that the
  // rectangle is `size` canvas units long.
  void SetSizeWithCurrentAnchors(int axis, float size);
  // Corners relative to the anchors (offsetMin = lower-left, offsetMax = upper-right).
  Vector2 offsetMin();
  Vector2 offsetMax();
  void setOffsetMin(const Vector2& v);
  void setOffsetMax(const Vector2& v);

  // Size in canvas units and the rectangle in the object's own space (origin at the pivot).
  Vector2 size() const;
  Rect rect() const;
  // The four corners in screen pixels: lower-left, upper-left, upper-right, lower-right.
  std::array<Vector3, 4> GetWorldCorners();
  // Axis-aligned bounds of the corners in screen pixels.
  Rect ScreenRect();
  // True when the screen point (pixels, origin bottom-left) falls inside the rectangle, with the
  // object's rotation and scale applied.
  bool ContainsScreenPoint(const Vector2& screenPoint);
  // Local point (own space, canvas units) under a screen point.
  Vector2 ScreenToLocal(const Vector2& screenPoint);

  // The RectTransform of the parent object, or null at a root.
  RectTransform* parentRect() const;
  // The root canvas this object draws in (first Canvas up the hierarchy with no Canvas above).
  Canvas* rootCanvas() const;

  // Brings the Transform's localPosition in line with the layout (and takes over a direct
  // Transform write first), for this object and every RectTransform below it. The UI system
  // runs it over each canvas before events and drawing; queries settle their own ancestors.
  void ApplyLayout();

  void Awake() override;

 private:
  friend class Canvas;
  Vector2 ParentSize() const;
  Vector2 ParentPivot() const;
  Vector2 AnchorReference() const;  // where anchoredPosition (0, 0) puts the pivot, parent space
  // The same figures from a parent size and pivot already known (the layout walks top-down).
  Vector2 AnchorReferenceIn(const Vector2& parentSize, const Vector2& parentPivot) const;
  Vector2 SizeIn(const Vector2& parentSize) const;
  void AdoptTransformWrite();
  void AdoptTransformWrite(const Vector2& anchorReference);
  void WriteLocalPosition();
  void WriteLocalPosition(const Vector2& anchorReference);
  void LayoutTree();
  void LayoutTree(const Vector2& parentSize, const Vector2& parentPivot);
  // Settles this object and its ancestors (not the rest of the tree) before a query.
  void SyncChain();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{0, 0};
  Vector2 sizeDelta_{100, 100};

  // The localPosition last written by the layout; a different value means someone else moved
  // the Transform.
  Vector3 written_{0};
  const Transform* writtenParent_ = nullptr;
  bool hasWritten_ = false;
};

}  // namespace mb

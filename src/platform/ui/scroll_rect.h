// ScrollRect: a scroll view. Dragging a finger across the viewport moves the content (its
// RectTransform's anchoredPosition) along the enabled axes; on release the content glides on
// and slows down (inertia, decelerationRate = share of the speed kept per second), and its
// edges are kept at the viewport's:
//   Clamped      the content never leaves the viewport's bounds;
//   Elastic      it can be pulled past them and springs back within `elasticity` seconds;
//   Unrestricted no bounds.
// With snapToChildren the content settles, once it has slowed down, so that the content child
// nearest the viewport's centre stands at the centre (level selection pages). Motion runs on
// unscaled time, so menus scroll while the game is paused. The viewport (this object by default)
// needs a raycast-target graphic to catch drags between the items.
#pragma once

#include <array>

#include "platform/scene/component.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect.h"

namespace mb {

class RectTransform;

enum class MovementType { Unrestricted, Elastic, Clamped };

template <>
struct EnumNames<MovementType> {
  static constexpr std::array<const char*, 3> names{"Unrestricted", "Elastic", "Clamped"};
};

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  MB_COMPONENT(ScrollRect)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // empty: this object's rectangle
  bool horizontal = true;
  bool vertical = false;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds to spring back
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1;  // canvas units per wheel step, times 40
  bool snapToChildren = false;
  float snapTime = 0.15f;  // seconds to settle on a child

  Vector2 velocity{0, 0};  // canvas units per second

  bool isDragging() const { return dragging_; }
  void StopMovement() { velocity = Vector2(0); }
  // 0 at the left (bottom) end of the content, 1 at the right (top) end.
  float horizontalNormalizedPosition();
  void setHorizontalNormalizedPosition(float v);
  float verticalNormalizedPosition();
  void setVerticalNormalizedPosition(float v);
  // The content's anchored position, and setting it (clamped when movementType is Clamped).
  Vector2 contentPosition();
  void setContentPosition(const Vector2& p);

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;
  void LateUpdate() override;

 private:
  RectTransform* View();
  void UpdateBounds();
  Vector2 CalculateOffset(const Vector2& delta) const;
  void SetPosition(Vector2 p);
  void SetNormalized(int axis, float v);
  float Normalized(int axis);

  bool dragging_ = false;
  bool snapping_ = false;
  Vector2 pointerStart_{0};
  Vector2 contentStart_{0};
  Vector2 prevPosition_{0};
  Rect viewBounds_, contentBounds_;  // viewport space
};

}  // namespace mb

/*
 * Scrolls a content rectangle inside a viewport by writing its anchoredPosition, driven by drags,
 * wheel steps and LateUpdate. UpdateBounds measures both rectangles in the viewport's space, and
 * CalculateOffset reads those stored bounds to tell how far a move would uncover an edge, so the
 * bounds must be fresh before it is called. During a drag the handlers place the content while
 * LateUpdate samples its velocity; after release LateUpdate spends that velocity on gliding,
 * springing back or settling on a child.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"

namespace mb {

namespace {
constexpr float kSnapStartSpeed = 300;  // canvas units per second: slower than this, snap
constexpr float kWheelStep = 40;        // canvas units per wheel step

// How far the content follows a finger that pulls it past an edge: less and less, never more
// than the viewport's size.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  // Approaches viewSize without reaching it and takes the sign of overStretching. A pull of 100 in
  // a viewport of 500 gives 100 * 0.55 / 500 = 0.11, then (1 - 1 / 1.11) * 500, about 49.5.
  return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
         (overStretching < 0 ? -1.0f : 1.0f);
}
}  // namespace

void ScrollRect::Reflect(Reflector& r) {
  r.Field("content", &ScrollRect::content);
  r.Field("viewport", &ScrollRect::viewport);
  r.Field("horizontal", &ScrollRect::horizontal);
  r.Field("vertical", &ScrollRect::vertical);
  r.Field("movementType", &ScrollRect::movementType);
  r.Field("elasticity", &ScrollRect::elasticity);
  r.Field("inertia", &ScrollRect::inertia);
  r.Field("decelerationRate", &ScrollRect::decelerationRate);
  r.Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
  r.Field("snapToChildren", &ScrollRect::snapToChildren);
  r.Field("snapTime", &ScrollRect::snapTime);
  r.Method("StopMovement", &ScrollRect::StopMovement);
}

RectTransform* ScrollRect::View() {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

// Takes the box around the content's world corners in viewport space, so scaled or turned content
// is measured too. Without a viewport or content the former bounds stay.
void ScrollRect::UpdateBounds() {
  RectTransform* view = View();
  RectTransform* c = content.get();
  if (!view || !c) return;
  viewBounds_ = view->rect();
  auto corners = c->GetWorldCorners();
  Vector2 mn(1e30f), mx(-1e30f);
  for (const Vector3& w : corners) {
    Vector3 p = view->transform().InverseTransformPoint(w);
    mn = glm::min(mn, Vector2(p));
    mx = glm::max(mx, Vector2(p));
  }
  // Content smaller than the viewport counts as viewport-sized, placed by its pivot.
  Vector2 size = mx - mn, centre = (mn + mx) * 0.5f;
  const Vector2 excess = viewBounds_.size() - size;
  for (int a = 0; a < 2; ++a) {
    if (excess[a] > 0) {
      // Pads the side away from the pivot. Content 300 wide in a viewport of 500 has an excess of
      // 200: pivot 0 moves the centre by +100, which keeps the left edge in place, and pivot 1
      // keeps the right edge.
      centre[a] -= excess[a] * (c->pivot()[a] - 0.5f);
      size[a] = viewBounds_.size()[a];
    }
  }
  contentBounds_ = {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
}

// Returns what must be added after a move by delta to cover the viewport again, 0 on locked axes.
// With a viewport of 0..500 and content of 0..1200, a delta of 40 gives -40, and a delta of -750
// puts the right end at 450 and gives 50.
Vector2 ScrollRect::CalculateOffset(const Vector2& delta) const {
  Vector2 offset(0);
  if (movementType == MovementType::Unrestricted) return offset;
  const bool axes[2] = {horizontal, vertical};
  for (int a = 0; a < 2; ++a) {
    if (!axes[a]) continue;
    float mn = contentBounds_.min()[a] + delta[a];
    float mx = contentBounds_.max()[a] + delta[a];
    float maxOffset = viewBounds_.max()[a] - mx;
    float minOffset = viewBounds_.min()[a] - mn;
    if (minOffset < -0.001f) {
      offset[a] = minOffset;
    } else if (maxOffset > 0.001f) {
      offset[a] = maxOffset;
    }
  }
  return offset;
}

void ScrollRect::SetPosition(Vector2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 cur = c->anchoredPosition();
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (p != cur) {
    c->setAnchoredPosition(p);
    UpdateBounds();
  }
}

Vector2 ScrollRect::contentPosition() {
  RectTransform* c = content.get();
  return c ? c->anchoredPosition() : Vector2(0);
}

void ScrollRect::setContentPosition(const Vector2& p) {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 target = p;
  if (movementType == MovementType::Clamped) {
    UpdateBounds();
    target += CalculateOffset(p - c->anchoredPosition());
  }
  c->setAnchoredPosition(target);
  UpdateBounds();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  (void)e;
  velocity = Vector2(0);
  snapping_ = false;
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  RectTransform* view = View();
  if (!view || !content.get()) return;
  UpdateBounds();
  // From where the finger pressed: the content follows it exactly, the drag threshold's
  // distance included.
  pointerStart_ = view->ScreenToLocal(e.pressPosition);
  // Both starting points are kept so that OnDrag can use the whole distance since the press
  // instead of adding up small steps.
  contentStart_ = content->anchoredPosition();
  dragging_ = true;
  snapping_ = false;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  RectTransform* view = View();
  RectTransform* c = content.get();
  if (!dragging_ || !view || !c) return;
  UpdateBounds();
  Vector2 pointerDelta = view->ScreenToLocal(e.position) - pointerStart_;
  Vector2 position = contentStart_ + pointerDelta;
  Vector2 offset = CalculateOffset(position - c->anchoredPosition());
  // Puts the content exactly at the edge; the Elastic case then gives part of the pull back. A
  // pull 100 too far has offset -100, and subtracting RubberDelta's -49.5 (viewport 500) leaves
  // the content 49.5 past the edge.
  position += offset;
  if (movementType == MovementType::Elastic) {
    // Past an edge the content lags behind the finger.
    for (int a = 0; a < 2; ++a) {
      if (offset[a] != 0) position[a] -= RubberDelta(offset[a], viewBounds_.size()[a]);
    }
  }
  SetPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  (void)e;
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  UpdateBounds();
  Vector2 d = e.delta * kWheelStep * scrollSensitivity;
  if (!vertical) {
    d = {d.x + d.y, 0};  // the wheel turns a horizontal list
  } else {
    d.y = -d.y;  // wheel up shows what is above
  }
  Vector2 position = contentPosition() + d;
  // Elastic stops at the edge here just as Clamped does; only a drag stretches it.
  if (movementType != MovementType::Unrestricted)
    position += CalculateOffset(position - contentPosition());
  SetPosition(position);
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c || !View()) return;
  const float dt = Time::unscaledDeltaTime();
  UpdateBounds();
  const Vector2 offset = CalculateOffset(Vector2(0));
  const bool axes[2] = {horizontal, vertical};

  if (!dragging_ && dt > 0 && (offset != Vector2(0) || velocity != Vector2(0) || snapping_)) {
    Vector2 position = c->anchoredPosition();
    for (int a = 0; a < 2; ++a) {
      if (!axes[a]) {
        velocity[a] = 0;
        continue;
      }
      // Springing back takes precedence over snapping and inertia. SmoothDamp starts from the
      // present velocity, so a glide that crosses an edge turns round without a jerk.
      if (movementType == MovementType::Elastic && offset[a] != 0) {
        float speed = velocity[a];
        position[a] = math::SmoothDamp(position[a], position[a] + offset[a], speed, elasticity, dt);
        if (std::fabs(speed) < 1) speed = 0;
        velocity[a] = speed;
      } else if (inertia && !snapping_) {
        // The power makes the slowdown independent of the frame rate: at 0.135 a speed of 1000
        // falls to about 967 after 1/60 s and to 135 after a second.
        velocity[a] *= std::pow(decelerationRate, dt);
        if (std::fabs(velocity[a]) < 1) velocity[a] = 0;
        position[a] += velocity[a] * dt;
      } else if (!snapping_) {
        // While snapping the velocity is kept, because the settling step below carries it on as
        // SmoothDamp's state.
        velocity[a] = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      Vector2 o = CalculateOffset(position - c->anchoredPosition());
      position += o;
      for (int a = 0; a < 2; ++a) {
        if (o[a] != 0) velocity[a] = 0;  // stopped by the edge
      }
    }
    SetPosition(position);
  }

  if (snapToChildren && !dragging_ && dt > 0) {
    const Vector2 off = CalculateOffset(Vector2(0));
    bool slow = (!horizontal || std::fabs(velocity.x) < kSnapStartSpeed) &&
                (!vertical || std::fabs(velocity.y) < kSnapStartSpeed);
    // Settling waits until no edge is uncovered, so springing back finishes first. Once begun it
    // goes on even if SmoothDamp raises the speed above the starting limit.
    if ((slow || snapping_) && off == Vector2(0)) {
      // The child nearest the viewport's centre, and how far it stands from it.
      RectTransform* view = View();
      const Vector2 centre = viewBounds_.center();
      Vector2 best(0);
      float bestDist = 1e30f;
      for (Transform* child : c->transform().children()) {
        auto* crt = child->gameObject().GetComponent<RectTransform>();
        if (!crt || !child->gameObject().activeSelf()) continue;
        Vector3 w = child->TransformPoint(Vector3(crt->rect().center(), 0));
        Vector2 p(view->transform().InverseTransformPoint(w));
        Vector2 d = centre - p;
        if (!horizontal) d.x = 0;
        if (!vertical) d.y = 0;
        if (glm::length(d) < bestDist) {
          bestDist = glm::length(d);
          best = d;
        }
      }
      // Close enough to rest: the last fraction is jumped only if settling was under way, and the
      // remaining speed is dropped.
      if (bestDist < 0.5f) {
        if (snapping_) SetPosition(c->anchoredPosition() + best);
        snapping_ = false;
        velocity = Vector2(0);
      } else if (bestDist < 1e29f) {
        snapping_ = true;
        Vector2 position = c->anchoredPosition();
        Vector2 target = position + best;
        // An end child that cannot reach the centre without uncovering an edge is brought only as
        // near as the bounds allow.
        target += CalculateOffset(target - position);
        for (int a = 0; a < 2; ++a) {
          if (axes[a])
            position[a] = math::SmoothDamp(position[a], target[a], velocity[a], snapTime, dt);
        }
        SetPosition(position);
      }
    }
  }

  if (dragging_ && inertia && dt > 0) {
    Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
    // Blends in a share of dt * 10 of the newest speed: at dt = 0.02, content going from rest to
    // 500 units per second gives 100 after one frame. Holding the finger still before release lets
    // the velocity fade.
    velocity = velocity + (newVelocity - velocity) * std::min(1.0f, dt * 10);
  }
  // Stored outside drags as well, so that a drag's first sample does not span the time since the
  // last drag.
  prevPosition_ = c->anchoredPosition();
}

float ScrollRect::Normalized(int axis) {
  UpdateBounds();
  float range = contentBounds_.size()[axis] - viewBounds_.size()[axis];
  if (range <= 0) return contentBounds_.min()[axis] > viewBounds_.min()[axis] ? 1.0f : 0.0f;
  // With a viewport of 0..500 and content of -175..1025 the range is 700 and the result 175 / 700
  // = 0.25.
  return (viewBounds_.min()[axis] - contentBounds_.min()[axis]) / range;
}

void ScrollRect::SetNormalized(int axis, float v) {
  UpdateBounds();
  float range = contentBounds_.size()[axis] - viewBounds_.size()[axis];
  float want = viewBounds_.min()[axis] - v * range;  // content min for that position
  Vector2 p = contentPosition();
  p[axis] += want - contentBounds_.min()[axis];
  RectTransform* c = content.get();
  if (c) c->setAnchoredPosition(p);
  UpdateBounds();
}

float ScrollRect::horizontalNormalizedPosition() { return Normalized(0); }
void ScrollRect::setHorizontalNormalizedPosition(float v) { SetNormalized(0, v); }
float ScrollRect::verticalNormalizedPosition() { return Normalized(1); }
void ScrollRect::setVerticalNormalizedPosition(float v) { SetNormalized(1, v); }

}  // namespace mb

/*
 * Turns anchors, pivot, anchoredPosition and sizeDelta into rectangles, and keeps the Transform's
 * localPosition in step with them in both directions. A setter first adopts a move made directly
 * on the Transform, then changes its field, then lays out this object and the RectTransforms below
 * it. Screen-space queries go the other way: SyncChain settles the ancestors from the root down
 * before world poses are read. Both paths share written_, writtenParent_ and hasWritten_, which
 * tell a foreign move from the layout's own last write.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"

namespace mb {

namespace {
// Positions closer than this (canvas units) count as the value the layout wrote: float noise
// from world-pose round trips must not be taken for a move.
constexpr float kAdoptEpsilon = 1e-3f;
}  // namespace

void RectTransform::Reflect(Reflector& r) {
  r.Field("anchorMin", &RectTransform::anchorMin_);
  r.Field("anchorMax", &RectTransform::anchorMax_);
  r.Field("pivot", &RectTransform::pivot_);
  r.Field("anchoredPosition", &RectTransform::anchoredPosition_);
  r.Field("sizeDelta", &RectTransform::sizeDelta_);
}

// Clearing hasWritten_ first makes the layout write the stored anchoredPosition, instead of
// adopting whatever localPosition the Transform happens to hold.
void RectTransform::Awake() {
  hasWritten_ = false;
  ApplyLayout();
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

// The walk goes on past the first canvas and overwrites found each time, so with nested canvases
// the topmost one is returned.
Canvas* RectTransform::rootCanvas() const {
  Canvas* found = nullptr;
  for (Transform* t = &transform(); t; t = t->parent()) {
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) found = c;
  }
  return found;
}

// Recurses through the parents up to a root canvas, whose size comes from the canvas itself. With
// no parent RectTransform the parent size is zero, which leaves sizeDelta alone.
Vector2 RectTransform::size() const {
  if (Canvas* c = gameObject().GetComponent<Canvas>(); c && c->isRootCanvas()) {
    return c->canvasSize();
  }
  return SizeIn(ParentSize());
}

// With a parent 800 wide, anchors 0 and 1 and a sizeDelta of -20, the width is 780.
Vector2 RectTransform::SizeIn(const Vector2& parentSize) const {
  return parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
}

Rect RectTransform::rect() const {
  Vector2 s = size();
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vector2 RectTransform::ParentSize() const {
  RectTransform* p = parentRect();
  return p ? p->size() : Vector2(0);
}

Vector2 RectTransform::ParentPivot() const {
  RectTransform* p = parentRect();
  return p ? p->pivot_ : Vector2(0.5f);
}

Vector2 RectTransform::AnchorReference() const {
  return AnchorReferenceIn(ParentSize(), ParentPivot());
}

// One axis as an example: parent size 200 and pivot 0.5 put the parent's low edge at -100. Anchors
// 0 and 0.5 then lie at -100 and 0, and an own pivot of 0.5 gives -50.
Vector2 RectTransform::AnchorReferenceIn(const Vector2& ps, const Vector2& parentPivot) const {
  Vector2 parentMin = -parentPivot * ps;
  Vector2 anchorMinPt = parentMin + anchorMin_ * ps;
  Vector2 anchorMaxPt = parentMin + anchorMax_ * ps;
  return anchorMinPt + (anchorMaxPt - anchorMinPt) * pivot_;
}

// Must run before an anchor or the pivot changes, because the reference point subtracted here has
// to be the one the current position was laid out with. Until the first write there is nothing to
// compare against, so it does nothing.
void RectTransform::AdoptTransformWrite() {
  if (!hasWritten_) return;
  const Vector3& lp = transform().localPosition();
  // A new parent means the position is now counted in another frame, even if the numbers
  // happen to match.
  if (transform().parent() != writtenParent_ || std::fabs(lp.x - written_.x) > kAdoptEpsilon ||
      std::fabs(lp.y - written_.y) > kAdoptEpsilon) {
    anchoredPosition_ = Vector2(lp.x, lp.y) - AnchorReference();
  }
  written_ = lp;
  writtenParent_ = transform().parent();
}

void RectTransform::AdoptTransformWrite(const Vector2& anchorReference) {
  if (!hasWritten_) return;
  const Vector3& lp = transform().localPosition();
  if (transform().parent() != writtenParent_ || std::fabs(lp.x - written_.x) > kAdoptEpsilon ||
      std::fabs(lp.y - written_.y) > kAdoptEpsilon) {
    anchoredPosition_ = Vector2(lp.x, lp.y) - anchorReference;
  }
  written_ = lp;
  writtenParent_ = transform().parent();
}

// A root canvas is skipped because its position is not derived from anchors.
void RectTransform::WriteLocalPosition() {
  if (Canvas* c = gameObject().GetComponent<Canvas>(); c && c->isRootCanvas()) return;
  WriteLocalPosition(AnchorReference());
}

void RectTransform::WriteLocalPosition(const Vector2& anchorReference) {
  Vector2 p = anchorReference + anchoredPosition_;
  Vector3 lp = transform().localPosition();
  // The Transform is touched only when x or y really differs; z is carried over unchanged, as the
  // layout is flat.
  if (lp.x != p.x || lp.y != p.y) {
    lp.x = p.x;
    lp.y = p.y;
    transform().setLocalPosition(lp);
  }
  // Recorded even when nothing was written, so that the next adoption compares against this
  // position and this parent.
  written_ = transform().localPosition();
  writtenParent_ = transform().parent();
  hasWritten_ = true;
}

void RectTransform::LayoutTree() {
  RectTransform* p = parentRect();
  LayoutTree(p ? p->size() : Vector2(0), p ? p->pivot_ : Vector2(0.5f));
}

// Top-down, each size worked out once and handed to the children: asking every node for its
// size walked the whole chain up to the canvas again at each level. Nothing here changes a size
// or a pivot, so the figures are the ones size() and AnchorReference() would give.
void RectTransform::LayoutTree(const Vector2& parentSize, const Vector2& parentPivot) {
  Canvas* canvas = gameObject().GetComponent<Canvas>();
  const bool rootCanvas = canvas && canvas->isRootCanvas();
  if (rootCanvas) {
    AdoptTransformWrite();  // a canvas once nested may still hold a written position
  } else {
    const Vector2 reference = AnchorReferenceIn(parentSize, parentPivot);
    AdoptTransformWrite(reference);
    WriteLocalPosition(reference);
  }
  const auto& children = transform().children();
  if (children.empty()) return;
  // A root canvas takes its size from the Canvas, not from its own anchors and sizeDelta.
  const Vector2 ownSize = rootCanvas ? canvas->canvasSize() : SizeIn(parentSize);
  for (Transform* child : children) {
    // A child without a RectTransform ends the descent on its branch. Any RectTransform further
    // down that branch sees no parentRect and counts as having a parent of size zero.
    if (auto* rt = child->gameObject().GetComponent<RectTransform>()) {
      rt->LayoutTree(ownSize, pivot_);
    }
  }
}

// The canvas is refreshed before the walk, since its size feeds every rectangle below it.
void RectTransform::ApplyLayout() {
  if (Canvas* c = gameObject().GetComponent<Canvas>(); c && c->isRootCanvas()) c->Refresh();
  LayoutTree();
}

Vector2 RectTransform::anchoredPosition() {
  AdoptTransformWrite();
  return anchoredPosition_;
}

void RectTransform::setAnchorMin(const Vector2& v) {
  AdoptTransformWrite();
  anchorMin_ = v;
  LayoutTree();
}

void RectTransform::setAnchorMax(const Vector2& v) {
  AdoptTransformWrite();
  anchorMax_ = v;
  LayoutTree();
}

void RectTransform::setAnchors(const Vector2& mn, const Vector2& mx) {
  AdoptTransformWrite();
  anchorMin_ = mn;
  anchorMax_ = mx;
  LayoutTree();
}

void RectTransform::setPivot(const Vector2& v) {
  AdoptTransformWrite();
  pivot_ = v;
  LayoutTree();
}

void RectTransform::setAnchoredPosition(const Vector2& v) {
  AdoptTransformWrite();
  anchoredPosition_ = v;
  LayoutTree();
}

void RectTransform::setSizeDelta(const Vector2& v) {
  AdoptTransformWrite();
  sizeDelta_ = v;
  LayoutTree();
}

// With a parent 400 long, anchors 0 and 0.5 and s = 300, the anchors span 200 and sizeDelta
// becomes 100. Any axis other than 0 is taken as y.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float s) {
  Vector2 sd = sizeDelta_;
  Vector2 ps = ParentSize();
  int a = axis == 0 ? 0 : 1;
  sd[a] = s - ps[a] * (anchorMax_[a] - anchorMin_[a]);
  setSizeDelta(sd);
}

// With anchoredPosition 10, sizeDelta 100 and pivot 0.5 on an axis, offsetMin is -40 and offsetMax
// is 60.
Vector2 RectTransform::offsetMin() {
  Vector2 ap = anchoredPosition();
  return ap - sizeDelta_ * pivot_;
}

Vector2 RectTransform::offsetMax() {
  Vector2 ap = anchoredPosition();
  return ap + sizeDelta_ * (Vector2(1) - pivot_);
}

// The opposite corner is read first and held fixed; that read also adopts a pending move. From
// corners -40 and 60, setting the lower one to -20 gives sizeDelta 80 and, at pivot 0.5,
// anchoredPosition 20. sizeDelta_ is assigned directly so that the layout runs once, with both
// values in place.
void RectTransform::setOffsetMin(const Vector2& v) {
  Vector2 offMax = offsetMax();
  Vector2 sd = offMax - v;
  Vector2 ap = v + sd * pivot_;
  sizeDelta_ = sd;
  setAnchoredPosition(ap);
}

void RectTransform::setOffsetMax(const Vector2& v) {
  Vector2 offMin = offsetMin();
  Vector2 sd = v - offMin;
  Vector2 ap = offMin + sd * pivot_;
  sizeDelta_ = sd;
  setAnchoredPosition(ap);
}

void RectTransform::SyncChain() {
  // Root first: a parent's position must be settled before a child's world pose means anything.
  RectTransform* chain[64];
  int n = 0;
  for (RectTransform* r = this; r && n < 64; r = r->parentRect()) chain[n++] = r;
  // The loop stores at least this object, so chain[n - 1] exists and is the highest RectTransform
  // reached.
  if (Canvas* c = chain[n - 1]->gameObject().GetComponent<Canvas>()) c->Refresh();
  for (int i = n - 1; i >= 0; --i) {
    chain[i]->AdoptTransformWrite();
    chain[i]->WriteLocalPosition();
  }
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() {
  SyncChain();
  Rect r = rect();
  const Transform& t = transform();
  return {t.TransformPoint({r.xMin(), r.yMin(), 0}), t.TransformPoint({r.xMin(), r.yMax(), 0}),
          t.TransformPoint({r.xMax(), r.yMax(), 0}), t.TransformPoint({r.xMax(), r.yMin(), 0})};
}

// A rotated rectangle can have its extremes at any corner, so all four go into the bounds.
Rect RectTransform::ScreenRect() {
  auto c = GetWorldCorners();
  Vector2 mn(c[0]), mx(c[0]);
  for (const Vector3& p : c) {
    mn = glm::min(mn, Vector2(p));
    mx = glm::max(mx, Vector2(p));
  }
  return Rect::MinMax(mn, mx);
}

Vector2 RectTransform::ScreenToLocal(const Vector2& screenPoint) {
  SyncChain();
  Vector3 p = transform().InverseTransformPoint({screenPoint.x, screenPoint.y, 0});
  return {p.x, p.y};
}

bool RectTransform::ContainsScreenPoint(const Vector2& screenPoint) {
  return rect().Contains(ScreenToLocal(screenPoint));
}

}  // namespace mb

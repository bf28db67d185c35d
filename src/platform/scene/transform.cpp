/*
 * Computes world poses from local ones and keeps the parent and child links consistent. Only the
 * local position, rotation and scale are stored as truth; world setters convert their input to
 * parent space and go through the local setters. Those mark the subtree dirty, and the next matrix
 * read rebuilds what it needs from the top down. Reparenting also passes the new active state to
 * the World, which may run component callbacks before SetParent returns.
 */
#include "platform/scene/transform.h"

#include <algorithm>

#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace mb {

void Transform::MarkDirty() {
  if (worldDirty_) {
    // Already dirty: descendants are too, but count the change for watchers that read the
    // matrix in between (they cleaned it; if they had, we would not be dirty).
    return;
  }
  // A dirty transform has only dirty descendants, because reading a child's matrix also cleans its
  // ancestors. That is why the walk may stop at the first dirty node, and why a parent moved twice
  // without a read raises a child's count once, not twice.
  worldDirty_ = true;
  ++changeCount_;
  for (Transform* c : children_) c->MarkDirty();
}

const Matrix4& Transform::localToWorldMatrix() const {
  if (worldDirty_) {
    Matrix4 local = math::TRS(localPosition_, localRotation_, localScale_);
    // The recursive call cleans every dirty ancestor first. Parent times local means the local
    // transform applies to a point first.
    world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
    worldDirty_ = false;
  }
  return world_;
}

Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const { return Vector3(localToWorldMatrix()[3]); }

Quaternion Transform::rotation() const {
  Quaternion q = localRotation_;
  // Multiplies the local rotations up the chain instead of reading the matrix, where scale is
  // mixed into the axes. The parent goes on the left because it applies last.
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

Vector3 Transform::lossyScale() const {
  // A plain product per axis that ignores rotations: scales 2 and 3 on x give 6. With a rotated
  // child under an unevenly scaled parent no single vector describes the result exactly.
  Vector3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::setPosition(const Vector3& p) {
  // With an unrotated parent at x = 10 and scale 2, a world x of 14 is stored as local x = (14 -
  // 10) / 2 = 2.
  setLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::setRotation(const Quaternion& q) {
  setLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  setPosition(p);
  setRotation(q);
}

Vector3 Transform::eulerAngles() const { return math::ToEuler(rotation()); }
void Transform::setEulerAngles(const Vector3& e) { setRotation(math::Euler(e)); }
Vector3 Transform::localEulerAngles() const { return math::ToEuler(localRotation_); }
void Transform::setLocalEulerAngles(const Vector3& e) { setLocalRotation(math::Euler(e)); }

void Transform::setLocalPosition(const Vector3& p) {
  localPosition_ = p;
  worldDirty_ = false;  // force the notification even if a reader has not cleaned us yet
  MarkDirty();
}

void Transform::setLocalRotation(const Quaternion& q) {
  // Normalized on every write, so repeated small rotations do not drift away from unit length and
  // start to scale the object.
  localRotation_ = glm::normalize(q);
  worldDirty_ = false;
  MarkDirty();
}

void Transform::setLocalScale(const Vector3& s) {
  localScale_ = s;
  worldDirty_ = false;
  MarkDirty();
}

Vector3 Transform::forward() const { return rotation() * math::kForward; }
Vector3 Transform::right() const { return rotation() * math::kRight; }
Vector3 Transform::up() const { return rotation() * math::kUp; }

Vector3 Transform::TransformPoint(const Vector3& p) const {
  return Vector3(localToWorldMatrix() * Vector4(p, 1));
}
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  return Vector3(worldToLocalMatrix() * Vector4(p, 1));
}
Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
  return glm::inverse(rotation()) * d;
}
Vector3 Transform::TransformVector(const Vector3& v) const {
  // A w of 0 drops the translation column; the point versions use 1 to keep it.
  return Vector3(localToWorldMatrix() * Vector4(v, 0));
}
Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  return Vector3(worldToLocalMatrix() * Vector4(v, 0));
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
  if (relativeTo == Space::Self) {
    // TransformDirection leaves scale out, so a delta of length 1 moves one world unit even under
    // a scaled parent.
    setPosition(position() + TransformDirection(delta));
  } else {
    setPosition(position() + delta);
  }
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
  Quaternion r = math::Euler(eulerDegrees);
  if (relativeTo == Space::Self) {
    // Multiplying on the right turns about the object's own axes; the world case multiplies on the
    // left to turn about world axes.
    setLocalRotation(localRotation_ * r);
  } else {
    setRotation(r * rotation());
  }
}

void Transform::Rotate(const Vector3& axis, float degrees, Space relativeTo) {
  Quaternion r = math::AngleAxis(degrees, axis);
  if (relativeTo == Space::Self) {
    setLocalRotation(localRotation_ * r);
  } else {
    setRotation(r * rotation());
  }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  Quaternion r = math::AngleAxis(degrees, axis);
  // Turns the offset from the pivot, then the object itself by the same angle. Around the origin,
  // 180 degrees about y takes (1, 0, 0) to (-1, 0, 0).
  setPosition(point + r * (position() - point));
  setRotation(r * rotation());
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
  Vector3 dir = worldTarget - position();
  // Compares the squared length, so a target closer than about 1e-6 units gives no direction and
  // the rotation stays.
  if (glm::dot(dir, dir) < 1e-12f) return;
  setRotation(math::LookRotation(dir, worldUp));
}

void Transform::LookAt(const Transform& target, const Vector3& worldUp) {
  LookAt(target.position(), worldUp);
}

void Transform::RemoveFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  // IsChildOf is true for the transform itself, so this also refuses making it its own parent.
  if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
  // The world pose must be read before the unlink below, since afterwards the old parent no longer
  // contributes to it.
  Vector3 p = position();
  Quaternion r = rotation();
  Vector3 s = lossyScale();
  RemoveFromParent();
  parent_ = newParent;
  if (newParent) newParent->children_.push_back(this);
  if (keepWorld) {
    Vector3 ps = newParent ? newParent->lossyScale() : Vector3(1);
    // World scale 6 under a parent of scale 2 becomes local 3. An axis where the parent's scale is
    // 0 cannot be divided and takes the world value as it is.
    localScale_ = Vector3(ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y,
                          ps.z != 0 ? s.z / ps.z : s.z);
    localRotation_ = newParent ? glm::normalize(glm::inverse(newParent->rotation()) * r) : r;
    worldDirty_ = false;
    MarkDirty();
    localPosition_ = newParent ? newParent->InverseTransformPoint(p) : p;
  }
  worldDirty_ = false;
  MarkDirty();
  GameObject& go = gameObject();
  // Scene objects go through the World, which updates the subtree and runs enable and disable
  // callbacks; assets only get flags.
  if (!go.isAsset()) {
    bool parentActive = newParent ? newParent->gameObject().activeInHierarchy() : true;
    detail::World::Get().RefreshActive(go, parentActive);
  } else {
    bool parentActive = newParent ? newParent->gameObject().activeInHierarchy() : true;
    GameObject::Internal::SetActiveFlags(go, go.activeSelf(), parentActive && go.activeSelf());
  }
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= int(children_.size())) return nullptr;
  return children_[size_t(index)];
}

// Takes the first child with a matching name at each level and does not go back: with two children
// "a", "a/b" fails if only the second has a "b". An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : t->children_) {
      if (c->gameObject().name() == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    t = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return int(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // The index counts positions after the removal: moving A to 1 in A, B, C leaves B, C and gives
  // B, A, C. The clamp lets SetAsLastSibling pass a huge number.
  index = std::clamp(index, 0, int(s.size()));
  s.insert(s.begin() + index, this);
}

void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::DetachChildren() {
  while (!children_.empty()) children_.back()->SetParent(nullptr, true);
}

}  // namespace mb

// Transform: position, rotation and scale of a GameObject relative to its parent; children in
// order (the sibling order is also the UI draw order). World values are cached and recomputed
// when the transform or an ancestor changes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/object.h"

namespace mb {

class GameObject;
namespace detail {
class World;
}

enum class Space { World, Self };

class Transform final : public Object {
 public:
  explicit Transform(GameObject* owner) : gameObject_(owner) {}
  ~Transform() override = default;

  GameObject& gameObject() const { return *gameObject_; }

  // World space.
  Vector3 position() const;
  void setPosition(const Vector3& p);
  Quaternion rotation() const;
  void setRotation(const Quaternion& q);
  // Euler angles in degrees: x reported 0 ... 90 or 270 ... 360, y and z in 0 ... 360.
  Vector3 eulerAngles() const;
  void setEulerAngles(const Vector3& e);
  Vector3 lossyScale() const;
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

  // Parent space.
  const Vector3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vector3& p);
  const Quaternion& localRotation() const { return localRotation_; }
  void setLocalRotation(const Quaternion& q);
  Vector3 localEulerAngles() const;
  void setLocalEulerAngles(const Vector3& e);
  const Vector3& localScale() const { return localScale_; }
  void setLocalScale(const Vector3& s);

  Vector3 forward() const;
  Vector3 right() const;
  Vector3 up() const;

  const Matrix4& localToWorldMatrix() const;
  Matrix4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const;  // rotation only
  Vector3 InverseTransformDirection(const Vector3& d) const;
  Vector3 TransformVector(const Vector3& v) const;  // rotation and scale
  Vector3 InverseTransformVector(const Vector3& v) const;

  void Translate(const Vector3& delta, Space relativeTo = Space::Self);
  void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float degrees, Space relativeTo = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
  void LookAt(const Vector3& worldTarget, const Vector3& worldUp = math::kUp);
  void LookAt(const Transform& target, const Vector3& worldUp = math::kUp);

  // Hierarchy.
  Transform* parent() const { return parent_; }
  // keepWorld: the world pose stays and the local values change (the default).
  void SetParent(Transform* newParent, bool keepWorld = true);
  Transform& root();
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // Child by name, or by path "a/b/c" below this transform. Inactive children are found too.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;  // true for itself
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling();
  void SetAsLastSibling();
  void DetachChildren();

  // Increases when the world pose of this transform may have changed (its own values or an
  // ancestor's) since the world pose was last read. Lets physics and renderers notice moves
  // cheaply: read the pose (position(), rotation() or localToWorldMatrix()) when recording the
  // count, and any later change shows as a different count.
  uint32_t changeCount() const { return changeCount_; }

 private:
  friend class detail::World;
  void MarkDirty();
  void RemoveFromParent();

  GameObject* gameObject_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1};
  mutable Matrix4 world_{1};
  mutable bool worldDirty_ = true;
  uint32_t changeCount_ = 0;
};

}  // namespace mb

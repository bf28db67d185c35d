// Internal to platform/tween: the track bodies both front ends build timelines from.
//
// Relative tracks write increments (the change since their last write) rather than absolute
// values, so that they add up with whatever else moves the object: a hammer head under a
// moving arm, a coin that spins while it bobs. Absolute tracks capture their start value
// when the timeline first reaches them.
#pragma once

#include <functional>

#include "platform/core/math.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween_engine.h"

namespace mb::tween::detail {

// Position in world space, parent space, or (relative only) along the object's own axes.
enum class MoveSpace { World, Local, Self };

class PositionTrack final : public TrackBody {
 public:
  PositionTrack(Transform& t, const Vector3& end, MoveSpace space)
      : target_(&t), end_(end), space_(space) {}
  bool Alive() const override { return bool(target_); }
  void Begin() override {
    applied_ = Vector3(0);
    start_ = space_ == MoveSpace::World ? target_->position() : target_->localPosition();
  }
  void Apply(float e) override {
    Transform& t = *target_.get();
    if (relative || space_ == MoveSpace::Self) {
      Vector3 now = end_ * e;
      Vector3 step = now - applied_;
      applied_ = now;
      switch (space_) {
        case MoveSpace::World:
          t.setPosition(t.position() + step);
          break;
        case MoveSpace::Local:
          t.setLocalPosition(t.localPosition() + step);
          break;
        case MoveSpace::Self:
          t.Translate(step, Space::Self);
          break;
      }
    } else if (space_ == MoveSpace::World) {
      t.setPosition(start_ + (end_ - start_) * e);
    } else {
      t.setLocalPosition(start_ + (end_ - start_) * e);
    }
  }

 private:
  Ref<Transform> target_;
  Vector3 end_;
  MoveSpace space_;
  Vector3 start_{0};
  Vector3 applied_{0};
};

// Rotation by Euler angles (degrees). Relative: adds the angles in the object's own frame
// (`self`) or in world space. Absolute: turns the local rotation to the given angles.
class RotationTrack final : public TrackBody {
 public:
  RotationTrack(Transform& t, const Vector3& eulerDegrees, bool self)
      : target_(&t), end_(eulerDegrees), self_(self) {}
  bool Alive() const override { return bool(target_); }
  void Begin() override {
    applied_ = Vector3(0);
    start_ = target_->localRotation();
  }
  void Apply(float e) override {
    Transform& t = *target_.get();
    if (relative) {
      // Undo the previous write and apply the new total, rather than adding Euler steps:
      // multi-axis Euler steps do not add up to the Euler angles of their sum, and a
      // ping-pong would drift.
      Vector3 now = end_ * e;
      Quaternion undo = glm::inverse(math::Euler(applied_));
      Quaternion total = math::Euler(now);
      applied_ = now;
      if (self_) {
        t.setLocalRotation(t.localRotation() * undo * total);
      } else {
        t.setRotation(total * undo * t.rotation());
      }
    } else {
      t.setLocalRotation(math::Slerp(start_, math::Euler(end_), e));
    }
  }

 private:
  Ref<Transform> target_;
  Vector3 end_;
  bool self_;
  Quaternion start_{1, 0, 0, 0};
  Vector3 applied_{0};
};

// Local scale from `from` (or the scale at the start) to `end`.
class ScaleTrack final : public TrackBody {
 public:
  ScaleTrack(Transform& t, const Vector3& end) : target_(&t), end_(end) {}
  ScaleTrack(Transform& t, const Vector3& from, const Vector3& end)
      : target_(&t), end_(end), from_(from), hasFrom_(true) {}
  bool Alive() const override { return bool(target_); }
  void Begin() override {
    applied_ = Vector3(0);
    start_ = hasFrom_ ? from_ : target_->localScale();
    if (hasFrom_) target_->setLocalScale(from_);
  }
  void Apply(float e) override {
    Transform& t = *target_.get();
    if (relative) {
      Vector3 now = end_ * e;
      t.setLocalScale(t.localScale() + (now - applied_));
      applied_ = now;
    } else {
      t.setLocalScale(start_ + (end_ - start_) * e);
    }
  }

 private:
  Ref<Transform> target_;
  Vector3 end_;
  Vector3 from_{1};
  bool hasFrom_ = false;
  Vector3 start_{1};
  Vector3 applied_{0};
};

// Any value reached through a getter and a setter (a material colour, a UI alpha), kept alive
// by its owner object. V: float, Vector3 or Vector4.
template <class V>
class ValueTrack final : public TrackBody {
 public:
  ValueTrack(const Object& owner, std::function<V()> get, std::function<void(V)> set, V end)
      : get_(std::move(get)), set_(std::move(set)), end_(end) {
    owner_.Reset(const_cast<Object*>(&owner));
  }
  bool Alive() const override { return owner_.object() != nullptr; }
  void Begin() override {
    applied_ = V(0);
    start_ = get_();
  }
  void Apply(float e) override {
    if (relative) {
      V now = end_ * e;
      set_(get_() + (now - applied_));
      applied_ = now;
    } else {
      set_(start_ + (end_ - start_) * e);
    }
  }

 private:
  RefBase owner_;
  std::function<V()> get_;
  std::function<void(V)> set_;
  V end_;
  V start_{0};
  V applied_{0};
};

}  // namespace mb::tween::detail

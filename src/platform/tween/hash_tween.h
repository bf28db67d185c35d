// Hash-style tweens: one call per motion, configured by a table of named parameters.
//
//   tween::RotateBy(gameObject(), {{"amount", Vector3(0, 90, 0)}, {"time", 2.0f},
//                                  {"easetype", "linear"}, {"looptype", "pingPong"}});
//
// Parameters (unknown names and wrong types log one error naming the call and the parameter;
// the tween is made without them):
//   "time"      seconds for one pass (default 1)
//   "delay"     seconds of game time before the first pass (default 0)
//   "easetype"  a curve name, "linear", "easeInQuad", "easeOutExpo" ... (default "easeOutExpo")
//   "looptype"  "none" (default), "loop" (restart from the start) or "pingPong"
//   "amount"    MoveBy: world units; RotateBy: degrees (a Vector3); "x", "y", "z" set one axis
//   "space"     MoveBy, RotateBy: "self" (the object's own axes, default) or "world"
//   "scale"     ScaleFrom: the scale to start from; "x", "y", "z" set one axis, the others
//               keep the object's current scale
// Moves and rotations are relative and add up with other motion of the object. The tween runs
// in game time, stands still while its object is inactive, and ends with its object.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/tween/tween_engine.h"

namespace mb {
class GameObject;
}

namespace mb::tween {

class HashValue {
 public:
  enum class Kind { Number, Vector, Text, Flag };
  HashValue(float v) : kind_(Kind::Number), number_(v) {}
  HashValue(double v) : kind_(Kind::Number), number_(float(v)) {}
  HashValue(int v) : kind_(Kind::Number), number_(float(v)) {}
  HashValue(const Vector3& v) : kind_(Kind::Vector), vector_(v) {}
  HashValue(const char* v) : kind_(Kind::Text), text_(v) {}
  HashValue(std::string v) : kind_(Kind::Text), text_(std::move(v)) {}
  HashValue(bool v) : kind_(Kind::Flag), flag_(v) {}

  Kind kind() const { return kind_; }
  float number() const { return number_; }
  const Vector3& vector() const { return vector_; }
  const std::string& text() const { return text_; }
  bool flag() const { return flag_; }

 private:
  Kind kind_;
  float number_ = 0;
  Vector3 vector_{0};
  std::string text_;
  bool flag_ = false;
};

class Hash {
 public:
  Hash() = default;
  Hash(std::initializer_list<std::pair<std::string_view, HashValue>> entries);
  Hash& Set(std::string_view key, HashValue value);
  const HashValue* Find(std::string_view key) const;
  const std::vector<std::pair<std::string, HashValue>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, HashValue>> entries_;  // later entries win
};

// Each returns the id of the tween it starts.
TweenId MoveBy(GameObject& target, const Hash& args);
TweenId RotateBy(GameObject& target, const Hash& args);
// Sets the object's scale to the "from" scale at once and tweens it back to the scale it has.
TweenId ScaleFrom(GameObject& target, const Hash& args);
// Stops every tween on the object (both front ends) where it is; returns how many.
int Stop(GameObject& target);

}  // namespace mb::tween

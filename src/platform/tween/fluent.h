// Fluent tweens: a tween is made by one call and configured by chained setters; sequences
// place tweens on a shared timeline.
//
//   tween::Sequence seq = tween::NewSequence();
//   seq.Append(tween::DOMove(head, Vector3(0, -2, 0), 0.5f).SetRelative());
//   seq.Insert(1.0f, tween::DOColor(renderer, getColor, setColor, red, 1.0f));
//   seq.SetLoops(-1, tween::LoopType::Yoyo).Play();
//
// A tween starts playing by itself at the next tween phase (Play() is only needed after
// Pause()). Tweens ease with OutQuad unless told otherwise; sequences play their timeline
// linearly. Configure a tween before it joins a sequence: once inside, its own handle no longer
// refers to anything, and its loops and completion callback are not used. A sequence takes no
// new tweens once it has played. Tweens keep running
// while their object is inactive and end, without their completion callback, with it.
#pragma once

#include <functional>

#include "platform/core/math.h"
#include "platform/tween/tween_engine.h"

namespace mb {
class Transform;
class Object;
}  // namespace mb

namespace mb::tween {

// A handle to a tween; copies refer to the same tween. Reads as inactive once the tween has
// finished, was killed, joined a sequence, or lost its object; setters on it are then no-ops.
class Tween {
 public:
  Tween() = default;
  explicit Tween(TweenId id) : id_(id) {}
  TweenId id() const { return id_; }
  bool IsActive() const;
  bool IsPlaying() const;

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // `loops` passes in all; -1 forever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Moves by the end value instead of to it (tweens only, not sequences).
  Tween& SetRelative(bool relative = true);
  Tween& OnComplete(std::function<void()> done);
  Tween& Play();
  Tween& Pause();
  // Stops where it is, without the completion callback.
  void Kill();
  // Seconds of one pass (without delay and loops); 0 when inactive.
  float Duration() const;

 protected:
  Timeline* Live(const char* what) const;
  TweenId id_ = 0;
};

class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(TweenId id) : Tween(id) {}
  // After everything already in the sequence.
  Sequence& Append(Tween tween);
  // At `atSeconds` from the start of the sequence, alongside whatever is there.
  Sequence& Insert(float atSeconds, Tween tween);
  // At the same start as the most recently added tween.
  Sequence& Join(Tween tween);
  Sequence& AppendInterval(float seconds);

 private:
  bool Adopt(Tween tween, double atSeconds, const char* what);
};

Sequence NewSequence();

// Transform tweens (the tween ends with the transform's object).
Tween DOMove(Transform& target, const Vector3& to, float seconds);       // world position
Tween DOLocalMove(Transform& target, const Vector3& to, float seconds);  // parent space
Tween DOScale(Transform& target, const Vector3& to, float seconds);      // local scale
Tween DOLocalRotate(Transform& target, const Vector3& eulerDegrees, float seconds);

// Any value through a getter and a setter, alive as long as `owner` (a component or object).
Tween To(const Object& owner, std::function<float()> get, std::function<void(float)> set, float to,
         float seconds);
Tween To(const Object& owner, std::function<Vector3()> get, std::function<void(Vector3)> set,
         const Vector3& to, float seconds);
Tween DOColor(const Object& owner, std::function<Color()> get, std::function<void(Color)> set,
              const Color& to, float seconds);

}  // namespace mb::tween

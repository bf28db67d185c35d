/*
 * Builds timelines, hands them to the TweenEngine and adjusts them through small handles. The
 * functions that make single tweens wrap a track body in a one-track timeline by way of Start;
 * NewSequence adds an empty timeline that Adopt fills with tracks taken from other tweens. A
 * handle stores just an id, so its calls look the timeline up in the engine again, and a setter
 * whose id no longer resolves changes nothing. Relative mode has to be chosen before the track
 * begins, and a sequence filled before it first advances.
 */
#include "platform/tween/fluent.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tracks.h"

namespace mb::tween {

namespace {

// An owner that is none of these three types gets no host; its ValueTrack still watches the owner
// itself through Alive.
GameObject* HostOf(const Object& owner) {
  auto* o = const_cast<Object*>(&owner);
  if (auto* go = dynamic_cast<GameObject*>(o)) return go;
  if (auto* c = dynamic_cast<Component*>(o)) return &c->gameObject();
  if (auto* t = dynamic_cast<Transform*>(o)) return &t->gameObject();
  return nullptr;
}

Tween Start(GameObject* host, std::unique_ptr<TrackBody> body, float seconds) {
  Track track;
  track.duration = std::max(0.0f, seconds);
  track.ease = Ease::OutQuad;
  track.body = std::move(body);
  Timeline tl;
  tl.tracks.push_back(std::move(track));
  tl.host = host;
  return Tween(TweenEngine::Get().Add(std::move(tl)));
}

}  // namespace

// The name in what goes into the warning; a null what keeps a failed lookup silent.
Timeline* Tween::Live(const char* what) const {
  Timeline* t = TweenEngine::Get().Find(id_);
  if (!t && what) {
    Log::Warn(std::string("tween: ") + what + " on a tween that has ended or joined a sequence");
  }
  return t;
}

bool Tween::IsActive() const { return TweenEngine::Get().Find(id_) != nullptr; }

bool Tween::IsPlaying() const {
  Timeline* t = TweenEngine::Get().Find(id_);
  return t && t->playing;
}

Tween& Tween::SetEase(Ease ease) {
  if (Timeline* t = Live("SetEase")) {
    // A sequence eases its timeline as a whole while its tracks keep their own curves; a single
    // tween carries the ease on its one track.
    if (t->isSequence || t->tracks.empty()) {
      t->ease = ease;
    } else {
      t->tracks.front().ease = ease;
    }
  }
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (Timeline* t = Live("SetDelay")) t->delay = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (Timeline* t = Live("SetLoops")) {
    // Negative counts become -1 and 0 becomes 1, so -5 loops forever and 0 still plays one pass.
    t->loops = loops < 0 ? -1 : std::max(1, loops);
    t->loopType = type;
  }
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  Timeline* t = Live("SetRelative");
  if (!t) return *this;
  if (t->isSequence || t->tracks.empty() || !t->tracks.front().body) {
    Log::Warn("tween: SetRelative applies to a single tween, not to a sequence");
  } else if (t->tracks.front().begun) {
    // Absolute writes do not update the track's applied amount, so switching a move from 0 to 10
    // to relative halfway would add the first 5 a second time.
    Log::Warn("tween: SetRelative after the tween has begun has no effect");
  } else {
    t->tracks.front().body->relative = relative;
  }
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> done) {
  if (Timeline* t = Live("OnComplete")) t->onComplete = std::move(done);
  return *this;
}

Tween& Tween::Play() {
  if (Timeline* t = Live("Play")) t->playing = true;
  return *this;
}

Tween& Tween::Pause() {
  if (Timeline* t = Live("Pause")) t->playing = false;
  return *this;
}

void Tween::Kill() { TweenEngine::Get().Kill(id_); }

float Tween::Duration() const {
  Timeline* t = TweenEngine::Get().Find(id_);
  return t ? float(t->length) : 0.0f;
}

Sequence NewSequence() {
  Timeline tl;
  tl.isSequence = true;
  tl.ease = Ease::Linear;
  return Sequence(TweenEngine::Get().Add(std::move(tl)));
}

// Moves the tracks of an unplayed tween into this sequence, along with its delay, its length and,
// if the sequence has none yet, its host; other settings of the taken timeline are dropped. The
// checks on the sequence come before TakeUnplayed, so a tween refused by them is not taken out of
// the engine.
bool Sequence::Adopt(Tween tween, double atSeconds, const char* what) {
  Timeline* seq = Live(what);
  if (!seq) return false;
  if (seq->advanced) {
    Log::Error(std::string("tween: ") + what +
               ": a sequence takes no new tweens once it has played");
    return false;
  }
  if (tween.id() == id_) {
    Log::Error(std::string("tween: ") + what + ": a sequence cannot contain itself");
    return false;
  }
  std::unique_ptr<Timeline> taken = TweenEngine::Get().TakeUnplayed(tween.id());
  if (!taken) {
    Log::Error(std::string("tween: ") + what +
               ": only a tween that has not played yet can join a sequence");
    return false;
  }
  // A tween of length 1 with a delay of 0.5, inserted at 2, gets offset 2.5 and stretches the
  // sequence to at least 3.5.
  double offset = std::max(0.0, atSeconds) + taken->delay;
  for (Track& tr : taken->tracks) {
    tr.start += offset;
    seq->tracks.push_back(std::move(tr));
  }
  seq->length = std::max(seq->length, offset + taken->length);
  // The delay is left out, so in that example a joined tween is placed at 2 and adds just its own
  // delay.
  seq->lastInsert = std::max(0.0, atSeconds);
  if (!seq->host) seq->host = taken->host;
  return true;
}

Sequence& Sequence::Append(Tween tween) {
  // The old end is passed by value before Adopt stretches it: undelayed parts of 1 and 0.5 seconds
  // start at 0 and 1.
  if (Timeline* seq = Live("Append")) Adopt(tween, seq->length, "Append");
  return *this;
}

Sequence& Sequence::Insert(float atSeconds, Tween tween) {
  Adopt(tween, atSeconds, "Insert");
  return *this;
}

Sequence& Sequence::Join(Tween tween) {
  if (Timeline* seq = Live("Join")) Adopt(tween, seq->lastInsert, "Join");
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (Timeline* seq = Live("AppendInterval")) {
    if (seq->advanced) {
      Log::Error("tween: AppendInterval: a sequence takes no new parts once it has played");
    } else {
      // lastInsert stays as it was, so a Join after an interval still lines up with the tween
      // before the gap.
      seq->length += std::max(0.0f, seconds);
    }
  }
  return *this;
}

Tween DOMove(Transform& target, const Vector3& to, float seconds) {
  return Start(&target.gameObject(),
               std::make_unique<detail::PositionTrack>(target, to, detail::MoveSpace::World),
               seconds);
}

Tween DOLocalMove(Transform& target, const Vector3& to, float seconds) {
  return Start(&target.gameObject(),
               std::make_unique<detail::PositionTrack>(target, to, detail::MoveSpace::Local),
               seconds);
}

Tween DOScale(Transform& target, const Vector3& to, float seconds) {
  return Start(&target.gameObject(), std::make_unique<detail::ScaleTrack>(target, to), seconds);
}

// The self flag matters for SetRelative alone; the absolute form slerps the local rotation and
// ignores it.
Tween DOLocalRotate(Transform& target, const Vector3& eulerDegrees, float seconds) {
  return Start(&target.gameObject(),
               std::make_unique<detail::RotationTrack>(target, eulerDegrees, /*self=*/true),
               seconds);
}

// The getter is not called here but when the track begins, so the start value is the one current
// at that time.
Tween To(const Object& owner, std::function<float()> get, std::function<void(float)> set, float to,
         float seconds) {
  return Start(
      HostOf(owner),
      std::make_unique<detail::ValueTrack<float>>(owner, std::move(get), std::move(set), to),
      seconds);
}

Tween To(const Object& owner, std::function<Vector3()> get, std::function<void(Vector3)> set,
         const Vector3& to, float seconds) {
  return Start(
      HostOf(owner),
      std::make_unique<detail::ValueTrack<Vector3>>(owner, std::move(get), std::move(set), to),
      seconds);
}

Tween DOColor(const Object& owner, std::function<Color()> get, std::function<void(Color)> set,
              const Color& to, float seconds) {
  // ValueTrack subtracts, scales and adds its values, so the colour travels as a Vector4 and is
  // turned back into a Color at each write.
  auto get4 = [get = std::move(get)] {
    Color c = get();
    return Vector4(c.r, c.g, c.b, c.a);
  };
  auto set4 = [set = std::move(set)](Vector4 v) { set(Color(v.x, v.y, v.z, v.w)); };
  return Start(HostOf(owner),
               std::make_unique<detail::ValueTrack<Vector4>>(owner, get4, set4,
                                                             Vector4(to.r, to.g, to.b, to.a)),
               seconds);
}

}  // namespace mb::tween

/*
 * Turns a table of named parameters into a single-track timeline and hands it to the TweenEngine.
 * The calls that start a tween differ just in the Motion they pass to Make, which has Read collect
 * the table into Params, then builds the matching track body and fills in the timeline. Read
 * starts from defaults and overwrites a setting only when its entry is valid, so a faulty entry
 * costs that one setting and not the tween.
 */
#include "platform/tween/hash_tween.h"

#include <memory>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/tween/ease.h"
#include "platform/tween/tracks.h"

namespace mb::tween {

// Goes through Set, so a key listed twice keeps its first position and takes its last value.
Hash::Hash(std::initializer_list<std::pair<std::string_view, HashValue>> entries) {
  for (const auto& [k, v] : entries) Set(k, v);
}

Hash& Hash::Set(std::string_view key, HashValue value) {
  for (auto& e : entries_) {
    if (e.first == key) {
      e.second = std::move(value);
      return *this;
    }
  }
  entries_.emplace_back(std::string(key), std::move(value));
  return *this;
}

// The result points into entries_, so a later Set that adds a key can leave it dangling when the
// vector grows.
const HashValue* Hash::Find(std::string_view key) const {
  for (const auto& e : entries_) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

namespace {

enum class Motion { Move, Rotate, ScaleFrom };

const char* CallName(Motion m) {
  switch (m) {
    case Motion::Move:
      return "MoveBy";
    case Motion::Rotate:
      return "RotateBy";
    case Motion::ScaleFrom:
      return "ScaleFrom";
  }
  // Reached only by a value outside the enum, which would otherwise run off the end of the
  // function.
  return "";
}

// Reads a parameter table, reporting each fault once with the call, the object and the key.
struct Reader {
  Motion motion;
  const GameObject& target;

  void Fault(const std::string& key, const std::string& what) const {
    Log::Error(std::string("tween: ") + CallName(motion) + " on '" + target.name() +
               "': parameter '" + key + "' " + what);
  }
  bool Number(const std::string& key, const HashValue& v, float& out, bool nonNegative) const {
    if (v.kind() != HashValue::Kind::Number) {
      Fault(key, "must be a number");
      return false;
    }
    // The negated test is also true for NaN, which a plain "< 0" would let through. On a fault out
    // keeps the caller's default.
    if (nonNegative && !(v.number() >= 0)) {
      Fault(key, "must be zero or more seconds");
      return false;
    }
    out = v.number();
    return true;
  }
  bool Text(const std::string& key, const HashValue& v, std::string& out) const {
    if (v.kind() != HashValue::Kind::Text) {
      Fault(key, "must be a name");
      return false;
    }
    out = v.text();
    return true;
  }
};

// The has... flags tell a given value from a default, since zero is a legitimate amount or scale.
struct Params {
  float time = 1;   // seconds
  float delay = 0;  // seconds
  Ease ease = Ease::OutExpo;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  bool selfSpace = true;
  bool hasVector = false;
  Vector3 vector{0};  // amount or scale
  bool hasAxis[3] = {false, false, false};
  float axis[3] = {0, 0, 0};
};

Params Read(Motion motion, const GameObject& target, const Hash& args) {
  Reader r{motion, target};
  Params p;
  // The key of the other kind of motion matches no branch below and is reported as unknown:
  // "amount" for ScaleFrom, "scale" for moves and rotations.
  const char* vectorKey = motion == Motion::ScaleFrom ? "scale" : "amount";
  for (const auto& [key, v] : args.entries()) {
    std::string text;
    if (key == "time") {
      r.Number(key, v, p.time, true);
    } else if (key == "delay") {
      r.Number(key, v, p.delay, true);
    } else if (key == "easetype") {
      // Text reports a wrong kind itself; the && keeps a second message from following.
      if (r.Text(key, v, text) && !EaseFromName(text, p.ease)) {
        r.Fault(key, "names no easing curve: '" + text + "'");
      }
    } else if (key == "looptype") {
      if (!r.Text(key, v, text)) continue;
      if (SameLetters(text, "none")) {
        p.loops = 1;
      } else if (SameLetters(text, "loop")) {
        p.loops = -1;
        p.loopType = LoopType::Restart;
      } else if (SameLetters(text, "pingPong")) {
        p.loops = -1;
        p.loopType = LoopType::Yoyo;
      } else {
        r.Fault(key, "must be none, loop or pingPong, not '" + text + "'");
      }
    } else if (key == "space" && motion != Motion::ScaleFrom) {
      if (!r.Text(key, v, text)) continue;
      if (SameLetters(text, "self")) {
        p.selfSpace = true;
      } else if (SameLetters(text, "world")) {
        p.selfSpace = false;
      } else {
        r.Fault(key, "must be self or world, not '" + text + "'");
      }
    } else if (key == vectorKey) {
      if (v.kind() != HashValue::Kind::Vector) {
        r.Fault(key, "must be a vector");
      } else {
        p.hasVector = true;
        p.vector = v.vector();
      }
    } else if (key == "x" || key == "y" || key == "z") {
      // The key is a single letter here, so x, y and z give 0, 1 and 2.
      int i = key[0] - 'x';
      if (r.Number(key, v, p.axis[i], false)) p.hasAxis[i] = true;
    } else {
      r.Fault(key, "is not known");
    }
  }
  return p;
}

TweenId Make(Motion motion, GameObject& target, const Hash& args) {
  Params p = Read(motion, target, args);
  Transform& t = target.transform();
  Vector3 v = p.vector;
  // Axes that are not given keep the current scale: at (1, 1, 1), x = 0 alone starts from (0, 1,
  // 1).
  if (motion == Motion::ScaleFrom && !p.hasVector) v = t.localScale();
  // Axes are applied after the whole table is read, so they win over the vector wherever they
  // stand: amount (0, 90, 0) with x = 10 gives (10, 90, 0).
  for (int i = 0; i < 3; ++i) {
    if (p.hasAxis[i]) v[i] = p.axis[i];
  }

  Track track;
  track.duration = p.time;
  track.ease = p.ease;
  switch (motion) {
    case Motion::Move:
      track.body = std::make_unique<detail::PositionTrack>(
          t, v, p.selfSpace ? detail::MoveSpace::Self : detail::MoveSpace::World);
      track.body->relative = true;
      break;
    case Motion::Rotate:
      track.body = std::make_unique<detail::RotationTrack>(t, v, p.selfSpace);
      track.body->relative = true;
      break;
    case Motion::ScaleFrom:
      // The current scale is read here as the end value, so this has to come before
      // setLocalScale(v); the other way round the tween would run from v to v.
      track.body = std::make_unique<detail::ScaleTrack>(t, v, t.localScale());
      // The object shows the start scale at once, as if the tween had already begun.
      t.setLocalScale(v);
      break;
  }

  Timeline tl;
  tl.tracks.push_back(std::move(track));
  tl.delay = p.delay;
  tl.loops = p.loops;
  tl.loopType = p.loopType;
  tl.host = &target;
  // Set here but not by the fluent calls, whose timelines keep the default.
  tl.pauseWhileInactive = true;
  return TweenEngine::Get().Add(std::move(tl));
}

}  // namespace

TweenId MoveBy(GameObject& target, const Hash& args) { return Make(Motion::Move, target, args); }

TweenId RotateBy(GameObject& target, const Hash& args) {
  return Make(Motion::Rotate, target, args);
}

// With neither a scale nor an axis given, the tween starts and ends at the current scale.
TweenId ScaleFrom(GameObject& target, const Hash& args) {
  return Make(Motion::ScaleFrom, target, args);
}

int Stop(GameObject& target) { return TweenEngine::Get().KillTweensOf(target); }

}  // namespace mb::tween

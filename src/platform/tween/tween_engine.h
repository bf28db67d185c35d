// The one tween engine under both front ends (hash_tween.h, fluent.h). A tween is a timeline:
// tracks placed at times within one pass, played for a number of passes (restarting, or yoyo:
// every other pass backward), after an optional delay. The engine advances every timeline in
// the tick's tween phase by the frame's game time, so a time scale of 0 freezes tweens and
// delays like everything else in game time.
//
// Lifetime: a timeline is dropped, without its completion callback, as soon as its host object
// or anything one of its tracks writes to is destroyed. It never touches a dead object.
//
// Game code uses the front ends; the types below are what they build on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/scene/game_object.h"
#include "platform/tween/ease.h"

namespace mb::tween {

using TweenId = uint64_t;  // 0: none

enum class LoopType {
  Restart,  // every pass plays forward from the start ("loop")
  Yoyo,     // passes alternate forward and backward ("pingPong")
};

// What one track animates. Begin runs the first time the timeline reaches the track's start
// (capture start values there); Apply writes the state for eased progress 0 ... 1 (back and
// elastic curves overshoot). Neither is called once Alive() reads false.
class TrackBody {
 public:
  virtual ~TrackBody() = default;
  virtual bool Alive() const = 0;
  virtual void Begin() {}
  virtual void Apply(float eased) = 0;
  // Relative tracks move by their end value instead of to it. Set before the track begins.
  bool relative = false;
};

struct Track {
  double start = 0;     // seconds into a pass
  double duration = 0;  // seconds
  Ease ease = Ease::OutQuad;
  std::unique_ptr<TrackBody> body;  // null: an interval that only takes time
  bool begun = false;
};

struct Timeline {
  std::vector<Track> tracks;
  double length = 0;  // seconds of one pass: at least the end of every track
  double delay = 0;   // seconds before the first pass
  int loops = 1;      // passes; -1 plays forever
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::Linear;         // applied to the position within a pass (sequences)
  Ref<GameObject> host;             // dropped with it; optional
  bool pauseWhileInactive = false;  // stands still while the host is inactive in the hierarchy
  std::function<void()> onComplete;
  bool isSequence = false;  // SetEase acts on the timeline, not on a track
  double lastInsert = 0;    // seconds: where the latest tween joined the sequence

  // Run state.
  TweenId id = 0;
  bool playing = true;
  bool killed = false;
  bool advanced = false;  // the engine has played it at least once
  double elapsed = 0;     // seconds of game time played, delay included

  // Re-computes `length` from the tracks (keeps a longer length already set by an interval).
  void FitLength();
};

class TweenEngine final : public EngineSystem {
 public:
  // The one tween engine; tween::Init() installs it in its row of the system table.
  static TweenEngine& Get();
  ~TweenEngine() override;

  // Starts playing at the next tween phase (the current tick's, if it has not run yet).
  TweenId Add(Timeline timeline);
  // The live timeline with that id, or null (finished, killed, never existed).
  Timeline* Find(TweenId id);
  // Removes a timeline that has not played yet and hands it over (sequences adopt tweens this
  // way). Null when it is gone or has already played.
  std::unique_ptr<Timeline> TakeUnplayed(TweenId id);
  // Stops a tween where it is, without its completion callback. False when it was not live.
  bool Kill(TweenId id);
  // Kills every tween hosted by `host`; returns how many.
  int KillTweensOf(const GameObject& host);
  void KillAll();
  int liveCount() const;

  void UpdateTweens(float deltaSeconds) override;
  void OnSceneUnloaded() override;

  enum class Step { Playing, Finished, Dropped };
  // Advances one timeline by `deltaSeconds` and writes its tracks. Finished: all passes played
  // (the end state is written); Dropped: something it animates is gone (nothing is written).
  static Step Advance(Timeline& t, double deltaSeconds);

 private:
  TweenEngine();
  void DropDead();

  std::vector<std::unique_ptr<Timeline>> timelines_;  // in creation order; null = taken
  TweenId nextId_ = 0;
  bool updating_ = false;
};

// Installs the tween engine in its row of the engine's system table (idempotent). Tweens made
// before it is installed wait: nothing advances them.
void Init();

}  // namespace mb::tween

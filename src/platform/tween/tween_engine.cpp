#include "platform/tween/tween_engine.h"

#include <algorithm>
#include <cmath>

namespace mb::tween {

void Timeline::FitLength() {
  for (const Track& tr : tracks) length = std::max(length, tr.start + tr.duration);
}

TweenEngine& TweenEngine::Get() {
  static TweenEngine engine;
  return engine;
}

// Made after the engine, so destroyed before it at exit: the destructor may still reach it.
TweenEngine::TweenEngine() { (void)Engine::Get(); }

TweenEngine::~TweenEngine() {
  if (Engine::Get().installed(SystemId::Tweens) == this) Engine::Get().Uninstall(SystemId::Tweens);
}

void Init() { Engine::Get().Install(SystemId::Tweens, &TweenEngine::Get()); }

// Ids count up from 1, which leaves 0 free to mean none. Run state is reset except playing, which
// keeps the caller's value.
TweenId TweenEngine::Add(Timeline timeline) {
  auto t = std::make_unique<Timeline>(std::move(timeline));
  t->id = ++nextId_;
  t->killed = false;
  t->advanced = false;
  t->elapsed = 0;
  t->FitLength();
  TweenId id = t->id;
  timelines_.push_back(std::move(t));
  return id;
}

Timeline* TweenEngine::Find(TweenId id) {
  if (id == 0) return nullptr;
  for (auto& t : timelines_) {
    if (t && t->id == id) return t->killed ? nullptr : t.get();
  }
  return nullptr;
}

std::unique_ptr<Timeline> TweenEngine::TakeUnplayed(TweenId id) {
  for (auto& t : timelines_) {
    if (t && t->id == id) {
      if (t->killed || t->advanced) return nullptr;
      return std::move(t);  // the empty slot is swept after the current pass
    }
  }
  return nullptr;
}

bool TweenEngine::Kill(TweenId id) {
  Timeline* t = Find(id);
  if (!t) return false;
  t->killed = true;
  if (!updating_) DropDead();
  return true;
}

int TweenEngine::KillTweensOf(const GameObject& host) {
  int n = 0;
  for (auto& t : timelines_) {
    if (t && !t->killed && t->host.get() == &host) {
      t->killed = true;
      ++n;
    }
  }
  if (!updating_) DropDead();
  return n;
}

void TweenEngine::KillAll() {
  for (auto& t : timelines_) {
    if (t) t->killed = true;
  }
  if (!updating_) DropDead();
}

int TweenEngine::liveCount() const {
  int n = 0;
  for (const auto& t : timelines_) n += (t && !t->killed) ? 1 : 0;
  return n;
}

void TweenEngine::DropDead() {
  timelines_.erase(std::remove_if(timelines_.begin(), timelines_.end(),
                                  [](const auto& t) { return !t || t->killed; }),
                   timelines_.end());
}

namespace {

bool AllAlive(const Timeline& t) {
  if (t.host.IsDangling()) return false;
  for (const Track& tr : t.tracks) {
    if (tr.body && !tr.body->Alive()) return false;
  }
  return true;
}

// Writes every track for position `pos` (seconds) within a pass.
void WriteTracks(Timeline& t, double pos) {
  for (Track& tr : t.tracks) {
    if (!tr.body) continue;
    // begun is not cleared between passes, so later passes reuse the start values captured in the
    // first.
    if (!tr.begun) {
      if (pos < tr.start) continue;  // not reached yet: its start values are not known
      tr.body->Begin();
      tr.begun = true;
    }
    // A track of no duration jumps from 0 to 1 at its start, which also avoids dividing by zero.
    double local;
    if (tr.duration > 0) {
      local = std::clamp((pos - tr.start) / tr.duration, 0.0, 1.0);
    } else {
      local = pos >= tr.start ? 1.0 : 0.0;
    }
    tr.body->Apply(Evaluate(tr.ease, float(local)));
  }
}

}  // namespace

TweenEngine::Step TweenEngine::Advance(Timeline& t, double deltaSeconds) {
  if (!AllAlive(t)) return Step::Dropped;
  t.advanced = true;
  t.elapsed += std::max(0.0, deltaSeconds);
  double played = t.elapsed - t.delay;
  // The delay is still running: no track has begun, so start values are captured after it, yet
  // TakeUnplayed already refuses the timeline.
  if (played < 0) return Step::Playing;

  // A pass of no length cannot loop: write the end state once and finish, even for "forever".
  if (t.length <= 0) {
    WriteTracks(t, 0.0);
    return Step::Finished;
  }

  const bool yoyo = t.loopType == LoopType::Yoyo;
  const int loops = t.loops < 0 ? -1 : std::max(1, t.loops);
  double pos;
  bool finished = false;
  // Reaching the end exactly must finish here; the other branch would wrap into a further pass.
  if (loops > 0 && played >= double(loops) * t.length) {
    // The end of the last pass: the far end, or the start again after a backward pass.
    bool lastBackward = yoyo && (loops - 1) % 2 == 1;
    pos = lastBackward ? 0.0 : t.length;
    finished = true;
  } else {
    // Yoyo example with a length of 2: played 3.5 is pass 1, 1.5 into it, and backward, so the
    // position is 0.5.
    double pass = std::floor(played / t.length);
    double within = played - pass * t.length;
    bool backward = yoyo && std::fmod(pass, 2.0) == 1.0;
    pos = backward ? t.length - within : within;
  }
  if (t.ease != Ease::Linear) pos = t.length * double(Evaluate(t.ease, float(pos / t.length)));
  WriteTracks(t, pos);
  return finished ? Step::Finished : Step::Playing;
}

void TweenEngine::UpdateTweens(float deltaSeconds) {
  updating_ = true;
  // Tweens created during this pass (by completion callbacks) start with the next one.
  const size_t count = timelines_.size();
  // Indexing survives the list growing when a callback adds a tween; each Timeline sits on the
  // heap, so t stays valid too.
  for (size_t i = 0; i < count; ++i) {
    Timeline* t = timelines_[i].get();
    if (!t || t->killed || !t->playing) continue;
    if (t->pauseWhileInactive) {
      GameObject* host = t->host.get();
      if (host && !host->activeInHierarchy()) continue;
    }
    Step step = Advance(*t, deltaSeconds);
    if (step == Step::Playing) continue;
    // Marked before the callback runs, so Find with this id already gives null inside it.
    t->killed = true;
    if (step == Step::Finished && t->onComplete) {
      auto done = std::move(t->onComplete);
      done();
    }
  }
  updating_ = false;
  DropDead();
}

void TweenEngine::OnSceneUnloaded() {
  for (auto& t : timelines_) {
    if (t && !AllAlive(*t)) t->killed = true;
  }
  if (!updating_) DropDead();
}

}  // namespace mb::tween

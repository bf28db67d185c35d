/*
 * Runs timed work for components: method calls by name, deferred destroys and coroutines. RunDue
 * handles them in that order, so a delayed call can still stop a routine before the routines are
 * looked at. A routine enters through Start or StartChild, runs in Resume up to its next wait, is
 * tested by Ready in later passes and ends as a killed entry that Cleanup frees. Killing and
 * freeing are separate steps because a routine can be stopped while it is on runningStack_ or
 * while RunDue walks the list.
 */
#include "platform/loop/scheduler.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"

namespace mb::detail {

Scheduler& Scheduler::Get() {
  static Scheduler s;
  return s;
}

// ---------------------------------------------------------------------------------------------
// Delayed calls

void Scheduler::AddInvoke(Component& c, std::string_view method, float delaySeconds,
                          float repeatSeconds) {
  // An unknown name is reported at the time of the request and nothing is queued.
  if (!c.typeInfo().FindMethod(method)) {
    Log::Error("Invoke: " + c.typeInfo().name + " has no method '" + std::string(method) +
               "' (on '" + c.name() + "')");
    return;
  }
  // A negative delay counts as zero: at time 10, a delay of -1 gives a due time of 10. Even then
  // the call waits for RunDue; seq keeps calls with equal due times in the order they were added.
  invokes_.push_back({Ref<Component>(&c), std::string(method),
                      double(Time::time()) + std::max(0.0f, delaySeconds), repeatSeconds,
                      nextSeq_++});
}

void Scheduler::CancelInvokes(const Component& c, const std::string* method) {
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                [&](const Invocation& i) {
                                  return i.target.get() == &c && (!method || i.method == *method);
                                }),
                 invokes_.end());
}

bool Scheduler::IsInvoking(const Component& c, std::string_view method) const {
  // An empty name matches any delayed call of the component.
  return std::any_of(invokes_.begin(), invokes_.end(), [&](const Invocation& i) {
    return i.target.get() == &c && (method.empty() || i.method == method);
  });
}

void Scheduler::DestroyLater(GameObject* o, float delaySeconds) {
  // The flag records which overload was used; RunDue picks its cast by it, so it must match the
  // type put into target.
  TimedDestroy d{{}, false, double(Time::time()) + delaySeconds};
  d.target.Reset(o);
  destroys_.push_back(d);
}

void Scheduler::DestroyLater(Component* c, float delaySeconds) {
  TimedDestroy d{{}, true, double(Time::time()) + delaySeconds};
  d.target.Reset(c);
  destroys_.push_back(d);
}

// ---------------------------------------------------------------------------------------------
// Routines

Scheduler::Entry* Scheduler::Find(RoutineId id) {
  for (auto& e : routines_) {
    if (e->id == id) return e.get();
  }
  return nullptr;
}

RoutineId Scheduler::Start(Component& owner, Routine&& routine) {
  if (!routine.valid()) return 0;
  GameObject& go = owner.gameObject();
  if (owner.state().destroyed || go.isAsset() || !go.activeInHierarchy()) {
    Log::Error("StartCoroutine: '" + owner.name() + "' (" + owner.typeInfo().name +
               ") is inactive or destroyed; the routine does not run");
    return 0;
  }
  auto e = std::make_unique<Entry>();
  e->id = ++nextId_;
  e->owner = Ref<Component>(&owner);
  e->handle = routine.Release();
  Entry* raw = e.get();
  routines_.push_back(std::move(e));
  // The id is copied first because Cleanup may free an entry that finished in its first resume.
  // The caller then holds an id for which IsRunning returns false.
  RoutineId id = raw->id;
  Resume(*raw);  // runs up to its first wait
  Cleanup();
  return id;
}

// Takes ownership of the handle, so the early returns must destroy it. The parent is the innermost
// routine being resumed.
RoutineId Scheduler::StartChild(Routine::Handle child) {
  if (runningStack_.empty()) {
    // Awaited outside a resume: cannot happen through the public API.
    child.destroy();
    return 0;
  }
  Entry* parent = runningStack_.back();
  Component* owner = parent->owner.get();
  if (!owner) {
    child.destroy();
    return 0;
  }
  auto e = std::make_unique<Entry>();
  e->id = ++nextId_;
  e->owner = parent->owner;
  e->handle = child;
  Entry* raw = e.get();
  routines_.push_back(std::move(e));
  Resume(*raw);
  // The child ended before any wait, so there is nothing to await. Its entry stays in the list
  // until a later Cleanup.
  if (raw->killed) return 0;
  parent->child = raw->id;
  return raw->id;
}

// Resumes can nest: a routine that awaits another gets the child pushed above it. A finished
// coroutine is marked killed, so Cleanup treats it like a stopped one.
void Scheduler::Resume(Entry& e) {
  e.running = true;
  runningStack_.push_back(&e);
  e.handle.resume();
  runningStack_.pop_back();
  e.running = false;
  if (e.handle.done()) e.killed = true;
}

// A missing predicate or operation counts as a wait that is over, so the routine cannot hang on
// it.
bool Scheduler::Ready(Entry& e) const {
  const RoutineWait& w = e.handle.promise().wait;
  switch (w.kind) {
    case RoutineWait::Kind::None:
      return true;
    case RoutineWait::Kind::NextFrame:
      return Time::frameCount() > w.frame;
    case RoutineWait::Kind::GameTime:
      return double(Time::time()) >= w.until;
    case RoutineWait::Kind::RealTime:
      return double(Time::unscaledTime()) >= w.until;
    case RoutineWait::Kind::Until:
      return !w.predicate || w.predicate();
    case RoutineWait::Kind::Child:
      return !IsRunning(w.child);
    case RoutineWait::Kind::Async:
      return !w.op || w.op->isDone();
  }
  return true;
}

bool Scheduler::IsRunning(RoutineId id) const {
  for (const auto& e : routines_) {
    if (e->id == id) return !e->killed;
  }
  return false;
}

void Scheduler::Stop(RoutineId id) {
  Entry* e = Find(id);
  // Follows the chain of awaited routines: if 1 awaits 2 and 2 awaits 3, stopping 1 kills all
  // three. The walk ends at an id that is no longer listed.
  while (e && !e->killed) {
    e->killed = true;
    e = e->child ? Find(e->child) : nullptr;  // a stopped routine stops what it awaits
  }
  Cleanup();
}

void Scheduler::StopAll(const Component& owner) {
  bool any = false;
  for (auto& e : routines_) {
    if (!e->killed && e->owner.get() == &owner) {
      e->killed = true;
      any = true;
    }
  }
  if (any) Cleanup();
}

// During a pass nothing is erased, because RunDue walks routines_ by index; it calls Cleanup
// itself afterwards.
void Scheduler::Cleanup() {
  if (inPass_) return;
  // A routine still on the resume stack is freed once it has suspended.
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const std::unique_ptr<Entry>& e) {
                                   if (!e->killed || e->running) return false;
                                   e->handle.destroy();
                                   return true;
                                 }),
                  routines_.end());
}

// ---------------------------------------------------------------------------------------------

void Scheduler::RunDue() {
  const double now = Time::time();

  // 1. Delayed calls, in order of due time then of the Invoke calls.
  std::vector<Invocation> due;
  // Due calls are moved out before any of them runs, since a called method may add to or cancel
  // from invokes_. A zero-delay call added by such a method therefore runs in the next pass.
  for (auto it = invokes_.begin(); it != invokes_.end();) {
    if (it->due <= now || !it->target) {
      if (it->target) due.push_back(std::move(*it));
      it = invokes_.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(due.begin(), due.end(), [](const Invocation& a, const Invocation& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  for (Invocation& inv : due) {
    Component* c = inv.target.get();
    // Checked again because an earlier call in this batch may have destroyed the component.
    if (!c || c->state().destroyed) continue;  // dropped with its component
    // The repeat is queued before the call, so the method can cancel it. It counts from the due
    // time, not from now: due 1.0 with repeat 0.5, run at 1.2, comes next at 1.5, so late frames
    // add no drift.
    if (inv.repeat > 0) {
      Invocation again = inv;
      again.due = inv.due + inv.repeat;
      again.seq = nextSeq_++;
      invokes_.push_back(std::move(again));
    }
    CallMethod(c, inv.method);
  }

  // 2. Delayed destroys.
  for (auto it = destroys_.begin(); it != destroys_.end();) {
    if (it->due <= now) {
      // Both values are read before the erase, which ends the entry's life.
      Object* o = it->target.object();
      bool isComponent = it->isComponent;
      it = destroys_.erase(it);
      if (!o) continue;
      if (isComponent) {
        Destroy(static_cast<Component*>(o));
      } else {
        Destroy(static_cast<GameObject*>(o));
      }
    } else {
      ++it;
    }
  }

  // 3. Routines started before this pass whose wait is over, in start order.
  inPass_ = true;
  // The count is fixed up front, so routines started during the pass are not resumed by it. A
  // child sits behind its parent in the list: if it finishes here, the parent has already been
  // tested and goes on in the next pass.
  size_t count = routines_.size();
  for (size_t i = 0; i < count && i < routines_.size(); ++i) {
    Entry* e = routines_[i].get();
    if (e->killed || e->running) continue;
    Component* owner = e->owner.get();
    if (!owner || owner->state().destroyed) {
      e->killed = true;
      continue;
    }
    if (Ready(*e)) Resume(*e);
  }
  inPass_ = false;
  Cleanup();
}

// Id and sequence counters keep counting, so an old id never matches a later routine.
void Scheduler::Clear() {
  invokes_.clear();
  destroys_.clear();
  for (auto& e : routines_) e->killed = true;
  Cleanup();
}

}  // namespace mb::detail

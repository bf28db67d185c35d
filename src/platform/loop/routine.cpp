/*
 * Each wait suspends a coroutine by writing a fresh record of its kind and condition into the
 * promise, for the scheduler to test later; a Routine owns its coroutine frame until it is
 * released to the scheduler.
 */
#include "platform/loop/routine.h"

#include "platform/core/log.h"
#include "platform/loop/scheduler.h"
#include "platform/loop/time.h"

namespace mb {

// The exception stops here: the coroutine goes on to its final suspend as if it had returned.
void Routine::promise_type::unhandled_exception() {
  Log::Error("a routine ended with an exception");
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

bool Routine::await_suspend(Handle parent) {
  // Release gives up ownership, so this Routine's destructor will not destroy the running child.
  RoutineId child = detail::Scheduler::Get().StartChild(Release());
  if (child == 0) return false;  // finished at once: go on without suspending
  parent.promise().wait = {};
  parent.promise().wait.kind = detail::RoutineWait::Kind::Child;
  parent.promise().wait.child = child;
  return true;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
  auto& w = h.promise().wait;
  w = {};
  w.kind = detail::RoutineWait::Kind::GameTime;
  // An absolute deadline: at 10 s of game time a wait of 1.5 stores 11.5.
  w.until = double(Time::time()) + seconds;
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
  auto& w = h.promise().wait;
  w = {};
  w.kind = detail::RoutineWait::Kind::RealTime;
  w.until = double(Time::unscaledTime()) + seconds;
}

void NextFrame::await_suspend(Routine::Handle h) const {
  auto& w = h.promise().wait;
  w = {};
  w.kind = detail::RoutineWait::Kind::NextFrame;
  w.frame = Time::frameCount();
}

void WaitUntil::await_suspend(Routine::Handle h) const {
  auto& w = h.promise().wait;
  w = {};
  w.kind = detail::RoutineWait::Kind::Until;
  w.predicate = predicate;
}

void AsyncAwaiter::await_suspend(Routine::Handle h) const {
  auto& w = h.promise().wait;
  w = {};
  w.kind = detail::RoutineWait::Kind::Async;
  w.op = op;
}

}  // namespace mb

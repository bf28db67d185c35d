#include "platform/loop/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/debug_draw.h"
#include "platform/loop/resources.h"
#include "platform/loop/scene_manager.h"
#include "platform/loop/scheduler.h"
#include "platform/loop/time.h"
#include "platform/loop/time_internal.h"
#include "platform/scene/world.h"

namespace mb {

using detail::World;

Engine::Engine() {
  detail::InstallSceneScheduler(&detail::Scheduler::Get());
  detail::InstallTemplateResolver(&detail::ResourcesResolver());
}

Engine& Engine::Get() {
  static Engine engine;
  return engine;
}

void Engine::Install(SystemId id, EngineSystem* system) {
  EngineSystem*& slot = systems_[size_t(id)];
  assert((slot == nullptr || slot == system) &&
         "a row of kSystemTable holds one system: Uninstall the old one first");
  slot = system;
}

void Engine::Uninstall(SystemId id) { systems_[size_t(id)] = nullptr; }

// A system may leave from inside a phase (the ride player when its ride ends): each phase walks
// the rows as they were when the phase began.
template <class F>
void Engine::EachSystem(F&& call) {
  EngineSystem* snapshot[kSystemCount];
  std::copy(std::begin(systems_), std::end(systems_), snapshot);
  for (EngineSystem* s : snapshot)
    if (s) call(s);
}

void Engine::NotifySceneUnloaded() {
  EachSystem([&](EngineSystem* s) { s->OnSceneUnloaded(); });
}

void Engine::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.push_back(std::move(work));
}

void Engine::DrainMainThreadQueue() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    work.swap(queue_);
  }
  for (auto& w : work) w();
}

namespace {

// Calls `call` on every live, started component of a callback list, in creation order.
// Components added during the pass wait for the next one (they have not started yet).
template <class F>
void RunPhase(std::vector<Component*>& list, F&& call) {
  const size_t count = list.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    if (c->state().runnable) call(c);
  }
}

}  // namespace

// The game time not yet stepped is a double that only ever gains frame times and loses whole
// steps; both are float values, so the sums are exact and the count is floor(time / step) with no
// tolerance: a 0.02 s frame makes exactly one 0.02 s step, and no time is lost or invented.
int Engine::WholeSteps(double seconds, double stepSeconds) {
  if (!(stepSeconds > 0) || !(seconds >= stepSeconds)) return 0;
  // The division may round across a whole number; the products below are exact.
  double n = std::floor(seconds / stepSeconds);
  if (n * stepSeconds > seconds) n -= 1;
  if ((n + 1) * stepSeconds <= seconds) n += 1;
  return int(n);
}

void Engine::RunPhysicsSteps(float scaledSeconds) {
  auto& t = detail::TimeNow();
  World& w = World::Get();
  const double step = t.fixedDelta;
  accumulator_ += double(scaledSeconds);
  const int steps = WholeSteps(accumulator_, step);
  accumulator_ -= steps * step;
  for (int i = 0; i < steps; ++i) {
    t.fixedTime += t.fixedDelta;
    t.inStep = true;
    RunPhase(w.fixedUpdate, [](Component* c) { c->FixedUpdate(); });
    EachSystem([&](EngineSystem* s) { s->PhysicsStep(t.fixedDelta); });
    t.inStep = false;
  }
  t.alpha = float(accumulator_ / step);
}

void Engine::Tick(float frameSeconds) {
  auto& t = detail::TimeNow();
  World& w = World::Get();

  // 0. Clock: the scale set during the last tick takes effect now; a paused app runs its frames
  // with no game time, and the requested scale waits for the resume untouched.
  t.scale = t.appPaused ? 0 : t.requestedScale;
  float frame = std::clamp(frameSeconds, 0.0f, kMaxFrameSeconds);
  t.unscaledDelta = frameSeconds;
  t.unscaledTime += frameSeconds;
  t.delta = frame * t.scale;
  t.time += t.delta;
  t.frameCount++;
  if (t.levelJustLoaded) {
    t.levelLoadTime = t.time;
    if (t.clockAtLoad) {
      t.time = t.clockAtLoad->time;
      t.fixedTime = t.clockAtLoad->fixedTime;
      t.levelLoadTime = t.clockAtLoad->levelLoadTime;
      t.clockAtLoad.reset();
    }
    t.levelJustLoaded = false;
  }

  // 1. Poll input.
  EachSystem([&](EngineSystem* s) { s->PollInput(); });
  // 2. UI events, work handed over by other threads.
  EachSystem([&](EngineSystem* s) { s->ProcessUIEvents(); });
  DrainMainThreadQueue();

  // 3. Start; 4. physics steps; 5. interpolated poses; 6. Start for components made in the steps.
  w.RunStarts();
  RunPhysicsSteps(t.delta);
  EachSystem([&](EngineSystem* s) { s->AfterPhysicsSteps(); });
  w.RunStarts();

  // 7. Update; 8. delayed calls and routines; 9. tweens; 10. animation and IK; 11. LateUpdate.
  RunPhase(w.update, [](Component* c) { c->Update(); });
  detail::Scheduler::Get().RunDue();
  EachSystem([&](EngineSystem* s) { s->UpdateTweens(t.delta); });
  EachSystem([&](EngineSystem* s) { s->UpdateAnimation(); });
  RunPhase(w.animatorIK, [](Component* c) { c->OnAnimatorIK(0); });
  EachSystem([&](EngineSystem* s) { s->ApplyIK(); });
  RunPhase(w.lateUpdate, [](Component* c) { c->LateUpdate(); });

  // 12. Pending destroys; 13. a finished scene load replaces the scene.
  w.ProcessPendingDestroys();
  if (SceneManager::detail_ProcessPendingLoad()) t.levelJustLoaded = true;

  // 14. Render, the GUI pass, end of frame.
  EachSystem([&](EngineSystem* s) { s->Render(); });
  EachSystem([&](EngineSystem* s) { s->BeginGUI(); });
  RunPhase(w.gui, [](Component* c) { c->OnGUI(); });
  EachSystem([&](EngineSystem* s) { s->EndGUI(); });
  EachSystem([&](EngineSystem* s) { s->EndFrame(); });
  DebugDraw::EndFrame(frameSeconds);
}

void Engine::Reset() {
  detail::Scheduler::Get().Clear();
  World::Get().DestroySceneObjects(/*includePersistent=*/true);
  detail::Scheduler::Get().Clear();
  SceneManager::detail_Reset();
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.clear();
  }
  accumulator_ = 0;
  Time::Reset();
}

}  // namespace mb

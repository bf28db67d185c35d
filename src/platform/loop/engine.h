// The engine tick. One call of Tick() is one frame, in the phases of docs/frame-order.md (numbered
// 0 to 14 there and in engine.cpp): 0 clock -> 1 poll input -> 2 UI events and the main-thread
// queue -> 3 Start -> 4 physics steps (0...n: each FixedUpdate, then the physics system's step:
// sync moved colliders, simulate, contacts) -> 5 interpolated poses -> 6 Start (components made
// during the steps) -> 7 Update -> 8 delayed calls and routines -> 9 tweens -> 10 animation and
// IK pass -> 11 LateUpdate -> 12 pending destroys -> 13 scene switch if a load finished -> 14
// render, GUI pass, end of frame. Within a phase the systems run in the order of kSystemTable
// (systems.h).
// Physics steps are 0.02 s of game time accumulated from the scaled frame time; the frame time
// is clamped to at most 1/3 s first. The steps are counted exactly: over any run, the steps taken
// are the whole steps in the game time that passed.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/loop/systems.h"

namespace mb {

// Subsystems (physics, renderer, UI, audio, tweens, animation) hook into the tick here, each in
// its row of kSystemTable.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void PollInput() {}
  virtual void ProcessUIEvents() {}
  // One physics step of `stepSeconds`, after that step's FixedUpdate calls.
  virtual void PhysicsStep(float stepSeconds) { (void)stepSeconds; }
  // After the frame's steps (0 or more): write interpolated poses to transforms.
  virtual void AfterPhysicsSteps() {}
  virtual void UpdateTweens(float deltaSeconds) { (void)deltaSeconds; }
  // Animation: poses are evaluated, then OnAnimatorIK runs, then IK is applied.
  virtual void UpdateAnimation() {}
  virtual void ApplyIK() {}
  virtual void Render() {}
  virtual void BeginGUI() {}
  virtual void EndGUI() {}
  // The frame is over (after the GUI pass).
  virtual void EndFrame() {}
  // All objects of the old scene are gone and the new scene is about to be built.
  virtual void OnSceneUnloaded() {}
};

class Engine {
 public:
  static Engine& Get();

  // Puts `system` in its row of kSystemTable (installing the same system again is a no-op);
  // Uninstall empties the row.
  void Install(SystemId id, EngineSystem* system);
  void Uninstall(SystemId id);
  EngineSystem* installed(SystemId id) const { return systems_[size_t(id)]; }

  // One frame of `frameSeconds` of real time.
  void Tick(float frameSeconds);

  // Hands work to the main thread from any thread; run in the tick's UI-events phase.
  void Post(std::function<void()> work);

  // Called by the scene manager between the old scene's destruction and the new one's build.
  void NotifySceneUnloaded();

  // Destroys every object (scene and kept ones) with their OnDestroy, clears delayed calls,
  // routines and time. Systems stay registered.
  void Reset();

  static constexpr float kFixedStepSeconds = 0.02f;
  // How many whole steps of `stepSeconds` fit in `seconds` (0 for a step that is not positive).
  static int WholeSteps(double seconds, double stepSeconds);
  static constexpr float kMaxFrameSeconds = 1.0f / 3.0f;

  // Game time not yet stepped (seconds, under one step): a replay of a level run starts its
  // physics steps where the run's fell.
  double stepRemainder() const { return accumulator_; }
  void setStepRemainder(double seconds) { accumulator_ = seconds; }

 private:
  // Installs the scheduler and the template resolver that the scene layer calls.
  Engine();
  template <class F>
  void EachSystem(F&& call);
  void DrainMainThreadQueue();
  void RunPhysicsSteps(float scaledSeconds);

  EngineSystem* systems_[kSystemCount] = {};  // by SystemId: the table's order
  std::mutex queueMutex_;
  std::vector<std::function<void()>> queue_;
  double accumulator_ = 0;  // seconds of game time not yet stepped
};

}  // namespace mb

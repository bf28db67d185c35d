// Internal: delayed calls, delayed destroys and routines, run in the tick's "delayed calls and
// routines" phase. Not for game code (components use Invoke/StartCoroutine/Destroy).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_services.h"

namespace mb::detail {

// The scene layer reaches it as its SceneScheduler (installed by the engine).
class Scheduler final : public SceneScheduler {
 public:
  static Scheduler& Get();

  void AddInvoke(Component& c, std::string_view method, float delaySeconds,
                 float repeatSeconds) override;
  // method null: every delayed call of the component.
  void CancelInvokes(const Component& c, const std::string* method) override;
  bool IsInvoking(const Component& c, std::string_view method) const override;

  void DestroyLater(GameObject* o, float delaySeconds) override;
  void DestroyLater(Component* c, float delaySeconds) override;

  RoutineId Start(Component& owner, Routine&& routine) override;
  // Starts a routine that the running routine awaits, for the same owner; 0 when it finished
  // at once.
  RoutineId StartChild(Routine::Handle child);
  void Stop(RoutineId id) override;
  void StopAll(const Component& owner) override;
  bool IsRunning(RoutineId id) const;
  size_t routineCount() const { return routines_.size(); }

  // The tick's phase: due delayed calls and destroys, then routines whose wait is over.
  void RunDue();
  // Drops everything (engine reset).
  void Clear();

 private:
  struct Invocation {
    Ref<Component> target;
    std::string method;
    double due;    // game time, seconds
    float repeat;  // seconds; < 0 once
    uint64_t seq;
  };
  struct TimedDestroy {
    RefBase target;
    bool isComponent;
    double due;
  };
  struct Entry {
    RoutineId id;
    Ref<Component> owner;
    Routine::Handle handle;
    bool killed = false;
    bool running = false;
    RoutineId child = 0;  // the routine this one awaits
  };
  bool Ready(Entry& e) const;
  void Resume(Entry& e);
  Entry* Find(RoutineId id);
  void Cleanup();

  std::vector<Invocation> invokes_;
  std::vector<TimedDestroy> destroys_;
  std::vector<std::unique_ptr<Entry>> routines_;  // in start order
  uint64_t nextSeq_ = 0;
  RoutineId nextId_ = 0;
  std::vector<Entry*> runningStack_;  // routines being resumed, innermost last
  bool inPass_ = false;               // RunDue is walking the list: defer frees
};

}  // namespace mb::detail

// Component: behaviour attached to a GameObject. The engine calls its callbacks at fixed
// points of the tick (docs/frame-order.md):
//   Awake      once, when the object is first active in the hierarchy (at creation for
//              objects created active)
//   OnEnable / OnDisable  when the component becomes live / stops being live
//   Start      once, at the first start point of the tick after Awake, before any other callback
//   FixedUpdate every physics step; Update every frame; LateUpdate after all updates;
//   OnAnimatorIK in the IK pass; OnGUI in the immediate-mode pass;
//   OnTriggerEnter/Exit, OnCollisionEnter/Exit from physics contacts;
//   OnDestroy  when the component or its object is destroyed (only if it had awoken).
// Inactive objects and disabled components get no callbacks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scene/object.h"
#include "platform/scene/reflection.h"

namespace mb {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Routine;

using RoutineId = uint64_t;

class Component : public Object {
 public:
  Component();
  ~Component() override;
  // Pooled allocation (component_pool.cpp): components made together sit together in memory.
  static void* operator new(size_t size);
  static void operator delete(void* ptr, size_t size);

  virtual const TypeInfo& typeInfo() const = 0;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled, on an object active in the hierarchy, and not destroyed.
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Lifecycle callbacks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnAnimatorIK(int layerIndex) { (void)layerIndex; }
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& other) { (void)other; }
  virtual void OnTriggerExit(Collider& other) { (void)other; }
  virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
  virtual void OnCollisionExit(const Collision& collision) { (void)collision; }

  // Delayed calls by name, in game time. They fire even while the component is disabled and
  // are dropped when it is destroyed. An unknown name logs an error.
  void Invoke(std::string_view method, float delaySeconds);
  void InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds);
  void CancelInvoke();
  void CancelInvoke(std::string_view method);
  bool IsInvoking(std::string_view method) const;

  // Routines (C++20 coroutines). Run at once up to their first wait, then resumed by the
  // engine after Update. Deactivating the object or destroying the component stops them.
  // Starting one on an inactive or destroyed component logs and does nothing (returns 0).
  RoutineId StartCoroutine(Routine&& routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

  // Engine bookkeeping (not for game code).
  struct State {
    bool awoken = false;
    bool started = false;
    bool inStartQueue = false;
    bool destroyed = false;  // OnDestroy has run or the component is being removed
    bool pendingDestroy = false;
    bool enabledCalled = false;  // OnEnable ran without a matching OnDisable
    // Started, enabled and on an object active in the hierarchy: the per-frame callbacks run.
    // Kept up to date on every change so the tick reads one flag per component.
    bool runnable = false;
  };
  State& state() { return state_; }
  const State& state() const { return state_; }
  void AttachTo(GameObject* owner) { gameObject_ = owner; }
  void RefreshRunnable();

 private:
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  State state_;
};

// Calls `method` on every component of `target` that has it. A message to an inactive object
// reaches no one; disabled components of an active object still receive it. Returns the number
// of receivers; none logs an error unless `requireReceiver` is false.
int SendMessage(GameObject* target, std::string_view method, const MethodArg& arg = {},
                bool requireReceiver = true);
// The same for the object and all its active descendants.
int BroadcastMessage(GameObject* target, std::string_view method, const MethodArg& arg = {});
// Calls a method by name on one component (button bindings). Logs unknown names.
bool CallMethod(Component* target, std::string_view method, const MethodArg& arg = {});

}  // namespace mb

#include "platform/scene/game_object.h"

namespace mb {
template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}
}  // namespace mb

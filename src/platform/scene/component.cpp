/*
 * Switches components on and off, passes their delayed calls and routines to the installed
 * scheduler, and calls methods by name through type info. setEnabled updates the runnable flag
 * first, then runs the matching callback. BroadcastMessage walks the tree and uses SendMessage on
 * each object, which uses CallMethod on each component. AttachTo must have set the owner before
 * most of these methods are used, as they dereference it unchecked.
 */
#include "platform/scene/component.h"

#include "platform/core/log.h"
#include "platform/scene/scene_services.h"
#include "platform/scene/world.h"

namespace mb {

using detail::World;

namespace {
SceneScheduler& Scheduler() { return detail::InstalledScheduler(); }
}  // namespace

Component::Component() = default;
Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_->activeInHierarchy() && !state_.destroyed;
}

void Component::RefreshRunnable() {
  // The flag is a cached result, so it has to be refreshed after a change to any of these inputs.
  // Until started is set, it stays false even on an enabled component.
  state_.runnable = state_.started && enabled_ && !state_.destroyed && !gameObject_->isAsset() &&
                    gameObject_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  RefreshRunnable();
  // Assets and components that have not awoken only store the setting; no callback runs for them
  // here.
  if (gameObject_->isAsset() || !state_.awoken || state_.destroyed) return;
  World& w = World::Get();
  if (on && gameObject_->activeInHierarchy() && !state_.enabledCalled) {
    // Set before the callback, so that an OnEnable which disables its own component still gets the
    // matching OnDisable.
    state_.enabledCalled = true;
    OnEnable();
    w.QueueStart(*this);
  } else if (!on && state_.enabledCalled) {
    state_.enabledCalled = false;
    OnDisable();
  }
}

void Component::Invoke(std::string_view method, float delaySeconds) {
  // The repeat of -1 stands for a single call; InvokeRepeating passes a real interval in its
  // place.
  Scheduler().AddInvoke(*this, method, delaySeconds, -1);
}

void Component::InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds) {
  Scheduler().AddInvoke(*this, method, delaySeconds, repeatSeconds);
}

// A null name cancels every pending call of this component; the overload below passes a pointer to
// one name instead.
void Component::CancelInvoke() { Scheduler().CancelInvokes(*this, nullptr); }
void Component::CancelInvoke(std::string_view method) {
  std::string name(method);
  Scheduler().CancelInvokes(*this, &name);
}
bool Component::IsInvoking(std::string_view method) const {
  return Scheduler().IsInvoking(*this, method);
}

RoutineId Component::StartCoroutine(Routine&& routine) {
  return Scheduler().Start(*this, std::move(routine));
}
void Component::StopCoroutine(RoutineId id) { Scheduler().Stop(id); }
void Component::StopAllCoroutines() { Scheduler().StopAll(*this); }

namespace detail {
void StartRoutineFromMethod(Component* owner, Routine&& routine) {
  owner->StartCoroutine(std::move(routine));
}
}  // namespace detail

bool CallMethod(Component* target, std::string_view method, const MethodArg& arg) {
  if (!target) {
    Log::Error("call of '" + std::string(method) + "' on a missing component");
    return false;
  }
  const MethodInfo* m = target->typeInfo().FindMethod(method);
  if (!m) {
    Log::Error(target->typeInfo().name + " has no method '" + std::string(method) + "' (on '" +
               target->name() + "')");
    return false;
  }
  return m->invoke(target, arg);
}

int SendMessage(GameObject* target, std::string_view method, const MethodArg& arg,
                bool requireReceiver) {
  if (!target) {
    Log::Error("SendMessage '" + std::string(method) + "' to a missing object");
    return 0;
  }
  // Returns before the receiver check, so an inactive target logs nothing even when a receiver is
  // required.
  if (!target->activeInHierarchy() || target->isAsset()) return 0;
  int receivers = 0;
  // Index loop: a receiver may add components.
  const auto& comps = target->components();
  // The size is read again on each pass, so a component added by a receiver gets this message too.
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (c->state().destroyed) continue;
    if (c->typeInfo().FindMethod(method)) {
      CallMethod(c, method, arg);
      ++receivers;
    }
  }
  if (receivers == 0 && requireReceiver) {
    Log::Error("SendMessage '" + std::string(method) + "' has no receiver on '" + target->name() +
               "'");
  }
  return receivers;
}

int BroadcastMessage(GameObject* target, std::string_view method, const MethodArg& arg) {
  if (!target || !target->activeInHierarchy()) return 0;
  // Passes false because an object without a receiver is normal in a broadcast; the total may be 0
  // without an error.
  int receivers = SendMessage(target, method, arg, false);
  // Iterates over a copy, so a receiver that adds or moves children does not disturb the loop. An
  // inactive child returns 0 at once, which leaves out its whole subtree.
  std::vector<Transform*> kids = target->transform().children();
  for (Transform* t : kids) receivers += BroadcastMessage(&t->gameObject(), method, arg);
  return receivers;
}

}  // namespace mb

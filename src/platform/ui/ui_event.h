// UIEvent: what a button does when pressed, released or clicked. Persistent bindings come from
// scene files and call a component method by name (the same registry as messages), with an
// optional int, float, bool or string argument:
//   "onClick": "PlayButton"                               a method on the button's own object
//   "onClick": {"target": {"ref": "AdsDemo"}, "method": "OnIconClick", "arg": 2}
//   "onClick": [ {...}, {...} ]                           several, called in order
// "component": "TypeName" picks the component when several on the target have the method.
// When the file loads, the method (and the component type, when given) must be one a registered
// type has, taking the argument given; otherwise the file is rejected naming the field. Whether
// the target object has such a component is known only when the binding runs (logged then).
// Code adds listeners with AddListener; those are not copied with the object.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/reflection.h"

namespace mb {

class GameObject;

struct UIEventBinding {
  Ref<GameObject> target;  // empty: the object that owns the event
  std::string component;   // empty: the first component that has the method
  std::string method;
  MethodArg arg;
};

class UIEvent {
 public:
  UIEvent() = default;
  UIEvent(const UIEvent& o) : bindings(o.bindings) {}
  UIEvent& operator=(const UIEvent& o) {
    bindings = o.bindings;
    return *this;
  }

  std::vector<UIEventBinding> bindings;

  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  bool empty() const { return bindings.empty() && listeners_.empty(); }

  // Runs the bindings, then the listeners. A binding whose target is gone or has no such method
  // logs an error naming `what` (e.g. "onClick of 'Play'") and the others still run.
  void Invoke(GameObject* owner, std::string_view what) const;

 private:
  std::vector<std::function<void()>> listeners_;
};

template <>
struct FieldCodec<UIEvent> {
  static void Read(const Json& j, UIEvent& out, ReadContext& ctx);
  static Json Write(const UIEvent& e);
  static void VisitRefs(UIEvent& e, RefVisitor& vis);
};

}  // namespace mb

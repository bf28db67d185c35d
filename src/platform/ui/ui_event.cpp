/*
 * Runs a UI event's bindings by method name and converts them to and from scene JSON. Reading
 * parses each entry and then checks its names against the type registry, while finding the actual
 * object and component waits until Invoke. Writing and reference visiting cover only the bindings;
 * listeners added from code never reach the file.
 */
#include "platform/ui/ui_event.h"

#include "platform/core/log.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace mb {

void UIEvent::Invoke(GameObject* owner, std::string_view what) const {
  // Copies: a handler may destroy the owner, or rebind the event.
  const std::vector<UIEventBinding> calls = bindings;
  // Both lists are fixed from here: a listener added by a handler first runs on the next Invoke,
  // and one removed by a handler still runs this time.
  const auto listeners = listeners_;
  for (const UIEventBinding& b : calls) {
    // Only a target that was never set falls back to the owner. One that was set but no longer
    // resolves gives null and is logged, so the call never lands on the wrong object.
    GameObject* target = b.target.IsEmpty() ? owner : b.target.get();
    if (!target) {
      Log::Error(std::string(what) + ": the target of '" + b.method + "' is gone");
      continue;
    }
    Component* receiver = nullptr;
    for (const auto& c : target->components()) {
      if (c->state().destroyed) continue;
      // With no component named, the first live component in the object's order that has the
      // method wins.
      if (!b.component.empty() && c->typeInfo().name != b.component) continue;
      if (c->typeInfo().FindMethod(b.method)) {
        receiver = c.get();
        break;
      }
    }
    if (!receiver) {
      Log::Error(std::string(what) + ": no component" +
                 (b.component.empty() ? std::string() : " " + b.component) + " on '" +
                 target->name() + "' has a method '" + b.method + "'");
      continue;
    }
    // Called after the search loop has ended, so a handler that adds or removes components cannot
    // disturb that iteration.
    CallMethod(receiver, b.method, b.arg);
  }
  for (const auto& l : listeners) l();
}

namespace {

void ReadBinding(const Json& j, UIEventBinding& b, ReadContext& ctx) {
  if (j.is_string()) {
    b.method = j.get<std::string>();
    if (b.method.empty()) ctx.Fail("a method name");
    return;
  }
  if (!j.is_object()) return ctx.Fail("a method name or {\"target\", \"method\", \"arg\"}");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    ReadContext::Scope s(ctx, key);
    if (key == "target") {
      FieldCodec<Ref<GameObject>>::Read(it.value(), b.target, ctx);
    } else if (key == "component") {
      FieldCodec<std::string>::Read(it.value(), b.component, ctx);
    } else if (key == "method") {
      FieldCodec<std::string>::Read(it.value(), b.method, ctx);
    } else if (key == "arg") {
      if (!MethodArg::FromJson(it.value(), b.arg)) ctx.Fail("an int, float, bool or string");
    } else {
      ctx.Fail("one of target, component, method, arg");
    }
  }
  if (b.method.empty()) ctx.Fail("a \"method\"");
}

// A binding's names are data: checked against the registered types when the file loads, so a
// misspelt method or component is a load error naming the file and field, not a silent click.
void CheckBinding(const UIEventBinding& b, ReadContext& ctx) {
  // An empty method has already been reported by ReadBinding, and after any earlier failure the
  // names may be half read.
  if (b.method.empty() || ctx.failed()) return;
  std::string expected = TypeRegistry::Get().CheckCall(b.component, b.method, b.arg);
  if (!expected.empty()) ctx.Fail(expected);
}

Json WriteArg(const MethodArg& a) {
  switch (a.kind) {
    case MethodArg::Kind::Int:
      return a.i;
    case MethodArg::Kind::Float:
      return a.f;
    case MethodArg::Kind::Bool:
      return a.b;
    case MethodArg::Kind::String:
      return a.s;
    case MethodArg::Kind::None:
    default:
      return nullptr;
  }
}

}  // namespace

void FieldCodec<UIEvent>::Read(const Json& j, UIEvent& out, ReadContext& ctx) {
  std::vector<UIEventBinding> bindings;
  // Null is accepted and means no bindings, the same result as an empty array.
  if (j.is_null()) {
  } else if (j.is_array()) {
    bindings.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      ReadContext::Scope s(ctx, i);
      ReadBinding(j[i], bindings[i], ctx);
      CheckBinding(bindings[i], ctx);
    }
  } else {
    bindings.resize(1);
    ReadBinding(j, bindings[0], ctx);
    CheckBinding(bindings[0], ctx);
  }
  // Replaces whatever bindings were there rather than adding to them.
  out.bindings = std::move(bindings);
}

// The output is an array whatever form was read: "PlayButton" comes back as [{"method":
// "PlayButton"}]. Fields left at their defaults are omitted.
Json FieldCodec<UIEvent>::Write(const UIEvent& e) {
  Json a = Json::array();
  for (const UIEventBinding& b : e.bindings) {
    Json o = Json::object();
    if (!b.target.IsEmpty()) o["target"] = FieldCodec<Ref<GameObject>>::Write(b.target);
    if (!b.component.empty()) o["component"] = b.component;
    o["method"] = b.method;
    if (b.arg.kind != MethodArg::Kind::None) o["arg"] = WriteArg(b.arg);
    a.push_back(o);
  }
  return a;
}

void FieldCodec<UIEvent>::VisitRefs(UIEvent& e, RefVisitor& vis) {
  for (UIEventBinding& b : e.bindings) vis.Visit(b.target);
}

}  // namespace mb

/*
 * Turns JSON into field values, references and call arguments, turns fields back into JSON, and
 * looks up component types by name. The field readers share one ReadContext: nested Scope objects
 * lengthen and shorten its pointer, and Fail stores that pointer with the message. ReadRecord
 * walks a JSON object and hands each value to the read function of the matching FieldInfo, while
 * ResolveRefJson asks the context for the object behind a path. CheckCall tests a call by name
 * through ArgFits, and ConvertArg does the conversion, so those two must accept the same pairs of
 * kinds.
 */
#include "platform/scene/reflection.h"

#include <cstdlib>
#include <limits>

#include "platform/core/log.h"
#include "platform/scene/component.h"

namespace mb {

// ---------------------------------------------------------------------------------------------
// ReadContext

namespace {
// Escapes a key for use as one JSON Pointer segment: "a/b~c" becomes "a~1b~0c". Each character is
// handled once, so the '~' written for an escape is not escaped again.
std::string EscapePointer(std::string_view key) {
  std::string out;
  for (char ch : key) {
    if (ch == '~') {
      out += "~0";
    } else if (ch == '/') {
      out += "~1";
    } else {
      out += ch;
    }
  }
  return out;
}
}  // namespace

// An empty error_ means no fault so far, which is what failed() tests. An empty pointer stands for
// the document's root and is shown as "/"; a deeper fault reads like "/objects/0/tag: expected
// ...".
void ReadContext::Fail(const std::string& expected) {
  if (!error_.empty()) return;
  error_ = (pointer_.empty() ? std::string("/") : pointer_) + ": expected " + expected;
}

ReadContext::Scope::Scope(ReadContext& ctx, std::string_view key)
    : ctx_(ctx), oldSize_(ctx.pointer_.size()) {
  ctx_.pointer_ += "/" + EscapePointer(key);
}

ReadContext::Scope::Scope(ReadContext& ctx, size_t index)
    : ctx_(ctx), oldSize_(ctx.pointer_.size()) {
  ctx_.pointer_ += "/" + std::to_string(index);
}

// Cuts the pointer back to its length before this segment. That is only right when scopes end in
// the reverse order of their creation, so keep them as local variables.
ReadContext::Scope::~Scope() { ctx_.pointer_.resize(oldSize_); }

// ---------------------------------------------------------------------------------------------
// Method arguments

bool MethodArg::FromJson(const Json& j, MethodArg& out) {
  // `out` is assigned only on the paths that succeed; arrays, objects and numbers that are turned
  // down leave it as it was.
  if (j.is_null()) {
    out = MethodArg();
  } else if (j.is_boolean()) {
    out = MethodArg(j.get<bool>());
  } else if (j.is_number_integer()) {
    // The upper bound is tested by signedness because a large unsigned value wraps when read as
    // int64_t: 2^64 - 1 comes out as -1 and passes the lower bound, so only the unsigned
    // comparison rejects it. 3000000000 fails the same test, being above 2147483647.
    if (j.get<int64_t>() < std::numeric_limits<int>::min() ||
        (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                                : j.get<int64_t>() > std::numeric_limits<int>::max())) {
      return false;
    }
    out = MethodArg(j.get<int>());
  } else if (j.is_number()) {
    // Integers were taken by the branch above, so this one sees numbers written with a fraction or
    // exponent. 3.0 therefore becomes a Float, which an int parameter still accepts through
    // ArgFits.
    float f = 0;
    if (!detail::ReadFinite(j, f)) return false;
    out = MethodArg(f);
  } else if (j.is_string()) {
    out = MethodArg(j.get<std::string>());
  } else {
    return false;
  }
  return true;
}

namespace detail {

namespace {
// The words are made to stand before " argument" in messages, as in "takes no argument" or "takes
// an int argument".
const char* KindName(MethodArg::Kind k) {
  switch (k) {
    case MethodArg::Kind::None:
      return "no";
    case MethodArg::Kind::Int:
      return "an int";
    case MethodArg::Kind::Float:
      return "a float";
    case MethodArg::Kind::Bool:
      return "a bool";
    case MethodArg::Kind::String:
      return "a string";
  }
  return "?";
}
}  // namespace

// Must stay in step with ConvertArg, or CheckCall would pass a binding that fails when it is
// invoked. A float fits an int parameter only when it is whole: 3.0 does, while 2.5 becomes 2 and
// no longer compares equal. Nothing converts to or from a string, and a bool does not pass as an
// int.
bool ArgFits(const MethodArg& arg, MethodArg::Kind want) {
  using K = MethodArg::Kind;
  if (arg.kind == want) return true;
  if (want == K::Float && arg.kind == K::Int) return true;
  if (want == K::Int && arg.kind == K::Float && float(int(arg.f)) == arg.f) return true;
  return want == K::Bool && arg.kind == K::Int;
}

bool ConvertArg(const MethodArg& arg, MethodArg::Kind want, MethodArg& out,
                std::string_view method) {
  using K = MethodArg::Kind;
  // On failure `out` is left holding the unconverted argument, so callers have to look at the
  // result before using it.
  out = arg;
  if (arg.kind == want) return true;
  if (want == K::Float && arg.kind == K::Int) {
    out = MethodArg(float(arg.i));
    return true;
  }
  if (want == K::Int && arg.kind == K::Float && float(int(arg.f)) == arg.f) {
    out = MethodArg(int(arg.f));
    return true;
  }
  if (want == K::Bool && arg.kind == K::Int) {
    out = MethodArg(arg.i != 0);
    return true;
  }
  Log::Error("method '" + std::string(method) + "' takes " + KindName(want) + " argument, got " +
             KindName(arg.kind));
  return false;
}

bool ReadColor(const Json& j, Color& out, ReadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    // Seven characters are '#' and six digits, nine are '#' and eight; the length test keeps short
    // forms such as "#fff" out.
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      char* end = nullptr;
      unsigned long v = std::strtoul(s.c_str() + 1, &end, 16);
      // strtoul leaves `end` at the first character it does not take, so "#ff80g0" stops at the
      // 'g' and ends in the fault below.
      if (*end == '\0') {
        // Six digits get an opaque alpha appended, so that both forms unpack alike: "#ff8000"
        // gives 0xff8000, then 0xff8000ff, and so red 1, green 128/255 (about 0.5), blue 0, alpha
        // 1.
        if (s.size() == 7) v = (v << 8) | 0xff;
        out = Color(float((v >> 24) & 0xff) / 255.0f, float((v >> 16) & 0xff) / 255.0f,
                    float((v >> 8) & 0xff) / 255.0f, float(v & 0xff) / 255.0f);
        return true;
      }
    }
    ctx.Fail("a colour \"#rrggbb\" or \"#rrggbbaa\"");
    return false;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha starts at 1 and keeps that value when the array has three numbers. Array parts are
    // used as they are, without the division by 255 that the hex form needs.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!ReadFinite(j[i], v[i])) {
        // The index joins the pointer only once a fault is certain, which spares good colours the
        // string work.
        ReadContext::Scope s(ctx, i);
        ctx.Fail(kFiniteNumber);
        return false;
      }
    }
    out = Color(v[0], v[1], v[2], v[3]);
    return true;
  }
  ctx.Fail("a colour [r, g, b], [r, g, b, a] or \"#rrggbb\"");
  return false;
}

Object* ResolveRefJson(const Json& j, ReadContext& ctx, int targetKind,
                       bool (*matches)(const Component*), const char* typeName) {
  // Null is a valid empty reference. Failures return null too, so a caller tells them apart by
  // ctx.failed().
  if (j.is_null()) return nullptr;
  GameObject* go = nullptr;
  std::string where;
  // The size test refuses an object with further keys, so one holding both "ref" and "template" is
  // a fault and not a silent choice between them.
  if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
    where = j["ref"].get<std::string>();
    go = ctx.ResolvePath(where);
    if (!go) {
      ReadContext::Scope s(ctx, "ref");
      ctx.Fail("a path to an object in this file, got '" + where + "'");
      return nullptr;
    }
  } else if (j.is_object() && j.size() == 1 && j.contains("template") &&
             j["template"].is_string()) {
    where = j["template"].get<std::string>();
    ReadContext::Scope s(ctx, "template");
    go = ctx.ResolveTemplate(where);
    if (!go) return nullptr;  // the loader reported why
  } else {
    ctx.Fail("{\"ref\": \"path\"}, {\"template\": \"path\"} or null");
    return nullptr;
  }
  switch (targetKind) {
    case kRefGameObject:
      return go;
    case kRefTransform:
      return &go->transform();
    default:
      // The first component that `matches` accepts wins, in the object's component order. The
      // "ref" or "template" scope has closed by now, so a fault here points at the field itself.
      for (const auto& c : go->components()) {
        if (matches(c.get())) return c.get();
      }
      ctx.Fail(std::string("an object with the ") + typeName + " component the field needs at '" +
               where + "'");
      return nullptr;
  }
}

Json WriteRefJson(const Object* o) {
  if (!o) return nullptr;
  if (auto* go = dynamic_cast<const GameObject*>(o)) return Json{{"ref", go->name()}};
  if (auto* t = dynamic_cast<const Transform*>(o)) return Json{{"ref", t->gameObject().name()}};
  if (auto* c = dynamic_cast<const Component*>(o)) return Json{{"ref", c->name()}};
  return nullptr;
}

void ReadRecord(const Json& j, void* obj, const std::vector<FieldInfo>& fields, ReadContext& ctx,
                const char* recordName) {
  if (!j.is_object()) return ctx.Fail(std::string("an object (") + recordName + ")");
  // Walks the JSON and not the field list, so a field the file leaves out keeps the value `obj`
  // already had.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const FieldInfo* field = nullptr;
    for (const FieldInfo& f : fields) {
      if (f.name == it.key()) field = &f;
    }
    // Tested before the Scope opens and before any message is built; skipped members leave no
    // trace in the context.
    if (!field && ctx.skipUnknownFields()) continue;
    ReadContext::Scope s(ctx, it.key());
    if (!field) {
      std::string names;
      for (const FieldInfo& f : fields) names += (names.empty() ? "" : ", ") + f.name;
      ctx.Fail("a known field (one of: " + names + "), got '" + it.key() + "'");
      return;
    }
    field->read(it.value(), obj, ctx);
    if (ctx.failed()) return;
  }
}

Json WriteRecord(const void* obj, const std::vector<FieldInfo>& fields) {
  Json out = Json::object();
  for (const FieldInfo& f : fields) out[f.name] = f.write(obj);
  return out;
}

void VisitRecordRefs(void* obj, const std::vector<FieldInfo>& fields, RefVisitor& vis) {
  for (const FieldInfo& f : fields) {
    // An empty std::function throws when called, so fields without handles have to be passed over.
    if (f.visitRefs) f.visitRefs(obj, vis);
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Registry

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (const FieldInfo& f : fields) {
    // The result points into the `fields` vector and is valid only while that vector is not
    // changed.
    if (f.name == n) return &f;
  }
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
  for (const MethodInfo& m : methods) {
    if (m.name == n) return &m;
  }
  return nullptr;
}

TypeRegistry& TypeRegistry::Get() {
  // Built on the first call, so types can register from static initialisers in any source file,
  // whatever order those run in.
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  // The map is keyed by std::string and has no lookup by string_view, hence the temporary string.
  auto it = types_.find(std::string(name));
  return it == types_.end() ? nullptr : it->second.get();
}

std::string TypeRegistry::CheckCall(std::string_view component, std::string_view method,
                                    const MethodArg& arg) const {
  const std::string name(method);
  std::string takes;  // what the methods of that name take, when none fits the argument
  // Returns true when the type has the method and the argument fits. A method with another
  // parameter kind is noted in `takes`, so an empty `takes` afterwards means that no type looked
  // at has a method of that name.
  auto consider = [&](const TypeInfo& type) {
    const MethodInfo* m = type.FindMethod(method);
    if (!m) return false;
    if (detail::ArgFits(arg, m->parameter)) return true;
    takes += std::string(takes.empty() ? "" : ", ") + type.name + "." + name + " takes " +
             detail::KindName(m->parameter) + " argument";
    return false;
  };
  if (!component.empty()) {
    const TypeInfo* type = Find(component);
    if (!type) return "a registered component type, not '" + std::string(component) + "'";
    if (consider(*type)) return {};
    if (takes.empty()) return "a method of " + type->name + "; it has no '" + name + "'";
  } else {
    std::vector<const TypeInfo*> types = All();  // by name: the same message every run
    std::sort(types.begin(), types.end(),
              [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    for (const TypeInfo* type : types) {
      if (consider(*type)) return {};
    }
    if (takes.empty()) return "a method some registered component has; none has '" + name + "'";
  }
  // Reached only when the name exists but no parameter fits, as in "an argument that fits:
  // Bike.Shift takes an int argument, got a string".
  return "an argument that fits: " + takes + ", got " + detail::KindName(arg.kind);
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  // The order is that of the hash map and may change between builds; callers that need a steady
  // order sort the list, as CheckCall does.
  for (const auto& [name, info] : types_) out.push_back(info.get());
  return out;
}

TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
  TypeInfo& ref = *info;
  // std::move is only a cast, so info->name can still be read for the key; the pointer is emptied
  // when the assignment runs. The TypeInfo itself stays at its address when the map grows, which
  // keeps `ref` and the results of Find valid. Names must be unique, since a second type of the
  // same name would replace and destroy the first.
  types_[info->name] = std::move(info);
  return ref;
}

}  // namespace mb

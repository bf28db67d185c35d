// The component registry: each component type registers its fields and callable methods once,
// by name. The same registry serves scene files, delayed calls and messages by name, UI button
// bindings and the debug inspector.
//
//   void BikeControl::Reflect(mb::Reflector& r) {
//     r.Field("bikeSetting", &BikeControl::bikeSetting);
//     r.Method("ShiftUp", &BikeControl::ShiftUp);
//   }
//
// Field types: bool, integers, float, double, std::string, Vector2/3/4, Quaternion (Euler
// degrees in files), Color, enums (as integers, or names through EnumNames<E>), Ref<GameObject>,
// Ref<Transform>, Ref<component>, std::vector and std::array of these, and records (structs with
// a static Reflect(Reflector&)). Subsystems add codecs for their asset types by specialising
// FieldCodec.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/object.h"

namespace mb {

using Json = nlohmann::json;

class Component;
class GameObject;
class Transform;
class Routine;
class Reflector;

// ---------------------------------------------------------------------------------------------
// Reading fields from files.

class ReadContext {
 public:
  virtual ~ReadContext() = default;
  // The object at `path` inside the file being read, or null.
  virtual GameObject* ResolvePath(const std::string& path) = 0;
  // The template asset at `path` (loaded on demand), or null after reporting an error.
  virtual GameObject* ResolveTemplate(const std::string& path) = 0;

  // Reports a fault at the current JSON pointer. The first fault wins; reading goes on but
  // the whole file is rejected.
  void Fail(const std::string& expected);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& pointer() const { return pointer_; }

  // Replies from outside (a web feed) may carry members a record does not know: readers of
  // such text skip them instead of failing. Scene files stay strict.
  void SetSkipUnknownFields(bool skip) { skipUnknownFields_ = skip; }
  bool skipUnknownFields() const { return skipUnknownFields_; }

  // Scoped JSON pointer segments.
  class Scope {
   public:
    Scope(ReadContext& ctx, std::string_view key);
    Scope(ReadContext& ctx, size_t index);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ReadContext& ctx_;
    size_t oldSize_;
  };

 protected:
  void SetPointer(std::string p) { pointer_ = std::move(p); }

 private:
  std::string pointer_;
  std::string error_;
  bool skipUnknownFields_ = false;
};

// Visits every handle inside a field (used to remap references when cloning a tree).
class RefVisitor {
 public:
  virtual ~RefVisitor() = default;
  virtual void Visit(RefBase& ref) = 0;
};

// Optional names for enum values in files: specialise with
//   template <> struct EnumNames<Mode> { static constexpr std::array<const char*, 2> names{...}; };
// where names[i] is the name of value i.
template <class E>
struct EnumNames {};

template <class T, class Enable = void>
struct FieldCodec;  // Read(const Json&, T&, ReadContext&), Write(const T&) -> Json,
                    // optional VisitRefs(T&, RefVisitor&)

template <class T>
concept HasVisitRefs = requires(T& v, RefVisitor& vis) {
  FieldCodec<T>::VisitRefs(v, vis);
};

template <class T>
concept IsRecord = requires(Reflector& r) {
  T::Reflect(r);
}
&&!std::is_base_of_v<Object, T>;

// ---------------------------------------------------------------------------------------------
// Method arguments for calls by name (messages, delayed calls, button bindings).

struct MethodArg {
  enum class Kind { None, Int, Float, Bool, String };
  Kind kind = Kind::None;
  int i = 0;
  float f = 0;
  bool b = false;
  std::string s;

  MethodArg() = default;
  MethodArg(int v) : kind(Kind::Int), i(v) {}
  MethodArg(float v) : kind(Kind::Float), f(v) {}
  MethodArg(bool v) : kind(Kind::Bool), b(v) {}
  MethodArg(std::string v) : kind(Kind::String), s(std::move(v)) {}
  MethodArg(const char* v) : kind(Kind::String), s(v) {}
  // From a JSON scalar (button bindings in files); null gives None.
  static bool FromJson(const Json& j, MethodArg& out);
};

struct FieldInfo {
  std::string name;
  std::function<void(const Json&, void* obj, ReadContext&)> read;
  std::function<Json(const void* obj)> write;
  std::function<void(const void* src, void* dst)> copy;
  std::function<void(void* obj, RefVisitor&)> visitRefs;  // empty when the field holds no handle
};

struct MethodInfo {
  std::string name;
  MethodArg::Kind parameter = MethodArg::Kind::None;
  // Calls the method; false (after logging) when the argument does not fit.
  std::function<bool(Component*, const MethodArg&)> invoke;
};

namespace detail {
// Non-template helpers for handle fields (defined with the scene code).
Object* ResolveRefJson(const Json& j, ReadContext& ctx, int targetKind,
                       bool (*matches)(const Component*), const char* typeName);
Json WriteRefJson(const Object* o);
bool ConvertArg(const MethodArg& arg, MethodArg::Kind want, MethodArg& out,
                std::string_view method);
// Whether ConvertArg would accept `arg` for a parameter of kind `want` (no log).
bool ArgFits(const MethodArg& arg, MethodArg::Kind want);
void StartRoutineFromMethod(Component* owner, Routine&& routine);
inline void* FieldOwner(void* o) { return o; }
}  // namespace detail

class Reflector {
 public:
  template <class C, class F>
  void Field(std::string_view name, F C::*member);

  template <class C, class R, class... A>
  void Method(std::string_view name, R (C::*fn)(A...));

  // Pulls in the fields and methods a base class registers.
  template <class B>
  void Base() {
    B::Reflect(*this);
  }

  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

 private:
  template <class C>
  static C* Cast(void* o);
  template <class C, class R, class F>
  void AddMethod(std::string_view name, F&& call, MethodArg::Kind kind);
};

// Callbacks a component type overrides (the engine only visits components that have them).
enum CallbackBits : uint32_t {
  kCbUpdate = 1u << 0,
  kCbFixedUpdate = 1u << 1,
  kCbLateUpdate = 1u << 2,
  kCbAnimatorIK = 1u << 3,
  kCbGUI = 1u << 4,
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  uint32_t callbacks = 0;
  // Engine parts (physics bodies, renderers, sources...) declare a negative awake order so that
  // they are fully built before any game component's Awake in the same batch.
  int awakeOrder = 0;

  const FieldInfo* FindField(std::string_view n) const;
  const MethodInfo* FindMethod(std::string_view n) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& Get();
  template <class T>
  const TypeInfo& Register(std::string_view name);
  const TypeInfo* Find(std::string_view name) const;
  std::vector<const TypeInfo*> All() const;
  // Checks a call by name that data asks for (a button binding): `method` on the type
  // `component` (or, when empty, on any registered type) taking `arg`. Returns what was
  // expected instead ("a method some registered component has; none has 'PlayButon'"), or
  // empty when some registered type answers.
  std::string CheckCall(std::string_view component, std::string_view method,
                        const MethodArg& arg) const;

 private:
  TypeInfo& Add(std::unique_ptr<TypeInfo> info);
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>> types_;
};

// Declares the registry hooks of a component class; put it first in the class body.
#define MB_COMPONENT(T)                                                            \
 public:                                                                           \
  static const ::mb::TypeInfo& StaticType() {                                      \
    static const ::mb::TypeInfo& info = ::mb::TypeRegistry::Get().Register<T>(#T); \
    return info;                                                                   \
  }                                                                                \
  const ::mb::TypeInfo& typeInfo() const override { return StaticType(); }         \
                                                                                   \
 private:

}  // namespace mb

#include "platform/scene/reflection_impl.h"

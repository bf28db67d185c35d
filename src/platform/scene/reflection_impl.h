// Template definitions of reflection.h (included from there; not a public header of its own).
#pragma once

#include <cmath>
#include <limits>

namespace mb {

// ---------------------------------------------------------------------------------------------
// Codecs for the built-in field types.

template <>
struct FieldCodec<bool> {
  // On a mismatch this reports what was expected and returns without touching out. Numbers are not
  // accepted in place of a boolean, so 0 and 1 fail.
  static void Read(const Json& j, bool& out, ReadContext& ctx) {
    if (!j.is_boolean()) return ctx.Fail("a boolean");
    out = j.get<bool>();
  }
  static Json Write(const bool& v) { return v; }
};

// bool is excluded because it is an integral type too and would otherwise match both this codec
// and the one above.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  // The range is checked in the form the JSON value is held in, before any narrowing. For uint8_t,
  // 255 passes, while 256 and -1 fail instead of wrapping to 0 and 255.
  static void Read(const Json& j, T& out, ReadContext& ctx) {
    using Limits = std::numeric_limits<T>;
    if (!j.is_number()) return ctx.Fail("an integer");
    bool fits = false;
    // This test has to come first: is_number_integer is also true for unsigned values, and reading
    // a value above the int64_t maximum as int64_t would change it.
    if (j.is_number_unsigned()) {
      fits = j.get<uint64_t>() <= uint64_t(Limits::max());
    } else if (j.is_number_integer()) {
      int64_t i = j.get<int64_t>();
      // A negative value is refused for an unsigned T before the cast to uint64_t, which would
      // otherwise turn -1 into a huge positive number.
      fits = Limits::is_signed ? (i >= int64_t(Limits::lowest()) && i <= int64_t(Limits::max()))
                               : (i >= 0 && uint64_t(i) <= uint64_t(Limits::max()));
    } else {
      // 2^digits is exact in a double and one past the largest value (max itself may not be).
      double d = j.get<double>();
      // A number written with a fraction or exponent is accepted when it is whole, so 2.0 and 1e2
      // work and 2.5 fails the floor test. For uint8_t digits is 8, so the upper bound is d < 256;
      // for int32_t digits is 31 and the bound is 2147483648.
      fits = std::isfinite(d) && std::floor(d) == d && d >= double(Limits::lowest()) &&
             d < std::ldexp(1.0, Limits::digits);
    }
    if (!fits) {
      return ctx.Fail("an integer in range " + std::to_string(Limits::lowest()) + " ... " +
                      std::to_string(Limits::max()));
    }
    // The conversion is made from the form that was just checked, so the cast from double cannot
    // leave the range of T.
    out = j.is_number_float() ? T(j.get<double>()) : j.get<T>();
  }
  static Json Write(const T& v) { return v; }
};

namespace detail {
// What a number field expects when it gets something else or a value that is not finite once
// stored (1e39 is a fine double but an infinite float).
inline const char* kFiniteNumber = "a number of magnitude at most 3.4e38";

// Returns false without reporting, so each caller can word its own error and choose the JSON
// pointer for it. out is written only on success. The magnitude is compared as a double before the
// cast, because T(d) would already have lost an overflowing value.
template <class T>
bool ReadFinite(const Json& j, T& out) {
  if (!j.is_number()) return false;
  double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<T>::max())) return false;
  out = T(d);
  return true;
}
}  // namespace detail

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(const Json& j, T& out, ReadContext& ctx) {
    T v{};
    if (!detail::ReadFinite(j, v)) {
      return ctx.Fail(std::is_same_v<T, float> ? detail::kFiniteNumber : "a finite number");
    }
    out = v;
  }
  static Json Write(const T& v) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static void Read(const Json& j, std::string& out, ReadContext& ctx) {
    if (!j.is_string()) return ctx.Fail("a string");
    out = j.get<std::string>();
  }
  static Json Write(const std::string& v) { return v; }
};

namespace detail {
// Writes elements to out as it goes, so a failure at index 2 leaves the first two already stored.
// The vector codecs below therefore pass a local array and assign their target only when this
// returns true.
template <int N>
bool ReadFloats(const Json& j, float* out, ReadContext& ctx, const char* what) {
  // The length must match exactly. A wrong shape is reported at the array itself, with the
  // caller's wording.
  if (!j.is_array() || j.size() != size_t(N)) {
    ctx.Fail(what);
    return false;
  }
  for (int i = 0; i < N; ++i) {
    if (!ReadFinite(j[size_t(i)], out[i])) {
      // The scope is opened just for the failing element, so the error's pointer ends in its
      // index, such as /position/1.
      ReadContext::Scope s(ctx, size_t(i));
      ctx.Fail(kFiniteNumber);
      return false;
    }
  }
  return true;
}
}  // namespace detail

template <>
struct FieldCodec<Vector2> {
  static void Read(const Json& j, Vector2& out, ReadContext& ctx) {
    float v[2];
    if (detail::ReadFloats<2>(j, v, ctx, "an array of 2 numbers")) out = {v[0], v[1]};
  }
  static Json Write(const Vector2& v) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<Vector3> {
  static void Read(const Json& j, Vector3& out, ReadContext& ctx) {
    float v[3];
    if (detail::ReadFloats<3>(j, v, ctx, "an array of 3 numbers")) out = {v[0], v[1], v[2]};
  }
  static Json Write(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
};

template <>
struct FieldCodec<Vector4> {
  static void Read(const Json& j, Vector4& out, ReadContext& ctx) {
    float v[4];
    if (detail::ReadFloats<4>(j, v, ctx, "an array of 4 numbers")) out = {v[0], v[1], v[2], v[3]};
  }
  static Json Write(const Vector4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quaternion> {
  // The file form has three numbers while the field holds a quaternion, so Read and Write convert
  // in opposite directions. A written rotation may come back as different angles that describe the
  // same orientation.
  static void Read(const Json& j, Quaternion& out, ReadContext& ctx) {
    float v[3];
    if (detail::ReadFloats<3>(j, v, ctx, "Euler angles [x, y, z] in degrees")) {
      out = math::Euler(v[0], v[1], v[2]);
    }
  }
  static Json Write(const Quaternion& q) {
    Vector3 e = math::ToEuler(q);
    return Json::array({e.x, e.y, e.z});
  }
};

namespace detail {
bool ReadColor(const Json& j, Color& out, ReadContext& ctx);
}

// Colours: [r, g, b] or [r, g, b, a] in 0 ... 1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
  // The bool result is dropped because the codec interface reports failures through ctx.
  static void Read(const Json& j, Color& out, ReadContext& ctx) { detail::ReadColor(j, out, ctx); }
  static Json Write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
};

// Satisfied when EnumNames has a names member for E. Without one, the enum codec below handles
// numbers alone, and its name branches are not compiled.
template <class E>
concept HasEnumNames = requires {
  EnumNames<E>::names;
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  using U = std::underlying_type_t<E>;
  // A string is looked up by name when the enum has names; otherwise the value must be an integer.
  static void Read(const Json& j, E& out, ReadContext& ctx) {
    if constexpr (HasEnumNames<E>) {
      if (j.is_string()) {
        const auto& names = EnumNames<E>::names;
        for (size_t i = 0; i < names.size(); ++i) {
          if (j.get<std::string>() == names[i]) {
            // The position in the table is the enumerator's value, so names must follow the
            // enumerators from 0 without gaps. With names {"Off", "On"}, "On" is found at i = 1
            // and becomes E(1).
            out = E(i);
            return;
          }
        }
        // No name matched, so the error lists the accepted ones, separated by commas.
        std::string all;
        for (const char* n : names) all += std::string(all.empty() ? "" : ", ") + n;
        return ctx.Fail("one of " + all);
      }
    }
    // A string for an enum without names also ends here, as does a number with a decimal point,
    // even 1.0.
    if (!j.is_number_integer()) return ctx.Fail("an enumeration value");
    out = E(j.get<U>());
  }
  static Json Write(const E& v) {
    if constexpr (HasEnumNames<E>) {
      // A negative enumerator becomes a very large size_t, fails the bounds test and is written as
      // a number, as is a value past the end of the table. The reader accepts both forms.
      size_t i = size_t(v);
      if (i < EnumNames<E>::names.size()) return EnumNames<E>::names[i];
    }
    return U(v);
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Read(const Json& j, std::vector<T>& out, ReadContext& ctx) {
    if (!j.is_array()) return ctx.Fail("an array");
    // Items are read into a new vector of default elements, so the list in the file replaces the
    // old contents instead of merging with them. An empty array clears the field.
    std::vector<T> items(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      ReadContext::Scope s(ctx, i);
      FieldCodec<T>::Read(j[i], items[i], ctx);
    }
    out = std::move(items);
  }
  static Json Write(const std::vector<T>& v) {
    Json a = Json::array();
    for (const T& item : v) a.push_back(FieldCodec<T>::Write(item));
    return a;
  }
  // Exists only when the element type can hold references. HasVisitRefs then carries through
  // nesting: a vector of vectors of Ref is visited, while a vector of int offers no visitor and is
  // skipped by Reflector::Field.
  static void VisitRefs(std::vector<T>& v, RefVisitor& vis) requires HasVisitRefs<T> {
    for (T& item : v) FieldCodec<T>::VisitRefs(item, vis);
  }
};

template <class T, size_t N>
struct FieldCodec<std::array<T, N>> {
  // Unlike the vector codec, this reads straight into out, so elements before a failing one have
  // already changed. The length is part of the type, so a shorter or longer list is refused before
  // an element is touched.
  static void Read(const Json& j, std::array<T, N>& out, ReadContext& ctx) {
    if (!j.is_array() || j.size() != N) return ctx.Fail("an array of " + std::to_string(N));
    for (size_t i = 0; i < N; ++i) {
      ReadContext::Scope s(ctx, i);
      FieldCodec<T>::Read(j[i], out[i], ctx);
    }
  }
  static Json Write(const std::array<T, N>& v) {
    Json a = Json::array();
    for (const T& item : v) a.push_back(FieldCodec<T>::Write(item));
    return a;
  }
  static void VisitRefs(std::array<T, N>& v, RefVisitor& vis) requires HasVisitRefs<T> {
    for (T& item : v) FieldCodec<T>::VisitRefs(item, vis);
  }
};

// Handles: {"ref": "path/in/file"}, {"template": "templates/path"} or null.
namespace detail {
enum RefTargetKind { kRefGameObject = 0, kRefTransform = 1, kRefComponent = 2 };
template <class T>
bool MatchesComponent(const Component* c) {
  // The branch is chosen at compile time, so dynamic_cast is not instantiated for a T outside the
  // Component hierarchy. For a component type, an object of a class derived from T matches as
  // well.
  if constexpr (std::is_base_of_v<Component, T>) {
    return dynamic_cast<const T*>(c) != nullptr;
  } else {
    return false;
  }
}
// Turns the static type T into a value that the untemplated resolver can receive at run time.
// Types other than GameObject and Transform count as components, and MatchesComponent then narrows
// them to the exact T.
template <class T>
constexpr int RefKindOf() {
  if constexpr (std::is_same_v<T, GameObject>) {
    return kRefGameObject;
  } else if constexpr (std::is_same_v<T, Transform>) {
    return kRefTransform;
  } else {
    return kRefComponent;
  }
}
}  // namespace detail

template <class T>
struct FieldCodec<Ref<T>> {
  // The resolver works on plain Object pointers and learns about T from the kind and the matcher
  // function. A path can be resolved only once its target exists, which is why scene loading reads
  // component fields after building the objects.
  static void Read(const Json& j, Ref<T>& out, ReadContext& ctx) {
    Object* o = detail::ResolveRefJson(j, ctx, detail::RefKindOf<T>(), &detail::MatchesComponent<T>,
                                       "object");
    out.Reset(o);
  }
  static Json Write(const Ref<T>& r) { return detail::WriteRefJson(r.object()); }
  static void VisitRefs(Ref<T>& r, RefVisitor& vis) { vis.Visit(r); }
};

// Records: structs with a static Reflect(Reflector&).
namespace detail {
template <class T>
const std::vector<FieldInfo>& RecordFields() {
  // Reflect runs once per record type, on first use, and the list then lives until the program
  // ends, so callers may keep the reference. Reflect just stores closures and does not look up
  // nested records, so a record that holds a vector of its own type does not re-enter this
  // initialization.
  static const std::vector<FieldInfo> fields = [] {
    Reflector r;
    T::Reflect(r);
    return std::move(r.fields);
  }();
  return fields;
}
void ReadRecord(const Json& j, void* obj, const std::vector<FieldInfo>& fields, ReadContext& ctx,
                const char* recordName);
Json WriteRecord(const void* obj, const std::vector<FieldInfo>& fields);
void VisitRecordRefs(void* obj, const std::vector<FieldInfo>& fields, RefVisitor& vis);
}  // namespace detail

template <class T>
struct FieldCodec<T, std::enable_if_t<IsRecord<T>>> {
  // &out is passed as a T pointer turned into void*, which is the form Reflector::Cast expects for
  // a type that is not a component.
  static void Read(const Json& j, T& out, ReadContext& ctx) {
    detail::ReadRecord(j, &out, detail::RecordFields<T>(), ctx, "record");
  }
  static Json Write(const T& v) { return detail::WriteRecord(&v, detail::RecordFields<T>()); }
  static void VisitRefs(T& v, RefVisitor& vis) {
    detail::VisitRecordRefs(&v, detail::RecordFields<T>(), vis);
  }
};

// ---------------------------------------------------------------------------------------------
// Reflector

template <class C>
C* Reflector::Cast(void* o) {
  // The void* must have been made from a Component*, not from a C*. With several base classes the
  // two addresses can differ, and a direct cast from void* to C* would then reach the wrong
  // memory.
  if constexpr (std::is_base_of_v<Component, C>) {
    // Component fields are reached through the Component base of the object.
    return static_cast<C*>(static_cast<Component*>(o));
  } else {
    return static_cast<C*>(o);
  }
}

// Erases the field's type: the closures capture the member pointer and call FieldCodec for F, so
// code that walks a FieldInfo list needs to know neither C nor F. The object passed to them must
// follow the pointer rule of Cast.
template <class C, class F>
void Reflector::Field(std::string_view name, F C::*member) {
  FieldInfo info;
  info.name = std::string(name);
  info.read = [member](const Json& j, void* obj, ReadContext& ctx) {
    FieldCodec<F>::Read(j, Cast<C>(obj)->*member, ctx);
  };
  info.write = [member](const void* obj) -> Json {
    // Cast takes a non-const pointer, so const is removed here, but the member is only read.
    return FieldCodec<F>::Write(Cast<C>(const_cast<void*>(obj))->*member);
  };
  info.copy = [member](const void* src, void* dst) {
    Cast<C>(dst)->*member = Cast<C>(const_cast<void*>(src))->*member;
  };
  // For a field type without references visitRefs stays unset, so code that walks the fields must
  // test it before calling.
  if constexpr (HasVisitRefs<F>) {
    info.visitRefs = [member](void* obj, RefVisitor& vis) {
      FieldCodec<F>::VisitRefs(Cast<C>(obj)->*member, vis);
    };
  }
  for (FieldInfo& f : fields) {
    if (f.name == info.name) {  // a derived class re-registering a base field replaces it
      // The replacement keeps the old position. If a base registers a and b and the derived class
      // registers a again, the order stays a, b. The last registration wins, so a derived Reflect
      // must call its base's Reflect first.
      f = std::move(info);
      return;
    }
  }
  fields.push_back(std::move(info));
}

namespace detail {
template <class A>
constexpr MethodArg::Kind ArgKindOf() {
  using D = std::remove_cvref_t<A>;
  // bool is tested before the integral branch because it is integral too and would otherwise be
  // classed as Int. Enums travel as integers.
  if constexpr (std::is_same_v<D, bool>) {
    return MethodArg::Kind::Bool;
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    return MethodArg::Kind::Int;
  } else if constexpr (std::is_floating_point_v<D>) {
    return MethodArg::Kind::Float;
  } else {
    static_assert(std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>,
                  "methods called by name take no argument or one int, float, bool or string");
    return MethodArg::Kind::String;
  }
}
// Picks the member that ArgKindOf names for the same type, so a new parameter type must be added
// to both functions. For std::string_view the result points into a.s, so the MethodArg must
// outlive its use.
template <class A>
std::remove_cvref_t<A> ArgValue(const MethodArg& a) {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, bool>) {
    return a.b;
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    return D(a.i);
  } else if constexpr (std::is_floating_point_v<D>) {
    return D(a.f);
  } else {
    return D(a.s);
  }
}
}  // namespace detail

template <class C, class R, class F>
void Reflector::AddMethod(std::string_view name, F&& call, MethodArg::Kind kind) {
  MethodInfo info;
  info.name = std::string(name);
  info.parameter = kind;
  info.invoke = std::forward<F>(call);
  // Names are unique and parameters play no part in the match, so registering a second overload
  // under the same name replaces the first.
  for (MethodInfo& m : methods) {
    if (m.name == info.name) {
      m = std::move(info);
      return;
    }
  }
  methods.push_back(std::move(info));
}

// Wraps a member function in a closure that takes a Component and a MethodArg, so it can be called
// by name. A method that returns a Routine has it handed to StartRoutineFromMethod along with the
// component; other return values are dropped.
template <class C, class R, class... A>
void Reflector::Method(std::string_view name, R (C::*fn)(A...)) {
  static_assert(sizeof...(A) <= 1, "methods called by name take at most one argument");
  static_assert(std::is_base_of_v<Component, C>, "methods are registered on components");
  if constexpr (sizeof...(A) == 0) {
    // Without a parameter, an argument that is passed is ignored and the call reports success.
    AddMethod<C, R>(
        name,
        [fn](Component* c, const MethodArg&) {
          C* self = static_cast<C*>(c);
          if constexpr (std::is_same_v<R, Routine>) {
            detail::StartRoutineFromMethod(c, (self->*fn)());
          } else {
            (self->*fn)();
          }
          return true;
        },
        MethodArg::Kind::None);
  } else {
    using A0 = std::tuple_element_t<0, std::tuple<A...>>;
    constexpr MethodArg::Kind kind = detail::ArgKindOf<A0>();
    // The closure outlives this call while name is just a view, so the text is copied for use in
    // conversion errors.
    std::string methodName(name);
    AddMethod<C, R>(
        name,
        [fn, methodName](Component* c, const MethodArg& arg) {
          MethodArg converted;
          // An argument that cannot be converted makes the closure return false before the method
          // runs. A converted one is held in a local, which stays alive for the whole call below.
          if (!detail::ConvertArg(arg, kind, converted, methodName)) return false;
          C* self = static_cast<C*>(c);
          if constexpr (std::is_same_v<R, Routine>) {
            detail::StartRoutineFromMethod(c, (self->*fn)(detail::ArgValue<A0>(converted)));
          } else {
            (self->*fn)(detail::ArgValue<A0>(converted));
          }
          return true;
        },
        kind);
  }
}

// ---------------------------------------------------------------------------------------------
// Registry

namespace detail {
// An inherited Reflect satisfies this too, so a component that declares none of its own gets the
// fields and methods of its base. The same holds for kAwakeOrder below.
template <class T>
concept HasReflect = requires(Reflector& r) {
  T::Reflect(r);
};
template <class T>
concept HasAwakeOrder = requires {
  T::kAwakeOrder;
};
}  // namespace detail

template <class T>
const TypeInfo& TypeRegistry::Register(std::string_view name) {
  // Registering a name again returns the first entry unchanged, even when T is a different type.
  if (const TypeInfo* existing = Find(name)) return *existing;
  auto info = std::make_unique<TypeInfo>();
  info->name = std::string(name);
  info->create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
  if constexpr (detail::HasReflect<T>) {
    Reflector r;
    T::Reflect(r);
    info->fields = std::move(r.fields);
    info->methods = std::move(r.methods);
  }
  if constexpr (detail::HasAwakeOrder<T>) info->awakeOrder = T::kAwakeOrder;
  // A callback counts as overridden when its member pointer no longer names Component's.
  uint32_t cb = 0;
  // If T inherits Update untouched, &T::Update has type void (Component::*)() and the bit stays
  // clear. An override in T, or in a class between T and Component, changes the class in that type
  // and sets the bit. A public, non-overloaded member is needed for the expression to compile.
  if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) cb |= kCbUpdate;
  if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) cb |= kCbFixedUpdate;
  if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) cb |= kCbLateUpdate;
  if (!std::is_same_v<decltype(&T::OnAnimatorIK), void (Component::*)(int)>) cb |= kCbAnimatorIK;
  if (!std::is_same_v<decltype(&T::OnGUI), void (Component::*)()>) cb |= kCbGUI;
  info->callbacks = cb;
  return Add(std::move(info));
}

}  // namespace mb

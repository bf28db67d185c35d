// ComponentCast<T>(component): dynamic_cast<T*> for the per-frame lookups (GetComponent, the UI
// walk), with the answer remembered per concrete type.
//
// Whether an object of concrete type D is a T never changes, so the first dynamic_cast for each
// D decides it and later casts are one typeid and a table probe. A hit is a static_cast, which
// is exact for a T that has Component as a plain (non-virtual) base; any other T (an interface
// beside Component) goes through dynamic_cast every time. The table is per thread and small:
// a clash only costs another dynamic_cast.
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace mb {

class Component;

namespace detail {

template <class T>
struct CastCache {
  static constexpr int kSlots = 16;  // a power of two
  const std::type_info* type[kSlots] = {};
  bool is[kSlots] = {};
};

template <class T>
constexpr bool kCachedCast = std::is_base_of_v<Component, T>&& requires(Component* c) {
  static_cast<T*>(c);
};

}  // namespace detail

template <class T>
T* ComponentCast(Component* c) {
  if constexpr (detail::kCachedCast<T>) {
    if (!c) return nullptr;
    static thread_local detail::CastCache<T> cache;
    const std::type_info* type = &typeid(*c);
    const auto slot =
        (reinterpret_cast<std::uintptr_t>(type) >> 4) & (detail::CastCache<T>::kSlots - 1);
    if (cache.type[slot] != type) {
      cache.is[slot] = dynamic_cast<T*>(c) != nullptr;
      cache.type[slot] = type;
    }
    return cache.is[slot] ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

template <class T>
const T* ComponentCast(const Component* c) {
  return ComponentCast<T>(const_cast<Component*>(c));
}

}  // namespace mb

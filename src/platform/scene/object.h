// Base of everything a scene holds (game objects, transforms, components), and Ref<T>, the
// handle that knows when its object is gone: a destroyed object reads as absent, never as a
// dangling pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace mb {

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  // Unique for the life of the process (never reused).
  uint64_t instanceId() const { return (uint64_t(generation_) << 32) | slot_; }

 protected:
  Object();

 private:
  template <class T>
  friend class Ref;
  friend class RefBase;
  uint32_t slot_;
  uint32_t generation_;
};

namespace detail {
// Slot table lookup: the object in `slot` if it still has `generation`, else null.
Object* LookupObject(uint32_t slot, uint32_t generation);
// Logs the use of a handle whose object is gone.
void ReportDeadHandle(const char* what);
}  // namespace detail

// Type-erased part of a handle (used by reflection to remap references in clones).
class RefBase {
 public:
  Object* object() const { return detail::LookupObject(slot_, generation_); }
  void Reset(Object* o) {
    slot_ = o ? o->slot_ : 0;
    generation_ = o ? o->generation_ : 0;
  }
  // True when the handle was set and its object is gone (as opposed to never set).
  bool IsDangling() const { return slot_ != 0 && object() == nullptr; }
  bool IsEmpty() const { return slot_ == 0; }

 protected:
  uint32_t slot_ = 0;  // slot 0 is never used: an empty handle
  uint32_t generation_ = 0;
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Reset(p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {
    Reset(static_cast<T*>(other.get()));
  }

  T* get() const {
    Object* o = object();
    return o ? static_cast<T*>(o) : nullptr;
  }
  explicit operator bool() const { return object() != nullptr; }
  // Dereferencing a handle whose object is gone is a programming error: it is logged, and the
  // caller gets null. Prefer `if (auto* p = ref.get())` or Call() where the object may be gone.
  T* operator->() const {
    T* p = get();
    if (!p) detail::ReportDeadHandle(typeid_name());
    return p;
  }
  T& operator*() const { return *operator->(); }

  // Calls a method through the handle; when the object is gone this is a logged no-op.
  template <class R, class C, class... P, class... A>
  void Call(R (C::*method)(P...), A&&... args) const {
    if (T* p = get()) {
      (p->*method)(static_cast<A&&>(args)...);
    } else {
      detail::ReportDeadHandle(typeid_name());
    }
  }

  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  static const char* typeid_name() { return "handle"; }
};

}  // namespace mb

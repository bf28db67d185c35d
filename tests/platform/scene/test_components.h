// Small components for the engine tests.
#pragma once

#include <string>
#include <vector>

#include "journal.h"
#include "platform/scene/component.h"

namespace mb::test {

// A plain struct used as a list element in Holder. It is no component, but its Reflect gives the
// loader the keys it accepts, so an unknown key inside a wheel is reported too.
struct Wheel {
  static void Reflect(Reflector& r) {
    r.Field("radius", &Wheel::radius);
    r.Field("axle", &Wheel::axle);
  }
  float radius = 0.3f;  // world units
  Ref<Transform> axle;
};

// Starts at 1, so 0 has no enumerator here, though the name table at the end of the header has an
// entry for it.
enum class Mode { simple = 1, touch = 2 };

// Every kind of field a scene file can set.
class Holder : public Component {
  MB_COMPONENT(Holder)
 public:
  // The strings are the keys used in scene files, and a key not listed here is rejected as
  // "expected a field of Holder". A new member needs a line here before a file can set it.
  static void Reflect(Reflector& r) {
    r.Field("count", &Holder::count);
    r.Field("speed", &Holder::speed);
    r.Field("flag", &Holder::flag);
    r.Field("label", &Holder::label);
    r.Field("offset", &Holder::offset);
    r.Field("tint", &Holder::tint);
    r.Field("mode", &Holder::mode);
    r.Field("target", &Holder::target);
    r.Field("targetTransform", &Holder::targetTransform);
    r.Field("peer", &Holder::peer);
    r.Field("prefab", &Holder::prefab);
    r.Field("list", &Holder::list);
    r.Field("wheels", &Holder::wheels);
  }
  int count = 0;
  float speed = 1;
  bool flag = false;
  std::string label;
  Vector3 offset{0};
  Color tint;
  Mode mode = Mode::simple;
  Ref<GameObject> target;
  Ref<Transform> targetTransform;
  Ref<Holder> peer;
  Ref<GameObject> prefab;
  std::vector<int> list;
  std::vector<Wheel> wheels;
};

// Notes its Awake and OnDestroy in the journal, as "<object>.Awake".
class AwakeProbe : public Component {
  MB_COMPONENT(AwakeProbe)
 public:
  void Awake() override { Journal().push_back(name() + ".Awake"); }
  void OnDestroy() override { Journal().push_back(name() + ".OnDestroy"); }
};

// An engine-side part: built before any game Awake of the same batch.
class EnginePart : public Component {
  MB_COMPONENT(EnginePart)
 public:
  // Lower values wake first, which puts this part ahead of components without an order of their
  // own, wherever it stands in the list.
  static constexpr int kAwakeOrder = -100;
  bool built = false;
  void Awake() override { built = true; }
};

class NeedsEnginePart : public Component {
  MB_COMPONENT(NeedsEnginePart)
 public:
  bool sawBuiltPart = false;
  void Awake() override {
    auto* p = GetComponent<EnginePart>();
    // Stays false both when the part is missing and when it exists but has not been woken yet.
    sawBuiltPart = p && p->built;
  }
};

// Calling StaticType makes each type known by its name, which the loader needs before it meets
// that name in a file.
inline void RegisterTestTypes() {
  Holder::StaticType();
  AwakeProbe::StaticType();
  EnginePart::StaticType();
  NeedsEnginePart::StaticType();
}

}  // namespace mb::test

// Names are indexed by the enumerator's value: touch is 2 and reads names[2]. The leading "none"
// fills index 0 and keeps the others aligned, so the order must follow the enum.
template <>
struct mb::EnumNames<mb::test::Mode> {
  static constexpr std::array<const char*, 3> names{"none", "simple", "touch"};
};

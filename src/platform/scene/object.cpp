#include "platform/scene/object.h"

#include <string>
#include <vector>

#include "platform/core/log.h"

namespace mb {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 0;
};

// The engine's slot table (main thread only). Slot 0 is reserved for empty handles.
struct SlotTable {
  std::vector<Slot> slots{1};
  std::vector<uint32_t> free;
};

SlotTable& Table() {
  static SlotTable table;
  return table;
}

}  // namespace

Object::Object() {
  SlotTable& t = Table();
  if (!t.free.empty()) {
    slot_ = t.free.back();
    t.free.pop_back();
  } else {
    slot_ = uint32_t(t.slots.size());
    t.slots.push_back({});
  }
  Slot& s = t.slots[slot_];
  s.generation++;  // generation 0 never matches a live object
  s.object = this;
  generation_ = s.generation;
}

Object::~Object() {
  SlotTable& t = Table();
  t.slots[slot_].object = nullptr;
  t.free.push_back(slot_);
}

namespace detail {

Object* LookupObject(uint32_t slot, uint32_t generation) {
  const SlotTable& t = Table();
  if (slot == 0 || slot >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[slot];
  return s.generation == generation ? s.object : nullptr;
}

void ReportDeadHandle(const char* what) {
  Log::Error(std::string("use of a destroyed object through a ") + what);
}

}  // namespace detail
}  // namespace mb

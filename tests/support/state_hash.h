// A running FNV-1a hash over the exact bit patterns of a simulation's numbers, so that a test
// can tell a bit-identical state from one that differs in the last place.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/core/math.h"

namespace mb::test {

class StateHash {
 public:
  void Add(uint32_t bits) {
    for (int i = 0; i < 4; ++i) {
      h_ ^= (bits >> (8 * i)) & 0xffu;
      h_ *= 1099511628211ull;
    }
  }
  void Add(int32_t v) { Add(static_cast<uint32_t>(v)); }
  void Add(bool v) { Add(uint32_t{v}); }
  void Add(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Add(bits);
  }
  void Add(const Vector3& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Add(const Quaternion& q) {
    Add(q.w);
    Add(q.x);
    Add(q.y);
    Add(q.z);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

}  // namespace mb::test

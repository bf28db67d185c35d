// Components are small and many; allocating them from per-size pools keeps components created
// together next to each other in memory, so the per-frame passes walk memory in order instead of
// chasing pointers across the heap. Main thread only, as is all scene code.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/scene/component.h"

namespace mb {
namespace {

constexpr size_t kGranule = 16;      // bytes
constexpr size_t kMaxPooled = 1024;  // bytes; larger components use the global heap
constexpr size_t kChunkBytes = 64 * 1024;

struct FreeNode {
  FreeNode* next;
};

struct Pools {
  FreeNode* free[kMaxPooled / kGranule + 1] = {};
  std::vector<void*> chunks;
  ~Pools() {
    for (void* c : chunks) std::free(c);
  }
};

Pools& ThePools() {
  static Pools p;
  return p;
}

size_t ClassOf(size_t size) { return (size + kGranule - 1) / kGranule; }

}  // namespace

void* Component::operator new(size_t size) {
  if (size > kMaxPooled) return ::operator new(size);
  Pools& p = ThePools();
  size_t cls = ClassOf(size);
  if (!p.free[cls]) {
    size_t block = cls * kGranule;
    size_t count = kChunkBytes / block;
    char* chunk = static_cast<char*>(std::aligned_alloc(kGranule, count * block));
    if (!chunk) throw std::bad_alloc();
    p.chunks.push_back(chunk);
    // Thread the new blocks in address order so consecutive allocations are adjacent.
    for (size_t i = count; i-- > 0;) {
      auto* n = reinterpret_cast<FreeNode*>(chunk + i * block);
      n->next = p.free[cls];
      p.free[cls] = n;
    }
  }
  FreeNode* n = p.free[cls];
  p.free[cls] = n->next;
  return n;
}

void Component::operator delete(void* ptr, size_t size) {
  if (!ptr) return;
  if (size > kMaxPooled) {
    ::operator delete(ptr);
    return;
  }
  Pools& p = ThePools();
  auto* n = static_cast<FreeNode*>(ptr);
  size_t cls = ClassOf(size);
  n->next = p.free[cls];
  p.free[cls] = n;
}

}  // namespace mb

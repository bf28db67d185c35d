/*
 * Stores tyre-mark sections in a fixed ring and turns the linked ones into quads. AddSection
 * writes one section, derives its edge points from the direction travelled since its predecessor,
 * and may patch that predecessor. BuildSkidmarkMesh later reads the ring and refills the output
 * arrays from scratch. Both locate sections by running number, so they must be given the same
 * `numMarks` sequence.
 */
#include "bike/skidmark_buffer.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

// clear() leaves each vector's capacity alone, so repeated rebuilds reuse the memory.
void SkidmarkMesh::Clear() {
  positions.clear();
  normals.clear();
  tangents.clear();
  triangles.clear();
  colors.clear();
  uv.clear();
}

namespace bike {

namespace {
// Below this the cross product gives no usable side direction (the wheel stood still).
constexpr float kMinSideLength = 0.00001f;

// The % operator keeps the sign of the dividend, hence the correction: with capacity 1024, number
// 1030 maps to slot 6 and -1 to slot 1023.
int SlotOf(int number, int capacity) {
  int slot = number % capacity;
  return slot < 0 ? slot + capacity : slot;
}
}  // namespace

int AddSection(std::vector<markSection>& sections, int numMarks, const mb::Vector3& pos,
               const mb::Vector3& normal, float intensity, int lastIndex, float markWidth,
               float groundOffset) {
  const int capacity = int(sections.size());
  intensity = std::min(intensity, 1.0f);
  if (intensity < 0 || capacity == 0) return -1;

  markSection& curr = sections[size_t(SlotOf(numMarks, capacity))];
  curr.pos = pos + normal * groundOffset;
  curr.normal = normal;
  curr.intensity = intensity;
  curr.lastIndex = lastIndex;

  // An opening section has no direction yet, so its edge points and tangent still hold the slot's
  // old values until the strip's second section overwrites them below.
  if (lastIndex != -1) {
    markSection& last = sections[size_t(SlotOf(lastIndex, capacity))];
    // Moving along +z over ground with normal +y gives side (-1, 0, 0); a width of 0.275 then puts
    // the edges 0.1375 to either side of the centre.
    mb::Vector3 cross = glm::cross(curr.pos - last.pos, normal);
    float len = glm::length(cross);
    mb::Vector3 side = len > kMinSideLength ? cross / len : mb::Vector3(0);
    curr.posl = curr.pos + side * markWidth * 0.5f;
    curr.posr = curr.pos - side * markWidth * 0.5f;
    curr.tangent = mb::Vector4(side, 1);
    if (last.lastIndex == -1) {
      // The strip's first section takes the second one's edge points: the first segment of a
      // strip has zero area, which avoids a wedge at the strip start.
      last.tangent = curr.tangent;
      last.posl = curr.posl;
      last.posr = curr.posr;
    }
  }
  return numMarks;
}

float SkidIntensity(float sidewaysSlip, float startSlipValue) {
  float s = std::fabs(sidewaysSlip);
  // With a threshold of 0.4, a slip of -0.8 gives 0.4, while a slip of exactly 0.4 gives -1, which
  // AddSection refuses to store.
  return s > startSlipValue ? s * 0.5f : -1.0f;
}

void BuildSkidmarkMesh(const std::vector<markSection>& sections, int numMarks, SkidmarkMesh& out) {
  out.Clear();
  const int capacity = int(sections.size());
  if (capacity == 0) return;
  // Slots not yet written have lastIndex 0, which would read as a link to section 0, so the loops
  // must stop at the used count.
  const int used = std::min(numMarks, capacity);
  // A predecessor numbered numMarks - capacity or lower has been overwritten.
  auto yields = [&](const markSection& s) {
    // The -1 test is needed on its own: while the ring is filling, numMarks - capacity is negative
    // (10 - 1024) and -1 would pass the second test.
    return s.lastIndex != -1 && s.lastIndex > numMarks - capacity;
  };
  size_t segments = 0;
  for (int j = 0; j < used; ++j) {
    if (yields(sections[size_t(j)])) ++segments;
  }
  out.positions.reserve(4 * segments);
  out.normals.reserve(4 * segments);
  out.tangents.reserve(4 * segments);
  out.colors.reserve(4 * segments);
  out.uv.reserve(4 * segments);
  out.triangles.reserve(6 * segments);

  uint32_t k = 0;
  for (int j = 0; j < used; ++j) {
    const markSection& curr = sections[size_t(j)];
    if (!yields(curr)) continue;
    const markSection& last = sections[size_t(SlotOf(curr.lastIndex, capacity))];
    out.positions.insert(out.positions.end(), {last.posl, last.posr, curr.posl, curr.posr});
    out.normals.insert(out.normals.end(), {last.normal, last.normal, curr.normal, curr.normal});
    out.tangents.insert(out.tangents.end(),
                        {last.tangent, last.tangent, curr.tangent, curr.tangent});
    mb::Color lastColor{0, 0, 0, last.intensity};
    mb::Color currColor{0, 0, 0, curr.intensity};
    out.colors.insert(out.colors.end(), {lastColor, lastColor, currColor, currColor});
    out.uv.insert(out.uv.end(),
                  {mb::Vector2(0, 0), mb::Vector2(1, 0), mb::Vector2(0, 1), mb::Vector2(1, 1)});
    uint32_t v = 4 * k;
    // Both triangles share the edge v + 1 to v + 2 and wind the same way; the second quad gets 4,
    // 6, 5, 6, 7, 5.
    out.triangles.insert(out.triangles.end(), {v, v + 2, v + 1, v + 2, v + 3, v + 1});
    ++k;
  }
}

}  // namespace bike

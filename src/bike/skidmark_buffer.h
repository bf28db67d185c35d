// The ring buffer of skid-mark sections and the strip mesh built from it. Kept apart from the
// Skidmarks component so that the buffer rules and the mesh layout can be checked without a
// renderer.
//
// Section number n lives in slot n mod capacity. A section links to the previous section of its
// strip through `lastIndex` (-1 opens a strip); each linked section yields one quad from its
// predecessor's edge points to its own. Positions are world coordinates.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

struct markSection {
  mb::Vector3 pos{0};      // contact point lifted by the ground offset along the normal
  mb::Vector3 normal{0};   // ground normal
  mb::Vector4 tangent{0};  // sideways unit direction, w = 1
  mb::Vector3 posl{0};     // left edge point
  mb::Vector3 posr{0};     // right edge point
  float intensity = 0;     // opacity 0 ... 1
  int lastIndex = 0;       // previous section of the strip, or -1 when this one opens it
};

// Arrays handed to a dynamic mesh, 4 vertices and 6 indices per segment.
struct SkidmarkMesh {
  std::vector<mb::Vector3> positions;
  std::vector<mb::Vector3> normals;
  std::vector<mb::Vector4> tangents;
  std::vector<uint32_t> triangles;
  std::vector<mb::Color> colors;  // black, the section's opacity in alpha
  std::vector<mb::Vector2> uv;    // 0 ... 1 across the strip, 0 ... 1 along each segment
  void Clear();
};

namespace bike {

// Stores a section in `sections` (capacity = its size) as number `numMarks` and returns that
// number, or -1 (nothing stored) for a negative intensity. Intensity is capped at 1. The caller
// increments numMarks when the result is not -1.
int AddSection(std::vector<markSection>& sections, int numMarks, const mb::Vector3& pos,
               const mb::Vector3& normal, float intensity, int lastIndex, float markWidth,
               float groundOffset);

// Opacity of the section a wheel lays at this sideways slip: |slip| x 0.5 (1 at a slip of 2,
// capped when stored), or -1 when |slip| is not above startSlipValue and the wheel lays none.
float SkidIntensity(float sidewaysSlip, float startSlipValue);

// Rebuilds `out` from the buffer: one segment per section whose predecessor is still stored
// (predecessor number > numMarks - capacity), in slot order.
void BuildSkidmarkMesh(const std::vector<markSection>& sections, int numMarks, SkidmarkMesh& out);

}  // namespace bike

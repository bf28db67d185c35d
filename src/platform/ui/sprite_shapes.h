// Internal: the icon shapes of the sprite atlas, as signed distance functions (negative inside)
// over [-extent.x, extent.x] x [-extent.y, extent.y], y up. Rendered into distance fields on
// first use, so icons stay crisp at any size.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace mb::detail {

struct IconShape {
  const char* name;
  Vector2 extent;  // half size in shape units; the longer side is 1
  float (*distance)(Vector2 p);
};

const std::vector<IconShape>& IconShapes();
// Index into IconShapes(), or -1.
int FindIconShape(std::string_view name);

// Writes the icon's distance field into a width x height block of bytes (row stride `stride`,
// first row at the bottom of the shape): 128 on the edge, falling by 128 / spread per texel
// outwards, `spread` texels of the block being margin around the shape.
void RenderIconField(int icon, int width, int height, int spread, uint8_t* out, int stride);

}  // namespace mb::detail

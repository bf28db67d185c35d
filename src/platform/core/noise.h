// Two-dimensional Perlin noise with values in 0 ... 1, for smooth random motion (camera shake,
// wander). Built on stb_perlin (Ken Perlin's improved noise) taken on the z = 0 plane.
#pragma once

namespace mb {

// Smooth in x and y, 0.5 at every integer lattice point, and periodic with a period of 256 on
// both axes (stb's lattice wraps there), so sample points may grow without bound: they are
// wrapped first to keep float precision.
float PerlinNoise(float x, float y);

}  // namespace mb

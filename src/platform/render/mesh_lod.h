// Internal: levels of detail for round primitives. A sphere, cylinder, cone, capsule or torus
// far from the camera covers a few pixels, yet costs a software rasteriser as many vertices as
// up close; drawn with half (or a quarter of) the segments, its outline moves by less than
// kLodMaxErrorPixels, which no player sees. Boxes, ramps and planes have no finer version.
#pragma once

#include "platform/render/mesh.h"
#include "platform/render/primitives.h"

namespace mb::detail {

// How far an outline may move on screen when a coarser level is drawn, pixels.
inline constexpr float kLodMaxErrorPixels = 0.75f;

// The largest distance between the true round shape and its flat facets, local units
// (0 for shapes without segments).
float FacetError(const MeshSpec& shape);
// The shape with about half the segments and rings, within sane minimums; false when it is as
// coarse as it gets (or has no segments).
bool CoarserShape(const MeshSpec& shape, MeshSpec& out);
// The mesh to draw for `mesh` when one of its local units spans `pixelsPerUnit` screen pixels:
// the coarsest of up to three levels whose facet error stays within kLodMaxErrorPixels. Meshes
// that are no primitive come back unchanged.
Mesh* LodMesh(Mesh& mesh, float pixelsPerUnit);

}  // namespace mb::detail

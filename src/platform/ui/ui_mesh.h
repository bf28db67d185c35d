// Internal: the UI's CPU-side vertex stream and its batches. Graphics add shapes in drawing
// order; consecutive shapes that can share one texture share one draw call. Built without a GL
// context (tests and the draw-call count read it headless).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/rect.h"

namespace mb {
class Texture;
}

namespace mb::detail {

// How the fragment shader turns a vertex's data into colour.
enum class ShapeKind : int {
  Texture = 0,    // colour x RGBA texture (raw images)
  Distance = 1,   // colour from a distance field in the UI atlas (glyphs, icons), optional outline
  RoundRect = 2,  // analytic rounded rectangle: no texture at all, batches with anything
  Solid = 3,      // plain colour (square, sharp, axis-aligned rectangles): the cheapest pixels
};

struct UIVertex {
  float x, y;              // screen pixels, origin bottom-left
  float u, v;              // atlas/texture uv, or (RoundRect) local units from the shape's centre
  uint8_t rgba[4];         // straight-alpha colour
  float kind, p0, p1, p2;  // kind, blur, edge, corner radius. Distance: blur and outline width
                           // in distance units; RoundRect: blur, ring width, radius (local units)
  float e0, e1, e2, e3;    // Distance: outline colour; RoundRect: half width, half height, 0, 0
};

// One shape over an axis-aligned local rectangle, every attribute linear across it, so that any
// polygon cut from the rectangle (fills, masks) keeps the right values at its corners.
struct ShapeQuad {
  Rect rect;            // local units
  Rect uv{0, 0, 1, 1};  // Texture/Distance: uv at rect min .. max (v grows with y)
  Color bottom, top;    // colour at the lower and upper edge
  ShapeKind kind = ShapeKind::RoundRect;
  float p0 = 0, p1 = 0, p2 = 0;      // see UIVertex (RoundRect half sizes are filled in for you)
  Color outline{0, 0, 0, 0};         // Distance
  float softness = 0, border = 0;    // RoundRect, local units
  const Texture* texture = nullptr;  // Texture kind
  // A region (local units) known to draw nothing or to be covered by something opaque: left
  // out of the shape, so its pixels cost nothing (the inside of a rim, a shadow under a body).
  Rect hole{0, 0, 0, 0};
};

// A half-plane n.x * x + n.y * y <= d in local units; shapes are cut to the intersection.
struct HalfPlane {
  Vector2 n;
  float d;
};

struct DrawState {
  Matrix4 toScreen{1};  // local units -> screen pixels
  Color multiply{1, 1, 1, 1};
  Rect clip{-1e9f, -1e9f, 2e9f, 2e9f};  // screen pixels; shapes are cut to it on the CPU
};

class UIMesh {
 public:
  // Consecutive shapes drawn with one call and one bound texture: the UI atlas (null) or a raw
  // image's. Rounded rectangles and plain colours need none and join any batch.
  struct Batch {
    const Texture* texture = nullptr;  // the raw-image texture, or null for the atlas
    bool textureFixed = false;         // false while only texture-free shapes are in it
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
  };

  void Clear();
  // Adds `q` (cut by `cuts`) with `state`'s transform, colour and clip.
  void Add(const ShapeQuad& q, const DrawState& state, const HalfPlane* cuts = nullptr,
           int cutCount = 0);

  const std::vector<UIVertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  const std::vector<Batch>& batches() const { return batches_; }
  // Textures referenced by Texture shapes, kept alive until the next Clear.
  std::vector<std::shared_ptr<const Texture>> keepAlive;

 private:
  Batch& BatchFor(ShapeKind kind, const Texture* texture);
  void AddPiece(const ShapeQuad& q, const DrawState& state, const HalfPlane* cuts, int cutCount);
  std::vector<UIVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<Batch> batches_;
};

}  // namespace mb::detail

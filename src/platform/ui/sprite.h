// Sprite: a named picture of the UI sprite atlas. The game ships no image files: every sprite is
// drawn from shapes (rounded rectangles computed exactly in the shader, icons from distance
// fields rendered from shape functions), so they stay crisp at any size. A sprite is a stack of
// layers (a button is a soft shadow, a graded body and a light rim; a coin is a gold disc, a
// darker rim and an embossed star); an Image's colour tints the layers.
//
// In scene files a sprite is named by a string or {"sprite": "name"}; an unknown name rejects
// the file. Sprite::Names() lists them all; ui/README.md shows them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/reflection.h"
#include "platform/ui/rect.h"

namespace mb {

namespace detail {

struct SpriteLayer {
  enum class Shape { RoundRect, Icon };
  enum class Tint { Full, AlphaOnly };  // AlphaOnly: shadows and rims keep their own colour
  Shape shape = Shape::RoundRect;
  int icon = -1;         // Icon: index into the icon shapes
  Rect box{0, 0, 1, 1};  // fractions of the element's rectangle
  Vector2 offset{0, 0};  // canvas units (drop shadows)
  float grow = 0;        // canvas units added on every side
  Color color{1, 1, 1, 1};
  float gradientTop = 1, gradientBottom = 1;  // brightness at the upper and lower edge
  float radius = 0;    // RoundRect: corner radius, canvas units; < 0: half the short side
  float softness = 0;  // RoundRect: blur, canvas units
  float border = 0;    // RoundRect: ring width, canvas units (0 = filled)
  Tint tint = Tint::Full;
};

struct SpriteDef {
  std::string name;
  std::vector<SpriteLayer> layers;
  float aspect = 0;      // width / height for preserveAspect; 0 = any shape
  bool rounded = false;  // has rounded corners: hit tests stay rectangular anyway
};

}  // namespace detail

class Sprite {
 public:
  Sprite() = default;  // no sprite: an Image draws a plain rectangle of its colour
  // The sprite of that name; an unknown name logs an error and gives no sprite.
  explicit Sprite(std::string_view name);
  // Null-safe lookup without logging.
  static Sprite Find(std::string_view name);
  static std::vector<std::string> Names();

  bool valid() const { return def_ != nullptr; }
  explicit operator bool() const { return valid(); }
  const std::string& name() const;
  const detail::SpriteDef* def() const { return def_; }
  bool operator==(const Sprite& o) const { return def_ == o.def_; }

 private:
  const detail::SpriteDef* def_ = nullptr;
};

template <>
struct FieldCodec<Sprite> {
  static void Read(const Json& j, Sprite& out, ReadContext& ctx);
  static Json Write(const Sprite& s);
};

}  // namespace mb

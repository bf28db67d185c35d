// How a surface looks: a value held by each MeshRenderer (copy it to change one object only).
// Colours are written as the artist sees them (sRGB); lighting happens in linear space.
//
// In scene files, on a MeshRenderer:
//   "material": {"color": [0.9, 0.1, 0.1, 1], "smoothness": 0.6}
//   "material": {"color": [1, 0.8, 0.2, 1], "emission": [1, 0.7, 0.1, 1], "emissionIntensity": 0.6}
//   "material": {"texture": "stripes", "tiling": [4, 1]}
//   "material": {"shading": "water"}           animated sea surface
//   "material": {"renderMode": "transparent", "color": [0, 0, 0, 0.8]}   vertex alpha fades it
#pragma once

#include <array>
#include <memory>

#include "platform/core/math.h"
#include "platform/render/texture.h"
#include "platform/scene/reflection.h"

namespace mb {

enum class Shading { Lit, Unlit, Water };
enum class RenderMode { Opaque, Transparent, Additive };

template <>
struct EnumNames<Shading> {
  static constexpr std::array<const char*, 3> names{"lit", "unlit", "water"};
};
template <>
struct EnumNames<RenderMode> {
  static constexpr std::array<const char*, 3> names{"opaque", "transparent", "additive"};
};

struct Material {
  Color color = Color::White();      // multiplies the texture and vertex colours
  std::shared_ptr<Texture> texture;  // null: white
  Vector2 tiling{1, 1};              // UV scale
  Color emission = Color::Black();   // glow colour (sRGB), added unlit
  float emissionIntensity = 1;
  float smoothness = 0.25f;  // 0 matte ... 1 glossy highlight
  Shading shading = Shading::Lit;
  RenderMode renderMode = RenderMode::Opaque;
  // Vertex colours multiply the colour (their alpha always multiplies the alpha: fades such as
  // skid marks). Off: only the vertex alpha is used.
  bool vertexColors = true;
  bool doubleSided = false;

  static void Reflect(Reflector& r);
};

// Textures in files are named (see textures.h); an unknown name is a load error.
template <>
struct FieldCodec<std::shared_ptr<Texture>> {
  static void Read(const Json& j, std::shared_ptr<Texture>& out, ReadContext& ctx);
  static Json Write(const std::shared_ptr<Texture>& t);
};

}  // namespace mb

// RawImage: a texture (platform/render/texture.h: decoded downloads, generated pictures) in the
// object's rectangle, tinted by `color`. uvRect picks the part of the texture shown (0 ... 1,
// v up). Without a texture it draws nothing. Textures are uploaded by the UI renderer on first
// draw and again when their pixels change.
#pragma once

#include <memory>

#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"

namespace mb {

class Texture;

class RawImage : public Graphic {
  MB_COMPONENT(RawImage)
 public:
  static void Reflect(Reflector& r);

  std::shared_ptr<Texture> texture;
  Rect uvRect{0, 0, 1, 1};

  void Populate(detail::UIMesh& mesh, const detail::DrawState& state) override;
};

}  // namespace mb

// Image: a sprite of the UI atlas (or, without one, a plain rectangle) in the object's
// rectangle, tinted by `color`.
//   Simple / Sliced: the sprite fills the rectangle. Atlas sprites keep constant corner radii
//     and icon proportions at any size, so both draw the same (Sliced is kept for scene files
//     written that way).
//   Filled: only `fillAmount` (0 ... 1; values outside draw as 0 or 1 and read back as set) of
//     the rectangle is drawn: Horizontal from fillOrigin 0 = left or 1 = right, Vertical from
//     0 = bottom or 1 = top, Radial360 sweeping from 0 = bottom, 1 = right, 2 = top, 3 = left,
//     clockwise unless fillClockwise is false.
// In scene files the type is the field "imageType" ("type" names the component).
// preserveAspect fits a sprite with a fixed shape (icons, badges) into the rectangle, centred.
#pragma once

#include <array>

#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "platform/ui/sprite.h"

namespace mb {

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

template <>
struct EnumNames<ImageType> {
  static constexpr std::array<const char*, 4> names{"Simple", "Sliced", "Tiled", "Filled"};
};
template <>
struct EnumNames<FillMethod> {
  static constexpr std::array<const char*, 3> names{"Horizontal", "Vertical", "Radial360"};
};

class Image : public Graphic {
  MB_COMPONENT(Image)
 public:
  static void Reflect(Reflector& r);

  Sprite sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1;
  bool fillClockwise = true;
  bool preserveAspect = false;

  // The rectangle the sprite is drawn in (own space): the object's rectangle, fitted to the
  // sprite's proportions with preserveAspect.
  Rect DrawRect() const;
  // Fill amount as drawn (clamped to 0 ... 1; 1 unless the type is Filled).
  float EffectiveFill() const;

  bool Raycast(const Vector2& screenPoint) override;
  void Populate(detail::UIMesh& mesh, const detail::DrawState& state) override;
};

}  // namespace mb

// Text: a label in the object's rectangle, in DejaVu Sans (fontStyle picks the face), fontSize
// canvas units to the em. Lines wrap at the rectangle's width unless horizontalOverflow is
// Overflow; "\n" always breaks. verticalOverflow Truncate drops the lines that do not fit the
// rectangle's height. With resizeTextForBestFit the size shrinks (down to resizeTextMinSize) or
// grows (up to resizeTextMaxSize) to the largest whole size that fits. An outline (width in
// canvas units) and a drop shadow keep text legible over the 3D view.
#pragma once

#include <array>
#include <string>

#include "platform/ui/font.h"
#include "platform/ui/graphic.h"

namespace mb {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

template <>
struct EnumNames<TextAnchor> {
  static constexpr std::array<const char*, 9> names{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                    "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                    "LowerLeft",  "LowerCenter",  "LowerRight"};
};
template <>
struct EnumNames<HorizontalWrapMode> {
  static constexpr std::array<const char*, 2> names{"Wrap", "Overflow"};
};
template <>
struct EnumNames<VerticalWrapMode> {
  static constexpr std::array<const char*, 2> names{"Truncate", "Overflow"};
};

class Text : public Graphic {
  MB_COMPONENT(Text)
 public:
  static void Reflect(Reflector& r);

  std::string text;
  FontStyle fontStyle = FontStyle::Bold;
  float fontSize = 36;  // canvas units per em
  float lineSpacing = 1;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
  bool resizeTextForBestFit = false;
  float resizeTextMinSize = 10;
  float resizeTextMaxSize = 40;
  Color outlineColor{0, 0, 0, 0.75f};
  float outlineWidth = 0;  // canvas units; 0 = no outline
  Color shadowColor{0, 0, 0, 0.5f};
  Vector2 shadowOffset{0, 0};  // canvas units; (0, 0) = no shadow

  // The layout as drawn in the current rectangle (wrapping, best fit and truncation applied).
  TextLayout Layout() const;
  // Size best fit settles on (fontSize without best fit).
  float ResolvedFontSize() const;
  // Width of the longest line without wrapping, and height when wrapped at the rectangle's
  // width (canvas units).
  float preferredWidth() const;
  float preferredHeight() const;

  void Populate(detail::UIMesh& mesh, const detail::DrawState& state) override;

 private:
  bool Fits(float size, const Rect& r) const;
};

}  // namespace mb

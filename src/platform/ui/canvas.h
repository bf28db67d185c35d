// Canvas: the root of a piece of screen UI. A root canvas (no Canvas above it) covers the
// screen: it scales its canvas units to pixels from a reference resolution, places itself so
// that UI world space is screen pixels (origin bottom-left, y up), and draws its elements in
// sibling order (later siblings on top). Several root canvases draw by sortingOrder (higher on
// top; equal orders keep creation order). A Canvas below another one is an ordinary element of
// its parent canvas.
#pragma once

#include <array>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {

class RectTransform;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
// How ScaleWithScreenSize compares the screen with the reference resolution:
//   MatchWidthOrHeight: log-space blend of the width and height ratios by matchWidthOrHeight
//                       (0 = width, 1 = height, 0.5 = geometric mean);
//   Expand: the smaller ratio (the reference area always fits);
//   Shrink: the larger ratio;
//   ShorterSide: the screen's shorter side over the reference's shorter side (portrait and
//                landscape get the same sizes).
enum class CanvasMatchMode { MatchWidthOrHeight, Expand, Shrink, ShorterSide };

template <>
struct EnumNames<CanvasScaleMode> {
  static constexpr std::array<const char*, 2> names{"ConstantPixelSize", "ScaleWithScreenSize"};
};
template <>
struct EnumNames<CanvasMatchMode> {
  static constexpr std::array<const char*, 4> names{"MatchWidthOrHeight", "Expand", "Shrink",
                                                    "ShorterSide"};
};

class Canvas : public Component {
  MB_COMPONENT(Canvas)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);

  int sortingOrder = 0;
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  CanvasMatchMode matchMode = CanvasMatchMode::MatchWidthOrHeight;
  Vector2 referenceResolution{1920, 1080};  // pixels
  float matchWidthOrHeight = 0.5f;
  float scaleFactor = 1;  // ConstantPixelSize: pixels per canvas unit

  bool isRootCanvas() const;
  // Pixels per canvas unit for the current screen.
  float ScaleForScreen(int screenWidth, int screenHeight) const;
  float currentScale() const;
  // Size of the canvas in canvas units (the screen divided by the scale).
  Vector2 canvasSize() const;

  // Places the canvas over the current screen (position, scale) and lays out its elements.
  void Refresh();

  // Active, enabled root canvases in drawing order (lowest sortingOrder first).
  static std::vector<Canvas*> RootCanvases();

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace mb

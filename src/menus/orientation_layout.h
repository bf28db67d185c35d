// OrientationLayout: one UI element placed two ways, one for portrait screens (taller than wide)
// and one for landscape ones, so a screen template can lay out a phone held either way. The
// placement for the screen as it is now is applied at creation and again whenever the screen
// turns (a window resized across the square). Each placement sets the element's RectTransform
// whole (anchors, pivot, position, size, all in canvas units) and its uniform scale.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

struct RectPlacement {
  static void Reflect(mb::Reflector& r);
  mb::Vector2 anchorMin{0.5f, 0.5f};
  mb::Vector2 anchorMax{0.5f, 0.5f};
  mb::Vector2 pivot{0.5f, 0.5f};
  mb::Vector2 anchoredPosition{0, 0};  // canvas units
  mb::Vector2 sizeDelta{100, 100};     // canvas units
  float scale = 1;
};

class OrientationLayout : public mb::Component {
  MB_COMPONENT(OrientationLayout)
 public:
  static void Reflect(mb::Reflector& r);

  RectPlacement portrait;
  RectPlacement landscape;

  static bool ScreenIsPortrait();

  void Awake() override;
  void Update() override;

 private:
  void Apply(bool portraitScreen);
  int appliedFor_ = -1;  // 1 portrait, 0 landscape, -1 not yet
};

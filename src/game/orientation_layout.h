// OrientationLayout: one rectangle placement for portrait screens and one for landscape ones,
// applied to the object's RectTransform when the screen's orientation is first seen and
// whenever it changes (a phone turned, a window resized). A screen as wide as it is tall
// counts as landscape.
//
// For menus whose parts stack on a tall screen and sit side by side on a wide one.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

class OrientationLayout : public mb::Component {
  MB_COMPONENT(OrientationLayout)
 public:
  static void Reflect(mb::Reflector& r);

  // A RectTransform placement, canvas units (see rect_transform.h).
  struct Placement {
    mb::Vector2 anchorMin{0.5f, 0.5f};
    mb::Vector2 anchorMax{0.5f, 0.5f};
    mb::Vector2 pivot{0.5f, 0.5f};
    mb::Vector2 anchoredPosition{0, 0};
    mb::Vector2 sizeDelta{100, 100};
    float scale = 1;  // of the element and all below it, about its pivot (a dial shrunk whole)
    static void Reflect(mb::Reflector& r);
  };

  Placement portrait;
  Placement landscape;

  void Awake() override;
  void Update() override;

  static bool IsPortrait(int widthPixels, int heightPixels) { return heightPixels > widthPixels; }

 private:
  void Arrange();
  int arrangedFor_ = -1;  // 1 portrait, 0 landscape, -1 not yet
};

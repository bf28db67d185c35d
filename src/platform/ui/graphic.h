// Graphic: the base of everything the UI draws (Image, RawImage, Text). A graphic fills its
// object's RectTransform; its colour multiplies whatever it draws. With raycastTarget it takes
// presses inside its rectangle for its object and the objects above it (a label on a button
// presses the button).
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {

class RectTransform;
class Canvas;

namespace detail {
class UIMesh;
struct DrawState;
}  // namespace detail

class Graphic : public Component {
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);

  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  Canvas* canvas() const;

  // Whether a press at this screen point (pixels, origin bottom-left) lands on the graphic.
  virtual bool Raycast(const Vector2& screenPoint);
  // Internal: adds the graphic's shapes to the UI mesh.
  virtual void Populate(detail::UIMesh& mesh, const detail::DrawState& state) = 0;

  void Awake() override;
};

}  // namespace mb

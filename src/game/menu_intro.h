// MenuIntro: how an in-level menu arrives. The menu fades in and its content slides up into
// place, then the listed objects (the clear menu's stars) pop in one after another, each
// overshooting its size a little before settling. Objects that are inactive when their turn
// comes (stars a lower count hides) are skipped without a pause.
//
// Runs on unscaled time: the pause menu opens with the game frozen.
#pragma once

#include <vector>

#include "platform/scene/component.h"

namespace mb {
class CanvasGroup;
class RectTransform;
}  // namespace mb

class MenuIntro : public mb::Component {
  MB_COMPONENT(MenuIntro)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::CanvasGroup> group;      // faded 0 -> 1
  mb::Ref<mb::RectTransform> content;  // slid from slideDistance below to its place
  float fadeSeconds = 0.2f;
  float slideDistance = 60;  // canvas units
  std::vector<mb::Ref<mb::GameObject>> pops;
  float firstPopSeconds = 0.25f;  // after the menu appears
  float popIntervalSeconds = 0.3f;
  float popSeconds = 0.25f;   // from nothing to full size
  float popOvershoot = 1.2f;  // peak scale

  void Start() override;
  void Update() override;

  // Scale of a pop `t` seconds after it began: 0 at the start, `overshoot` at 60 % of the
  // time, 1 from the end on.
  static float PopScale(float t, float seconds, float overshoot);

 private:
  void Apply();

  float age_ = 0;  // unscaled seconds since Start
  mb::Vector2 contentHome_{0, 0};
  bool done_ = false;
};

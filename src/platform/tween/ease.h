// Easing curves for tweens: Robert Penner's set, evaluated through Tweeny's easing functions.
#pragma once

#include <string_view>

namespace mb::tween {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  InElastic,
  OutElastic,
  InOutElastic,
};

// Eased progress for linear progress t (clamped to 0 ... 1). Exactly 0 at t = 0 and 1 at t = 1
// for every curve; back and elastic curves overshoot in between.
float Evaluate(Ease ease, float t);

// Names as parameter tables write them: "linear", "easeInQuad", "easeOutExpo", ... (the case of
// letters does not matter). False for an unknown name.
[[nodiscard]] bool EaseFromName(std::string_view name, Ease& out);
const char* EaseName(Ease ease);

// How parameter tables match every name they take (curves, loop types, spaces): the same
// letters, in any case.
bool SameLetters(std::string_view a, std::string_view b);

}  // namespace mb::tween

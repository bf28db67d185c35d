/*
 * Maps linear progress to eased progress and converts between curves and their names, all from one
 * constant table. Evaluate and EaseName index the table by enum value, whereas EaseFromName
 * searches it by name through SameLetters. A new curve therefore needs its enumerator and its row
 * at the same position in both lists.
 */
#include "platform/tween/ease.h"

// Tweeny's headers use fixed-width types without including <cstdint> themselves.
#include <tweeny/easing.h>

#include <array>
#include <cctype>
#include <cstdint>

namespace mb::tween {

namespace {

using E = tweeny::easing;

struct Curve {
  Ease ease;
  const char* name;
  // A plain function pointer, because each Tweeny curve is a separate type and the rows need a
  // common one.
  float (*run)(float);
};

template <class Easing>
float Run(float t) {
  // Running from 0 to 1 makes the result the eased fraction itself, which the tracks multiply with
  // their own distance.
  return Easing::run(t, 0.0f, 1.0f);
}

// In enum order, so the table can be indexed by the enum.
constexpr std::array<Curve, 31> kCurves{{
    {Ease::Linear, "linear", &Run<E::linearEasing>},
    {Ease::InQuad, "easeInQuad", &Run<E::quadraticInEasing>},
    {Ease::OutQuad, "easeOutQuad", &Run<E::quadraticOutEasing>},
    {Ease::InOutQuad, "easeInOutQuad", &Run<E::quadraticInOutEasing>},
    {Ease::InCubic, "easeInCubic", &Run<E::cubicInEasing>},
    {Ease::OutCubic, "easeOutCubic", &Run<E::cubicOutEasing>},
    {Ease::InOutCubic, "easeInOutCubic", &Run<E::cubicInOutEasing>},
    {Ease::InQuart, "easeInQuart", &Run<E::quarticInEasing>},
    {Ease::OutQuart, "easeOutQuart", &Run<E::quarticOutEasing>},
    {Ease::InOutQuart, "easeInOutQuart", &Run<E::quarticInOutEasing>},
    {Ease::InQuint, "easeInQuint", &Run<E::quinticInEasing>},
    {Ease::OutQuint, "easeOutQuint", &Run<E::quinticOutEasing>},
    {Ease::InOutQuint, "easeInOutQuint", &Run<E::quinticInOutEasing>},
    {Ease::InSine, "easeInSine", &Run<E::sinusoidalInEasing>},
    {Ease::OutSine, "easeOutSine", &Run<E::sinusoidalOutEasing>},
    {Ease::InOutSine, "easeInOutSine", &Run<E::sinusoidalInOutEasing>},
    {Ease::InExpo, "easeInExpo", &Run<E::exponentialInEasing>},
    {Ease::OutExpo, "easeOutExpo", &Run<E::exponentialOutEasing>},
    {Ease::InOutExpo, "easeInOutExpo", &Run<E::exponentialInOutEasing>},
    {Ease::InCirc, "easeInCirc", &Run<E::circularInEasing>},
    {Ease::OutCirc, "easeOutCirc", &Run<E::circularOutEasing>},
    {Ease::InOutCirc, "easeInOutCirc", &Run<E::circularInOutEasing>},
    {Ease::InBack, "easeInBack", &Run<E::backInEasing>},
    {Ease::OutBack, "easeOutBack", &Run<E::backOutEasing>},
    {Ease::InOutBack, "easeInOutBack", &Run<E::backInOutEasing>},
    {Ease::InBounce, "easeInBounce", &Run<E::bounceInEasing>},
    {Ease::OutBounce, "easeOutBounce", &Run<E::bounceOutEasing>},
    {Ease::InOutBounce, "easeInOutBounce", &Run<E::bounceInOutEasing>},
    {Ease::InElastic, "easeInElastic", &Run<E::elasticInEasing>},
    {Ease::OutElastic, "easeOutElastic", &Run<E::elasticOutEasing>},
    {Ease::InOutElastic, "easeInOutElastic", &Run<E::elasticInOutEasing>},
}};

}  // namespace

float Evaluate(Ease ease, float t) {
  // Pin the ends: several of Penner's curves (expo, elastic) only come close to 0 and 1, and a
  // looping tween must land exactly where it started.
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  // A negative enum value wraps to a huge index, so the single upper bound check covers both
  // sides; a value outside the table is treated as linear.
  size_t i = size_t(ease);
  return i < kCurves.size() ? kCurves[i].run(t) : t;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, hence the casts for bytes
    // above 0x7F.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Leaves out untouched when no name matches, so a caller can preset a default and keep it, as the
// parameter table reader does with OutExpo.
bool EaseFromName(std::string_view name, Ease& out) {
  for (const Curve& c : kCurves) {
    if (SameLetters(name, c.name)) {
      out = c.ease;
      return true;
    }
  }
  return false;
}

const char* EaseName(Ease ease) {
  size_t i = size_t(ease);
  // The fallback agrees with Evaluate, which returns t unchanged for such a value.
  return i < kCurves.size() ? kCurves[i].name : "linear";
}

}  // namespace mb::tween

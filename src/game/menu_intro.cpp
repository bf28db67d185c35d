/*
 * Animates a menu's arrival from a single age in unscaled seconds. Start and Update both go
 * through Apply, which recomputes fade, slide and pop scales from that age, so nothing accumulates
 * between frames. Once all have settled, Update stops touching them.
 */
#include "game/menu_intro.h"

#include <algorithm>

#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"

void MenuIntro::Reflect(mb::Reflector& r) {
  r.Field("group", &MenuIntro::group);
  r.Field("content", &MenuIntro::content);
  r.Field("fadeSeconds", &MenuIntro::fadeSeconds);
  r.Field("slideDistance", &MenuIntro::slideDistance);
  r.Field("pops", &MenuIntro::pops);
  r.Field("firstPopSeconds", &MenuIntro::firstPopSeconds);
  r.Field("popIntervalSeconds", &MenuIntro::popIntervalSeconds);
  r.Field("popSeconds", &MenuIntro::popSeconds);
  r.Field("popOvershoot", &MenuIntro::popOvershoot);
}

float MenuIntro::PopScale(float t, float seconds, float overshoot) {
  if (seconds <= 0 || t >= seconds) return 1;
  if (t <= 0) return 0;
  constexpr float kPeak = 0.6f;  // share of the pop spent growing to the overshoot
  const float u = t / seconds;
  if (u < kPeak) {
    const float g = u / kPeak;
    return overshoot * (1 - (1 - g) * (1 - g));  // ease out
  }
  const float s = (u - kPeak) / (1 - kPeak);
  return overshoot + (1 - overshoot) * s;
}

void MenuIntro::Start() {
  // The resting place must be read before Apply shifts the content away from it.
  if (mb::RectTransform* c = content.get()) contentHome_ = c->anchoredPosition();
  Apply();
}

void MenuIntro::Update() {
  if (done_) return;
  age_ += mb::Time::unscaledDeltaTime();
  Apply();
}

void MenuIntro::Apply() {
  const float f = fadeSeconds > 0 ? std::clamp(age_ / fadeSeconds, 0.0f, 1.0f) : 1.0f;
  const float eased = 1 - (1 - f) * (1 - f);
  if (mb::CanvasGroup* g = group.get()) g->alpha = eased;
  if (mb::RectTransform* c = content.get()) {
    c->setAnchoredPosition(contentHome_ + mb::Vector2(0, -slideDistance * (1 - eased)));
  }

  // Each pop's turn comes popIntervalSeconds after the previous shown one.
  float next = firstPopSeconds;
  bool allSettled = f >= 1;
  for (size_t i = 0; i < pops.size(); ++i) {
    mb::GameObject* o = pops[i].get();
    // Skipped without advancing next, so the following object takes over this turn.
    if (!o || !o->activeSelf()) continue;
    const float scale = PopScale(age_ - next, popSeconds, popOvershoot);
    o->transform().setLocalScale(mb::Vector3(scale, scale, 1));
    // With the default timings, three shown pops begin at 0.25, 0.55 and 0.85 s, and the last
    // settles at 1.1 s.
    if (age_ - next < popSeconds) allSettled = false;
    next += popIntervalSeconds;
  }
  done_ = allSettled;
}

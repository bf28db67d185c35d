/*
 * Ages a panel frame by frame from the moment it is enabled and writes the eased progress to its
 * opacity and scale, until progress reaches 1 and Update leaves both alone.
 */
#include "menus/panel_intro.h"

#include <algorithm>

#include "platform/loop/time.h"
#include "platform/ui/canvas_group.h"

void PanelIntro::Reflect(mb::Reflector& r) {
  r.Field("seconds", &PanelIntro::seconds);
  r.Field("fromScale", &PanelIntro::fromScale);
}

void PanelIntro::OnEnable() {
  age_ = 0;
  Apply();
}

void PanelIntro::Update() {
  if (progress() >= 1) return;
  age_ += mb::Time::unscaledDeltaTime();
  Apply();
}

// A duration of zero or less counts as finished, which also keeps the division away from zero.
float PanelIntro::progress() const { return seconds > 0 ? std::min(1.0f, age_ / seconds) : 1.0f; }

void PanelIntro::Apply() {
  const float t = progress();
  const float eased = 1 - (1 - t) * (1 - t) * (1 - t);  // ease-out cubic: quick, then settling
  if (auto* group = GetComponent<mb::CanvasGroup>()) group->alpha = eased;
  const float s = fromScale + (1 - fromScale) * eased;
  transform().setLocalScale(mb::Vector3(s, s, 1));
}

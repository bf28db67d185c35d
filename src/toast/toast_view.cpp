/*
 * Awake measures the label and resizes the panel once, then sets the first opacity. After that
 * each Update advances a scaled and an unscaled clock, and ApplyAlpha turns both into one opacity
 * for the panel's CanvasGroup. The fade-out needs SetLifetime: while the lifetime is 0 just the
 * fade-in applies. Where the template lacks a part, the step that needs it is skipped without a
 * log line.
 */
#include "toast/toast_view.h"

#include <algorithm>

#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace {

constexpr float kScreenMargin = 32;  // canvas units kept free at the screen's sides

mb::Transform* Panel(mb::GameObject& root) {
  return root.transform().childCount() > 0 ? root.transform().GetChild(0) : nullptr;
}

mb::Text* Label(mb::Transform* panel) {
  if (!panel || panel->childCount() == 0) return nullptr;
  mb::Transform* content = panel->GetChild(0);
  if (content->childCount() == 0) return nullptr;
  return content->GetChild(0)->gameObject().GetComponent<mb::Text>();
}

}  // namespace

void ToastView::Reflect(mb::Reflector& r) {
  r.Field("fadeInSeconds", &ToastView::fadeInSeconds);
  r.Field("fadeOutSeconds", &ToastView::fadeOutSeconds);
  r.Field("minWidth", &ToastView::minWidth);
  r.Field("maxWidth", &ToastView::maxWidth);
  r.Field("minHeight", &ToastView::minHeight);
}

void ToastView::Awake() {
  FitPanel();
  // Both clocks are still 0, so with a fade-in set the panel starts at opacity 0 before the first
  // Update.
  ApplyAlpha();
}

// The panel keeps the template's padding around the label: whatever the panel is larger than
// the label in the template stays so.
void ToastView::FitPanel() {
  mb::Transform* panel = Panel(gameObject());
  mb::Text* label = Label(panel);
  auto* panelRect = panel ? panel->gameObject().GetComponent<mb::RectTransform>() : nullptr;
  auto* labelRect = label ? label->rectTransform() : nullptr;
  if (!panelRect || !labelRect) return;
  const mb::Vector2 padding = panelRect->size() - labelRect->size();
  float widest = maxWidth;
  if (auto* canvas = GetComponent<mb::Canvas>()) {
    widest = std::min(widest, canvas->canvasSize().x - 2 * kScreenMargin);
  }
  // Keeps the upper bound from falling below minWidth on a narrow canvas; std::clamp is undefined
  // when its bounds are reversed.
  widest = std::max(widest, minWidth);
  const float width = std::clamp(label->preferredWidth() + padding.x, minWidth, widest);
  // The width is set before preferredHeight() is read, so that the height is that of the text
  // wrapped at the new width.
  panelRect->setSizeDelta({width, panelRect->sizeDelta().y});
  const float height = std::max(minHeight, label->preferredHeight() + padding.y);
  panelRect->setSizeDelta({width, height});
}

void ToastView::Update() {
  age_ += mb::Time::deltaTime();
  unscaledAge_ += mb::Time::unscaledDeltaTime();
  ApplyAlpha();
}

void ToastView::ApplyAlpha() {
  float in = fadeInSeconds > 0 ? std::min(1.0f, unscaledAge_ / fadeInSeconds) : 1.0f;
  float out = 1;
  if (lifeSeconds_ > 0 && fadeOutSeconds > 0) {
    // Short toasts keep at least half their time fully visible.
    const float fade = std::min(fadeOutSeconds, lifeSeconds_ * 0.25f);
    // For a 3 s toast with the default 0.25 s fade this is 1 up to age 2.75, 0.5 at 2.875 and 0 at
    // 3.
    out = std::clamp((lifeSeconds_ - age_) / fade, 0.0f, 1.0f);
  }
  // Taking the smaller value lets overlapping fades meet without a jump.
  alpha_ = std::min(in, out);
  if (mb::Transform* panel = Panel(gameObject())) {
    if (auto* group = panel->gameObject().GetComponent<mb::CanvasGroup>()) group->alpha = alpha_;
  }
}

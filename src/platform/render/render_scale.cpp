#include "platform/render/render_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mb {

bool ParseRenderScale(const std::string& text, bool adaptive, RenderScaleChoice& out,
                      std::string& error) {
  out = {};
  if (text.empty()) {
    out.automatic = adaptive;
    return true;
  }
  if (text == "auto") {
    out.automatic = true;
    return true;
  }
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !(v >= RenderScaleController::kMinScale && v <= 1)) {
    error = "setting RenderScale \"" + text + "\" is not auto or a number from 0.25 to 1";
    return false;
  }
  out.scale = v;
  return true;
}

float RenderScaleController::MedianInterval() const {
  std::array<float, kWindow> v = intervals_;
  const int n = std::min(count_, kWindow);
  std::nth_element(v.begin(), v.begin() + n / 2, v.begin() + n);
  return v[size_t(n / 2)];
}

float RenderScaleController::Update(float intervalMs) {
  intervals_[size_t(next_)] = std::clamp(intervalMs, 0.0f, 1000.0f);
  next_ = (next_ + 1) % kWindow;
  count_ = std::min(count_ + 1, kWindow);
  if (settle_ > 0) {
    --settle_;
    return scale_;
  }
  if (count_ < kWindow) return scale_;
  const float ms = MedianInterval();
  // Steps of 1/32 keep the frame's target from being made anew for tiny changes.
  auto quantise = [](float s) { return std::clamp(std::round(s * 32) / 32, kMinScale, 1.0f); };
  float next = scale_;
  if (ms > kTargetMs * 1.08f) {
    // The pixels go with the square of the scale; aim a little under the target.
    next = quantise(std::min(scale_ - 1.0f / 32, scale_ * std::sqrt(kTargetMs * 0.9f / ms)));
    if (probing_) probeWait_ = std::min(probeWait_ * 2, kLongestProbeFrames);
    probing_ = false;
    goodFrames_ = 0;
  } else if (scale_ < 1) {
    probing_ = false;
    if (++goodFrames_ >= probeWait_ || ms < kTargetMs * 0.6f) {
      // Plenty of room (no vsync in the way): grow towards the target at once.
      const float grow = ms < kTargetMs * 0.6f ? std::sqrt(kTargetMs * 0.8f / ms) : 1.0f;
      next = quantise(std::max(scale_ + 1.0f / 16, scale_ * grow));
      probing_ = true;
      goodFrames_ = 0;
    }
  }
  if (next != scale_) {
    scale_ = next;
    settle_ = kSettleFrames;
    count_ = 0;
  }
  return scale_;
}

}  // namespace mb

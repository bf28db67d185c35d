// How large the 3D frame is drawn: the "RenderScale" setting, a fraction of the screen's width
// and height ("1", "0.75", ... down to 0.25) or "auto" (the default on phones and in the
// browser; desktops default to 1). The UI is always drawn at the screen's own size over the
// scaled-up 3D frame.
//
// "auto" holds 60 frames a second on weak devices: RenderScaleController watches the time
// between frames, lowers the scale when frames come too slowly and raises it again when they
// keep up. With vsync a frame that keeps up looks like one with room to spare, so raising is a
// probe: it waits a while, tries a step up and, if that step was too much, goes back down and
// waits twice as long before the next try.
#pragma once

#include <array>
#include <string>

namespace mb {

struct RenderScaleChoice {
  bool automatic = false;
  float scale = 1;  // the fixed scale, or where "auto" starts
};

// Reads the setting's text; empty means the platform's default (`adaptive`: "auto"). False with
// `error` set (one line) for anything but "auto" or a number from 0.25 to 1.
bool ParseRenderScale(const std::string& text, bool adaptive, RenderScaleChoice& out,
                      std::string& error);

class RenderScaleController {
 public:
  static constexpr float kMinScale = 0.25f;
  static constexpr float kTargetMs = 1000.0f / 60.0f;  // milliseconds between frames

  // The time since the last frame (milliseconds); returns the scale for the next frame.
  float Update(float intervalMs);
  float scale() const { return scale_; }

 private:
  float MedianInterval() const;
  static constexpr int kWindow = 15;        // frames the median is taken over: one hitch is ignored
  static constexpr int kSettleFrames = 30;  // after a change, before judging again
  static constexpr int kFirstProbeFrames = 120;  // kept up this long: try a step up
  static constexpr int kLongestProbeFrames = 1800;
  std::array<float, kWindow> intervals_{};
  int count_ = 0, next_ = 0;
  float scale_ = 1;
  int settle_ = 0;
  int goodFrames_ = 0;
  int probeWait_ = kFirstProbeFrames;
  bool probing_ = false;  // the last change was a step up not yet shown to hold
};

}  // namespace mb

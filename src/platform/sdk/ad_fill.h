// How often and how fast the ad stand-ins fill a request, from settings, so that every path of
// the ad flow can be reached by hand and in tests:
//   <prefix>Fill            "always" (default), "never", or a fill rate 0 ... 1
//   <prefix>LatencySeconds  seconds from a request to its answer (default 1)
// A fill rate is applied as an even pattern rather than a dice roll (rate 0.5 fills every
// second request), so runs stay reproducible and the game's random sequence is left alone.
#pragma once

#include <string>

namespace mb {

class AdFill {
 public:
  // `prefix` is "DisplayAds" or "VideoAds".
  explicit AdFill(std::string prefix) : prefix_(std::move(prefix)) {}
  // Decides the next request; reads the settings each time so they can change at run time.
  bool NextFilled();
  float LatencySeconds() const;
  void Reset() { requests_ = 0; }

  // The rate a fill setting stands for: "always" 1, "never" 0, a number clamped to 0 ... 1.
  // Anything else reads as 1 with a warning.
  static double ParseRate(const std::string& value);

 private:
  std::string prefix_;
  long requests_ = 0;
};

}  // namespace mb

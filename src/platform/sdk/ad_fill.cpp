/*
 * Turns the fill and latency settings into answers for each ad request, with a request counter as
 * the only state.
 */
#include "platform/sdk/ad_fill.h"

#include <cmath>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace mb {

double AdFill::ParseRate(const std::string& value) {
  if (value.empty() || value == "always") return 1;
  if (value == "never") return 0;
  char* end = nullptr;
  double rate = std::strtod(value.c_str(), &end);
  if (end == value.c_str() || *end != '\0' || !std::isfinite(rate)) {
    Log::Warn("ad fill setting '" + value + "' is not always, never or a rate 0...1: using always");
    return 1;
  }
  return std::fmin(1.0, std::fmax(0.0, rate));
}

bool AdFill::NextFilled() {
  double rate = ParseRate(Settings::Get(prefix_ + "Fill", "always"));
  long n = requests_++;
  // Request n is filled when the running total of `rate` crosses a whole number.
  constexpr double kEps = 1e-9;
  // At rate 0.5 the totals are 0.5, 1, 1.5, 2, so requests two and four fill. The epsilon absorbs
  // rounding: 0.29 * 100 comes out just below 29 and would otherwise fill one request late.
  return std::floor(double(n + 1) * rate + kEps) > std::floor(double(n) * rate + kEps);
}

float AdFill::LatencySeconds() const {
  float s = Settings::GetFloat(prefix_ + "LatencySeconds", 1.0f);
  return std::isfinite(s) && s > 0 ? s : 0.0f;
}

}  // namespace mb

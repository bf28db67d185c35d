#include "app/rhythm.h"

#include <algorithm>
#include <cmath>

namespace mb::ride {

namespace {

constexpr size_t kKeptClosings = 12;
constexpr double kShortestBeatSeconds = 0.5;
constexpr double kFarSeconds = 1e9;
constexpr int kBeatsAhead = 8;           // how many beats on it carries the rhythm
constexpr double kFlickerSeconds = 0.3;  // an opening shorter than this goes unnoticed
// How far a closing may fall from where the beat puts it and still count as on the beat.
double Tolerance(double period) { return std::max(0.2, 0.08 * period); }

}  // namespace

void Rhythm::Look(double seconds, bool blocked) {
  if (lastLook_ < 0) {
    // A closing under way at the first look has no start to read.
    lastLook_ = seconds;
    blocked_ = blocked;
    return;
  }
  // It changed somewhere between the two looks: the middle is the best guess.
  const double between = (lastLook_ + seconds) / 2;
  if (blocked && !blocked_ && !closings_.empty() && closings_.back().end >= 0 &&
      between - closings_.back().end < kFlickerSeconds) {
    // Open for a moment only (a gap between two parts of it): one closing still.
    closings_.back().end = -1;
  } else if (blocked && !blocked_) {
    closings_.push_back({between, -1});
    if (closings_.size() > kKeptClosings) closings_.erase(closings_.begin());
    Estimate();
  } else if (!blocked && blocked_ && !closings_.empty() && closings_.back().end < 0) {
    closings_.back().end = between;
  }
  lastLook_ = seconds;
  blocked_ = blocked;
}

void Rhythm::Estimate() {
  const size_t n = closings_.size();
  if (n < 3) return;
  const double last = closings_[n - 1].start;
  // The shortest lag at which the recent closings repeat, with two repeats at least.
  for (size_t j = n - 1; j-- > 0;) {
    const double p = last - closings_[j].start;
    if (p < kShortestBeatSeconds) continue;
    const double tol = Tolerance(p);
    int pairs = 0;
    bool all = true;
    for (size_t i = 0; i + 1 < n && all; ++i) {
      const double want = closings_[i].start + p;
      if (closings_[i].start < last - 2 * p - tol || want > last + tol) continue;
      bool found = false;
      for (size_t k = i + 1; k < n; ++k)
        found = found || std::fabs(closings_[k].start - want) <= tol;
      all = found;
      pairs += found ? 1 : 0;
    }
    if (all && pairs >= 2) {
      period_ = p;
      return;
    }
  }
  // Not confirmed yet (or a closing was missed between looks): what was seen over the last
  // three closings is taken to repeat, which holds for one closing a beat as for two.
  const double p = last - closings_[n - 3].start;
  if (p >= 2 * kShortestBeatSeconds) period_ = p;
}

std::vector<std::pair<double, double>> Rhythm::Expected() const {
  std::vector<std::pair<double, double>> shut;
  if (!Known() || closings_.empty()) return shut;
  const double p = period_;
  const double tol = Tolerance(p);
  const double last = closings_.back().start;
  double longest = 0;
  for (const Closing& c : closings_) {
    if (c.end >= 0) longest = std::max(longest, c.end - c.start);
  }
  // The closings of the last beat, each to repeat a beat later, and later again.
  for (const Closing& c : closings_) {
    if (c.start <= last - p + tol) continue;
    double length = c.end >= 0 ? c.end - c.start : longest;
    if (c.end < 0) {
      // Under way: as long as it was a beat ago, and at least as long as seen so far.
      for (const Closing& b : closings_) {
        if (b.end >= 0 && std::fabs(b.start - (c.start - p)) <= tol) length = b.end - b.start;
      }
      length = std::max(length, lastLook_ - c.start);
    }
    for (int k = 0; k <= kBeatsAhead; ++k)
      shut.emplace_back(c.start + k * p, c.start + k * p + length);
  }
  std::sort(shut.begin(), shut.end());
  return shut;
}

double Rhythm::NextOpen(double from, double span, double margin) const {
  if (!Known()) return from;
  const auto shut = Expected();
  double t = from;
  bool moved = true;
  while (moved && t < from + 2 * period_) {
    moved = false;
    for (const auto& [a, b] : shut) {
      if (t + span > a - margin && t < b + margin) {
        t = b + margin;
        moved = true;
      }
    }
  }
  return std::min(t, from + 2 * period_);
}

double Rhythm::OpenUntil(double from, double span, double margin) const {
  if (!Known()) return from + kFarSeconds;
  double until = from + 2 * period_;
  for (const auto& [a, b] : Expected()) {
    if (b + margin > from) until = std::min(until, std::max(from, a - margin - span));
  }
  return until;
}

}  // namespace mb::ride

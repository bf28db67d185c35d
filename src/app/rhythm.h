// A moving obstacle's rhythm as a person reads it by eye: it watches whether the obstacle is in
// its way at a few looks a second, notes when it closes the way and when it opens it again, and
// once the closings repeat it expects them to go on at the same beat.
//
// It knows nothing of the obstacle's inner clock: only the looks it was given. From three
// closings on it takes the last three to repeat (right for one closing a beat, a drop hammer,
// and for two, a pendulum swinging past one side of the road); a beat that repeats twice over
// the closings seen replaces that guess.
#pragma once

#include <utility>
#include <vector>

namespace mb::ride {

class Rhythm {
 public:
  // One look at `seconds` (rising from look to look): is the obstacle in the way?
  void Look(double seconds, bool blocked);

  // Whether the beat is known (the closings seen so far repeat).
  [[nodiscard]] bool Known() const { return period_ > 0; }
  [[nodiscard]] double Period() const { return period_; }  // seconds, 0 while unknown

  // The first time from `from` on at which the way is expected open for `span` seconds from
  // it, with `margin` seconds to spare either side of every expected closing; `from` itself
  // while the beat is unknown (nothing to wait for yet), and never later than `from` plus two
  // beats (past that the reading is wrong anyway).
  [[nodiscard]] double NextOpen(double from, double span, double margin) const;
  // The latest time, from an open `from` on, at which the way is still expected open for
  // `span` seconds with `margin` to spare: where the gap that `from` is in ends. Two beats on
  // at most; far on (1e9 s) while the beat is unknown.
  [[nodiscard]] double OpenUntil(double from, double span, double margin) const;

 private:
  struct Closing {
    double start, end;  // seconds; end < 0 while it is closed
  };
  void Estimate();
  // The closings expected from the beat: the last beat's, repeated, as (start, end) seconds.
  std::vector<std::pair<double, double>> Expected() const;
  std::vector<Closing> closings_;
  double lastLook_ = -1;
  bool blocked_ = false;
  double period_ = 0;
};

}  // namespace mb::ride

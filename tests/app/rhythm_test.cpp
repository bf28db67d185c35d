// The rhythm a rider reads from its looks at a moving obstacle: the gaps it expects must be open
// in truth, and not much later than the first true gap.
#include "app/rhythm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using mb::ride::Rhythm;

// An obstacle that closes the way at `offsets` seconds into every beat of `period` seconds,
// for `shut` seconds each time.
struct Pattern {
  const char* name;
  double period;
  std::vector<double> offsets;
  double shut;
};

bool Blocked(const Pattern& p, double t) {
  for (double o : p.offsets) {
    const double into = std::fmod(t - o + 100 * p.period, p.period);
    if (into < p.shut) return true;
  }
  return false;
}

TEST(RhythmTest, ExpectedGapsAreOpenAndSoon) {
  const Pattern patterns[] = {
      {"drop hammer", 3.08, {0.7}, 0.45},
      {"pendulum through the middle", 4.0, {0.3, 2.3}, 0.3},
      {"pendulum past one side", 4.0, {0.2, 1.75}, 0.28},
  };
  constexpr double kLook = 0.1, kSpan = 0.15, kMargin = 0.15;
  for (const Pattern& p : patterns) {
    Rhythm r;
    double t = 0;
    for (; t < 3.2 * p.period; t += kLook) r.Look(t, Blocked(p, t));
    ASSERT_TRUE(r.Known()) << p.name;
    for (double from = t; from < t + 2 * p.period; from += 0.05) {
      const double go = r.NextOpen(from, kSpan, kMargin);
      EXPECT_GE(go, from) << p.name;
      // Open in truth all the time the bike is in it (the looks are a tenth of a second apart:
      // the margin covers that).
      for (double in = go; in <= go + kSpan; in += 0.01) {
        EXPECT_FALSE(Blocked(p, in)) << p.name << ": expects open at " << go << " from " << from;
      }
      // And no later than the closing under way and the margins.
      EXPECT_LE(go - from, p.shut + 2 * kMargin + kSpan + 2 * kLook) << p.name << " from " << from;
      const double until = r.OpenUntil(go, kSpan, kMargin);
      EXPECT_GE(until, go) << p.name;
      for (double in = go; in <= until + kSpan; in += 0.01) {
        EXPECT_FALSE(Blocked(p, in)) << p.name << ": expects open until " << until;
      }
    }
  }
}

TEST(RhythmTest, NothingToWaitForUntilClosingsRepeat) {
  // Closed at the first look (no start to read, so not a closing), then closing every 2 s.
  const auto blocked = [](double t) {
    return t < 0.15 || (std::fmod(t, 2.0) >= 1.0 && std::fmod(t, 2.0) < 1.4);
  };
  Rhythm r;
  double t = 0;
  for (; t < 4.5; t += 0.1) r.Look(t, blocked(t));
  EXPECT_FALSE(r.Known());
  EXPECT_DOUBLE_EQ(r.NextOpen(t, 0.2, 0.1), t);
  for (; t < 5.2; t += 0.1) r.Look(t, blocked(t));
  EXPECT_TRUE(r.Known());
  EXPECT_NEAR(r.Period(), 2.0, 0.11);  // to a look
}

TEST(RhythmTest, AMomentOpenInsideAClosingIsOneClosing) {
  Rhythm r;
  for (double beat = 0; beat < 4; ++beat) {
    const double t0 = beat * 2.0;
    r.Look(t0 + 0.0, false);
    r.Look(t0 + 0.1, true);
    r.Look(t0 + 0.2, false);  // between two parts of it
    r.Look(t0 + 0.3, true);
    r.Look(t0 + 0.5, false);
  }
  ASSERT_TRUE(r.Known());
  EXPECT_NEAR(r.Period(), 2.0, 0.01);
}

}  // namespace

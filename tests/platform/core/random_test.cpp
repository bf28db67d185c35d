#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <vector>

namespace mb {
namespace {

struct Draws {
  std::vector<int> ints;
  std::vector<float> floats;
  std::vector<float> values;
  bool operator==(const Draws&) const = default;
};

Draws Draw(uint64_t seed) {
  Random::InitState(seed);
  Draws d;
  for (int i = 0; i < 100; ++i) {
    d.ints.push_back(Random::Range(-50, 1000));
    d.floats.push_back(Random::Range(-2.0f, 3.0f));
    d.values.push_back(Random::value());
  }
  return d;
}

TEST(Random, SameSeedSameNumbers) {
  Draws a = Draw(42);
  Draws b = Draw(42);
  EXPECT_TRUE(a == b);
  Draws c = Draw(43);
  EXPECT_FALSE(a == c);
}

// The numbers depend only on std::mt19937_64 (fixed by the standard) and our own documented
// mapping, never on a standard library's distributions: the browser build gets the same ride.
TEST(Random, NumbersArePinnedToTheEngine) {
  // std::mt19937_64 seeded 5489 starts 14514284786278117030, 4620546740167642908,
  // 13109570281517897720; none is below 2^64 mod 1000 = 616, so Range(0, 1000) is r % 1000.
  Random::InitState(5489);
  EXPECT_EQ(Random::Range(0, 1000), 30);
  EXPECT_EQ(Random::Range(0, 1000), 908);
  EXPECT_EQ(Random::Range(0, 1000), 720);

  // value(): the top 53 bits over 2^53 - 1, so both 0 and 1 are possible.
  Random::InitState(5489);
  std::mt19937_64 reference(5489);
  for (int i = 0; i < 50; ++i) {
    double expected = static_cast<double>(reference() >> 11) / 9007199254740991.0;
    EXPECT_EQ(Random::value(), static_cast<float>(expected)) << i;
  }
}

TEST(Random, SeedZeroIsTheEngineSeededZero) {
  // The generator starts as if seeded with 0, so unseeded runs are reproducible too.
  Random::InitState(0);
  std::mt19937_64 reference(0);
  uint64_t r = reference();
  EXPECT_EQ(Random::Range(0, 1000), static_cast<int>(r % 1000));
}

TEST(Random, RangeOfOneValue) {
  Random::InitState(7);
  for (int a : {0, 1, -1, 17, -123456, INT_MAX, INT_MIN}) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Random::Range(a, a), a);
  }
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(Random::Range(5, 6), 5);  // exclusive upper bound
    EXPECT_EQ(Random::Range(6, 5), 6);  // b < a: in (b, a]
  }
  EXPECT_EQ(Random::Range(3.5f, 3.5f), 3.5f);
}

TEST(Random, IntBounds) {
  Random::InitState(99);
  std::set<int> up, down, mixed;
  for (int i = 0; i < 5000; ++i) {
    int v = Random::Range(0, 10);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 10);
    up.insert(v);
    int w = Random::Range(10, 0);
    EXPECT_GT(w, 0);
    EXPECT_LE(w, 10);
    down.insert(w);
    int m = Random::Range(-3, 3);
    EXPECT_GE(m, -3);
    EXPECT_LT(m, 3);
    mixed.insert(m);
  }
  EXPECT_EQ(up.size(), 10u);    // 0 ... 9
  EXPECT_EQ(*down.begin(), 1);  // 1 ... 10
  EXPECT_EQ(*down.rbegin(), 10);
  EXPECT_EQ(down.size(), 10u);
  EXPECT_EQ(mixed.size(), 6u);
  // The full int range does not overflow.
  for (int i = 0; i < 1000; ++i) {
    int v = Random::Range(INT_MIN, INT_MAX);
    EXPECT_LT(v, INT_MAX);
    int w = Random::Range(INT_MAX, INT_MIN);
    EXPECT_GT(w, INT_MIN);
  }
}

TEST(Random, FloatBoundsInclusive) {
  Random::InitState(123);
  double sum = 0;
  for (int i = 0; i < 20000; ++i) {
    float v = Random::value();
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
    sum += v;
    float r = Random::Range(2.0f, 3.0f);
    EXPECT_GE(r, 2.0f);
    EXPECT_LE(r, 3.0f);
    float s = Random::Range(3.0f, 2.0f);
    EXPECT_GE(s, 2.0f);
    EXPECT_LE(s, 3.0f);
    float t = Random::Range(-1e30f, 1e30f);
    EXPECT_GE(t, -1e30f);
    EXPECT_LE(t, 1e30f);
  }
  EXPECT_NEAR(sum / 20000, 0.5, 0.02);
}

}  // namespace
}  // namespace mb

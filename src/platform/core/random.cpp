#include "platform/core/random.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <sstream>

namespace mb {

namespace {

// std::mt19937_64's output is fixed by the standard; the distributions below are our own, so
// a seed gives the same numbers with every standard library (the browser build uses libc++).
struct Generator {
  std::mutex mutex;
  std::mt19937_64 engine{0};  // fixed default seed: runs are reproducible unless seeded
};

Generator& Gen() {
  static Generator* g = new Generator();
  return *g;
}

uint64_t Next() {
  Generator& g = Gen();
  std::lock_guard<std::mutex> lock(g.mutex);
  return g.engine();
}

// Uniform integer in [0, span), span >= 1, without modulo bias.
uint64_t Below(uint64_t span) {
  // Values below `threshold` (= 2^64 mod span) would make the low residues more likely.
  uint64_t threshold = (0 - span) % span;
  for (;;) {
    uint64_t r = Next();
    if (r >= threshold) return r % span;
  }
}

// Uniform double in [0, 1], both ends included (53 random bits over 2^53 - 1).
double Unit() {
  constexpr double kScale = 1.0 / 9007199254740991.0;  // 1 / (2^53 - 1)
  return static_cast<double>(Next() >> 11) * kScale;
}

}  // namespace

void Random::InitState(uint64_t seed) {
  Generator& g = Gen();
  std::lock_guard<std::mutex> lock(g.mutex);
  g.engine.seed(seed);
}

int Random::Range(int a, int b) {
  if (a == b) return a;
  if (a < b) {
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(Below(span)));
  }
  // b < a: in (b, a].
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(a) - b);
  return static_cast<int>(static_cast<int64_t>(b) + 1 + static_cast<int64_t>(Below(span)));
}

float Random::Range(float a, float b) {
  double u = Unit();
  double v = static_cast<double>(a) + (static_cast<double>(b) - a) * u;
  float f = static_cast<float>(v);
  return std::clamp(f, std::min(a, b), std::max(a, b));
}

float Random::value() { return static_cast<float>(Unit()); }

std::string Random::SaveState() {
  Generator& g = Gen();
  std::lock_guard<std::mutex> lock(g.mutex);
  std::ostringstream out;
  out << g.engine;
  return out.str();
}

bool Random::RestoreState(const std::string& state) {
  std::istringstream in(state);
  std::mt19937_64 engine;
  in >> engine;
  if (in.fail()) return false;
  Generator& g = Gen();
  std::lock_guard<std::mutex> lock(g.mutex);
  g.engine = engine;
  return true;
}

}  // namespace mb

/*
 * Encodes synthetic rides to bytes and decodes them again, reads poses at chosen times, and feeds
 * damaged bytes to the decoder to check what it reports. The rides come from Straight, whose z is
 * speed times time, so expected positions can be worked out by hand. Position, angles and spins
 * are compared within tolerances, since encoding loses some precision. Decode gives back an empty
 * result and fills the error text when it refuses its input.
 */
#include "ghost/ghost_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using ghost::Pose;
using GhostRun = ghost::Run;

// The last sample lies one interval before finishSeconds: at 20 Hz, 10 samples finish at 0.5 s
// while the last pose is at 0.45 s.
GhostRun Straight(int samples, float speed = 30) {
  GhostRun run;
  run.level = 2;
  run.finishSeconds = samples * run.intervalSeconds;
  for (int i = 0; i < samples; ++i) {
    Pose p;
    p.position = {0.5f, 0.3f, speed * i * run.intervalSeconds};
    p.rotation = mb::math::Euler(0, float(i), 0);
    p.body = mb::math::Euler(0, 0, 10.0f * std::sin(float(i)));
    p.steerDegrees = -12.5f;
    // Spins wrap below 360 as the wheels turn: sample 10 gives 400, stored as 40.
    p.frontSpinDegrees = std::fmod(40.0f * i, 360.0f);
    p.rearSpinDegrees = std::fmod(35.0f * i, 360.0f);
    run.samples.push_back(p);
  }
  return run;
}

float AngleBetween(const mb::Quaternion& a, const mb::Quaternion& b) {
  // A quaternion and its negative are the same rotation, hence the absolute value. The cap at 1
  // keeps a dot product rounded slightly above 1 from turning acos into NaN.
  return glm::degrees(2.0f * std::acos(std::fmin(1.0f, std::fabs(glm::dot(a, b)))));
}

TEST(GhostRun, EncodesAndDecodesWithinACentimetreAndAHalfDegree) {
  const GhostRun run = Straight(600);
  std::string error;
  auto back = GhostRun::Decode(run.Encode(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->level, 2);
  EXPECT_FLOAT_EQ(back->finishSeconds, run.finishSeconds);
  ASSERT_EQ(back->samples.size(), run.samples.size());
  for (size_t i = 0; i < run.samples.size(); ++i) {
    const Pose& a = run.samples[i];
    const Pose& b = back->samples[i];
    EXPECT_LT(glm::length(a.position - b.position), 0.01f);
    EXPECT_LT(AngleBetween(a.rotation, b.rotation), 0.5f);
    EXPECT_LT(AngleBetween(a.body, b.body), 0.5f);
    EXPECT_NEAR(a.steerDegrees, b.steerDegrees, 0.01f);
    EXPECT_NEAR(a.frontSpinDegrees, b.frontSpinDegrees, 0.01f);
  }
}

TEST(GhostRun, PoseBetweenSamplesAndAtTheEnds) {
  const GhostRun run = Straight(10);
  EXPECT_FALSE(GhostRun().PoseAt(1.0f));
  EXPECT_FLOAT_EQ(run.PoseAt(-1)->position.z, 0);
  // 0.075 s is halfway between the samples at 0.05 and 0.10 s, so z is interpolated to 2.25.
  EXPECT_NEAR(run.PoseAt(0.075f)->position.z, 30 * 0.075f, 1e-4f);
  EXPECT_FLOAT_EQ(run.PoseAt(100)->position.z, run.samples.back().position.z);
  // Spins go the short way round: from 350 to 10 degrees passes 0, not 180.
  GhostRun wrap = Straight(2);
  wrap.samples[0].frontSpinDegrees = 350;
  wrap.samples[1].frontSpinDegrees = 10;
  // Adding 360 before the remainder folds 0 and 360 to the same value.
  const float mid = std::fmod(wrap.PoseAt(0.025f)->frontSpinDegrees + 360.0f, 360.0f);
  EXPECT_NEAR(mid, 0.0f, 0.01f);
}

TEST(GhostRun, ALongRunIsThinnedToFit) {
  const GhostRun run = Straight(20 * 60 * 10);  // ten minutes at 20 Hz
  const std::string bytes = run.Encode();
  EXPECT_LE(bytes.size(), GhostRun::kMaxBytes);
  std::string error;
  auto back = GhostRun::Decode(bytes, error);
  ASSERT_TRUE(back) << error;
  // A wider interval shows that samples were dropped. Since z grows linearly, interpolating over
  // wider gaps still gives the same position.
  EXPECT_GT(back->intervalSeconds, run.intervalSeconds);
  // Still the same ride through time.
  EXPECT_NEAR(back->PoseAt(300)->position.z, run.PoseAt(300)->position.z, 0.01f);
}

TEST(GhostRun, DamagedOrForeignFilesDoNotDecode) {
  const std::string good = Straight(20).Encode();
  // Patches a copy of the good bytes, so no case sees another's damage.
  auto with = [&](size_t at, const void* data, size_t n) {
    std::string s = good;
    std::memcpy(&s[at], data, n);
    return s;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float far = 1e30f;
  const uint8_t version = 9;
  // The first sample starts at byte 24: x, y and z take 12 bytes, then the packed rotation takes
  // 8.
  const size_t header = 7 + 1 + 4 + 4 + 4 + 4;
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "not a best-run file"},
      {"foreign", std::string(200, 'x'), "not a best-run file"},
      {"truncated", good.substr(0, good.size() - 5), "does not match"},
      {"another version", with(7, &version, 1), "version 9"},
      {"oversized", good + std::string(GhostRun::kMaxBytes, '\0'), "larger than"},
      {"a NaN position", with(header, &nan, 4), "position"},
      {"a far position", with(header + 8, &far, 4), "position"},
      {"a NaN run time", with(12, &nan, 4), "run time"},
      {"a zero rotation", with(header + 12, std::string(8, '\0').data(), 8), "rotation"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(GhostRun::Decode(c.bytes, error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace

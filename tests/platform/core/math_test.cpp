// Pins the engine's math conventions (see src/platform/core/math.h).
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mb::math {
namespace {

constexpr float kEps = 1e-4f;
const Vector3 kDown{0, -1, 0};
const Vector3 kLeft{-1, 0, 0};
const Vector3 kBack{0, 0, -1};

std::string Str(const Vector3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

std::string Str(const Quaternion& q) {
  return "(w " + std::to_string(q.w) + ", " + std::to_string(q.x) + ", " + std::to_string(q.y) +
         ", " + std::to_string(q.z) + ")";
}

::testing::AssertionResult VecNear(const Vector3& actual, const Vector3& expected,
                                   float eps = kEps) {
  if (glm::length(actual - expected) <= eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << Str(actual) << ", expected " << Str(expected);
}

// Same rotation (q and -q are the same rotation).
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b,
                                        float eps = 1e-4f) {
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  if (d >= 1.0f - eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << Str(a) << " and " << Str(b) << " differ (|dot| " << d << ")";
}

bool IsUnit(const Quaternion& q) {
  return std::isfinite(q.w) && std::fabs(glm::length(q) - 1.0f) < 1e-4f;
}

// |a - b| modulo 360.
float AngleGap(float a, float b) { return std::fabs(DeltaAngle(a, b)); }

::testing::AssertionResult EulerNear(const Vector3& actual, const Vector3& expected,
                                     float eps = 1e-2f) {
  if (AngleGap(actual.x, expected.x) <= eps && AngleGap(actual.y, expected.y) <= eps &&
      AngleGap(actual.z, expected.z) <= eps) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << Str(actual) << ", expected " << Str(expected);
}

// ---------------------------------------------------------------- scalar helpers

TEST(MathScalar, ClampLerpInverseLerp) {
  EXPECT_EQ(Clamp(5, 0, 3), 3);
  EXPECT_EQ(Clamp(-5, 0, 3), 0);
  EXPECT_EQ(Clamp(2, 0, 3), 2);
  EXPECT_EQ(Clamp01(1.5f), 1);
  EXPECT_EQ(Clamp01(-0.5f), 0);
  EXPECT_FLOAT_EQ(Lerp(2, 4, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(Lerp(2, 4, 2), 4);
  EXPECT_FLOAT_EQ(Lerp(2, 4, -1), 2);
  EXPECT_FLOAT_EQ(LerpUnclamped(2, 4, 2), 6);
  EXPECT_FLOAT_EQ(LerpUnclamped(2, 4, -1), 0);
  EXPECT_TRUE(VecNear(Lerp(Vector3(0), Vector3(2, 4, 6), 0.5f), Vector3(1, 2, 3)));
  EXPECT_TRUE(VecNear(Lerp(Vector3(0), Vector3(2, 4, 6), 3), Vector3(2, 4, 6)));
  EXPECT_FLOAT_EQ(InverseLerp(2, 4, 3), 0.5f);
  EXPECT_FLOAT_EQ(InverseLerp(2, 4, 10), 1);
  EXPECT_FLOAT_EQ(InverseLerp(2, 4, 0), 0);
  EXPECT_FLOAT_EQ(InverseLerp(3, 3, 3), 0);
}

TEST(MathScalar, SignOfZeroIsOne) {
  EXPECT_EQ(Sign(0.0f), 1);
  EXPECT_EQ(Sign(-0.0f), 1);
  EXPECT_EQ(Sign(2.5f), 1);
  EXPECT_EQ(Sign(-0.001f), -1);
}

TEST(MathScalar, RepeatPingPong) {
  EXPECT_FLOAT_EQ(Repeat(370, 360), 10);
  EXPECT_FLOAT_EQ(Repeat(-10, 360), 350);
  EXPECT_FLOAT_EQ(Repeat(360, 360), 0);
  EXPECT_FLOAT_EQ(Repeat(0.5f, 1), 0.5f);
  float r = Repeat(-1e-7f, 360);  // must not come out as 360
  EXPECT_GE(r, 0);
  EXPECT_LT(r, 360);
  EXPECT_FLOAT_EQ(PingPong(0.5f, 2), 0.5f);
  EXPECT_FLOAT_EQ(PingPong(3, 2), 1);
  EXPECT_FLOAT_EQ(PingPong(4, 2), 0);
  EXPECT_FLOAT_EQ(PingPong(5, 2), 1);
}

TEST(MathScalar, Approximately) {
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_TRUE(Approximately(0.0f, 0.0f));
  EXPECT_FALSE(Approximately(1.0f, 1.01f));
  EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
}

TEST(MathScalar, DeltaAngleTable) {
  struct Row {
    float current, target, expected;
  };
  const Row rows[] = {
      {350, 10, 20}, {10, 350, -20}, {0, 180, 180},    {0, 540, 180}, {720, 0, 0},
      {0, 90, 90},   {0, 270, -90},  {-170, 170, -20}, {45, 45, 0},   {359, 1, 2},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(DeltaAngle(r.current, r.target), r.expected, kEps)
        << "DeltaAngle(" << r.current << ", " << r.target << ")";
  }
}

TEST(MathScalar, LerpAngleAcrossZero) {
  struct Row {
    float a, b, f, expected;
  };
  const Row rows[] = {
      {350, 10, 0.5f, 360},                         // up through 360, not down through 180
      {10, 350, 0.5f, 0},                           // down through 0
      {350, 10, 0.25f, 355},  {0, 270, 0.5f, -45},  // 270 is -90 away: the shorter way is down
      {170, -170, 0.5f, 180}, {0, 90, 2, 90},       // f clamped
      {0, 90, -1, 0},         {20, 40, 0.5f, 30},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(LerpAngle(r.a, r.b, r.f), r.expected, kEps)
        << "LerpAngle(" << r.a << ", " << r.b << ", " << r.f << ")";
  }
}

TEST(MathScalar, MoveTowardsNeverOvershoots) {
  EXPECT_FLOAT_EQ(MoveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(MoveTowards(10, 0, 3), 7);
  EXPECT_FLOAT_EQ(MoveTowards(0, 10, 30), 10);
  EXPECT_FLOAT_EQ(MoveTowards(0, -0.5f, 1), -0.5f);
  EXPECT_FLOAT_EQ(MoveTowards(4, 4, 1), 4);
  // Stepping repeatedly lands exactly on the target and stays there.
  float v = 0;
  for (int i = 0; i < 10; ++i) {
    v = MoveTowards(v, 1.0f, 0.3f);
    EXPECT_LE(v, 1.0f);
  }
  EXPECT_EQ(v, 1.0f);
  v = 5;
  for (int i = 0; i < 10; ++i) {
    v = MoveTowards(v, -1.0f, 0.7f);
    EXPECT_GE(v, -1.0f);
  }
  EXPECT_EQ(v, -1.0f);

  EXPECT_TRUE(VecNear(MoveTowards(Vector3(0), Vector3(10, 0, 0), 3), Vector3(3, 0, 0)));
  EXPECT_TRUE(VecNear(MoveTowards(Vector3(0), Vector3(3, 4, 0), 2.5f), Vector3(1.5f, 2, 0)));
  EXPECT_TRUE(VecNear(MoveTowards(Vector3(1), Vector3(1.1f), 5), Vector3(1.1f)));
  EXPECT_TRUE(VecNear(MoveTowards(Vector3(1), Vector3(1), 5), Vector3(1)));
}

TEST(MathScalar, MoveTowardsAngleShorterArc) {
  EXPECT_NEAR(MoveTowardsAngle(350, 10, 5), 355, kEps);
  EXPECT_NEAR(MoveTowardsAngle(10, 350, 5), 5, kEps);
  EXPECT_NEAR(AngleGap(MoveTowardsAngle(350, 10, 30), 10), 0, kEps);
  EXPECT_NEAR(MoveTowardsAngle(0, 90, 10), 10, kEps);
}

// ---------------------------------------------------------------- SmoothDamp

// Expected values are worked by hand from the formula in math.h:
//   T = max(0.0001, smoothTime), w = 2 / T, x = w dt, e = 1 / (1 + x + 0.48 x^2 + 0.235 x^3)
//   c = current - target, t1 = (v + w c) dt, v' = (v - w t1) e, result = target + (c + t1) e
TEST(MathSmoothDamp, PlainValueTwoSteps) {
  // smoothTime 1, dt 0.1: w = 2, x = 0.2, e = 1 / 1.22108 = 0.8189472.
  // Step 1 from 0 towards 10, v = 0: c = -10, t1 = -2, v = 4 e = 3.2757886,
  //   result = 10 - 12 e = 0.1726341.
  // Step 2 from 0.1726341: c = -9.8273659, t1 = (3.2757886 - 19.6547318) * 0.1 = -1.6378943,
  //   v = (3.2757886 + 3.2757886) e = 5.3653956, result = 10 - 11.4652602 e = 0.6105577.
  float v = 0;
  float r = SmoothDamp(0, 10, v, 1, 0.1f);
  EXPECT_NEAR(r, 0.1726341f, 1e-4f);
  EXPECT_NEAR(v, 3.2757886f, 1e-4f);
  r = SmoothDamp(r, 10, v, 1, 0.1f);
  EXPECT_NEAR(r, 0.6105577f, 1e-4f);
  EXPECT_NEAR(v, 5.3653956f, 1e-4f);
}

TEST(MathSmoothDamp, AngleWrapsUpThrough360) {
  // Current 350, target 10: the target is moved to 370 (20 degrees up).
  // smoothTime 0.5, dt 0.1: w = 4, x = 0.4, e = 1 / 1.49184 = 0.6703132.
  // Step 1: c = -20, t1 = -8, v = 32 e = 21.4500215, result = 370 - 28 e = 351.2312312.
  // Step 2: c = -18.7687688, t1 = (21.4500215 - 75.0750750) * 0.1 = -5.3625054,
  //   v = (21.4500215 + 21.4500215) e = 28.7564638, result = 370 - 24.1312742 e = 353.8244891.
  float v = 0;
  float r = SmoothDampAngle(350, 10, v, 0.5f, 0.1f);
  EXPECT_NEAR(r, 351.2312312f, 1e-3f);
  EXPECT_NEAR(v, 21.4500215f, 1e-3f);
  r = SmoothDampAngle(r, 10, v, 0.5f, 0.1f);
  EXPECT_NEAR(r, 353.8244891f, 1e-3f);
  EXPECT_NEAR(v, 28.7564638f, 1e-3f);
  // Keeps rising, passes 360 and settles at 370 (== 10), never going down towards 10.
  float previous = r;
  bool passed360 = false;
  for (int i = 0; i < 200; ++i) {
    r = SmoothDampAngle(r, 10, v, 0.5f, 0.1f);
    EXPECT_GE(r, previous - 1e-4f);
    EXPECT_LE(r, 370.0f + 1e-3f);
    if (r > 360) passed360 = true;
    previous = r;
  }
  EXPECT_TRUE(passed360);
  EXPECT_NEAR(r, 370.0f, 1e-2f);

  // And the other way: current 10, target 350 moves down through 0.
  v = 0;
  r = SmoothDampAngle(10, 350, v, 0.5f, 0.1f);
  // Target moved to -10: c = 20, t1 = 8, v = -32 e, result = -10 + 28 e = 8.7687688.
  EXPECT_NEAR(r, 8.7687688f, 1e-3f);
  EXPECT_NEAR(v, -21.4500215f, 1e-3f);
}

TEST(MathSmoothDamp, SnapsWhenPastTarget) {
  // Current 0, target 1, v = 100, smoothTime 1, dt 0.1: c = -1, t1 = 9.8,
  // result = 1 + 8.8 e > 1: past the target, so it snaps with velocity 0.
  float v = 100;
  EXPECT_EQ(SmoothDamp(0, 1, v, 1, 0.1f), 1.0f);
  EXPECT_EQ(v, 0.0f);
  // Mirror: target below current.
  v = -100;
  EXPECT_EQ(SmoothDamp(1, 0, v, 1, 0.1f), 0.0f);
  EXPECT_EQ(v, 0.0f);
  // The same for angles (350 -> 10 is upwards; 370 is the target).
  v = 1000;
  EXPECT_NEAR(AngleGap(SmoothDampAngle(350, 10, v, 1, 0.1f), 10), 0, 1e-4f);
  EXPECT_EQ(v, 0.0f);
}

TEST(MathSmoothDamp, TinySmoothTimeAndZeroDt) {
  float v = 0;
  float r = SmoothDamp(0, 10, v, 0, 0.1f);  // T clamped to 0.0001: converges immediately
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_NEAR(r, 10, 1e-3f);
  v = 2;
  EXPECT_FLOAT_EQ(SmoothDamp(3, 10, v, 1, 0), 3);  // no time, no move
  EXPECT_FLOAT_EQ(v, 2);
}

// ---------------------------------------------------------------- Euler

TEST(MathEuler, DirectionTable) {
  struct Row {
    Vector3 euler;
    Vector3 in;
    Vector3 out;
  };
  const Row rows[] = {
      {{0, 0, 0}, kForward, kForward},
      {{0, 90, 0}, kForward, kRight},  // yaw right
      {{0, -90, 0}, kForward, kLeft},
      {{0, 180, 0}, kForward, kBack},
      {{0, 90, 0}, kRight, kBack},
      {{90, 0, 0}, kForward, kDown},  // positive x pitches the nose down
      {{-90, 0, 0}, kForward, kUp},
      {{90, 0, 0}, kUp, kForward},
      {{0, 0, 90}, kRight, kUp},  // positive z turns right into up
      {{0, 0, 90}, kUp, kLeft},
      {{0, 0, -90}, kRight, kDown},
      // Order z, then x, then y:
      {{90, 90, 0}, kForward, kDown},  // pitch down, then yaw keeps it down
      {{90, 90, 0}, kRight, kBack},
      {{0, 90, 90}, kRight, kUp},       // roll right->up, then yaw
      {{0, 90, 90}, kUp, kForward},     // roll up->left, then yaw left->forward
      {{90, 0, 90}, kRight, kForward},  // roll right->up, then pitch up->forward
      {{90, 0, 90}, kForward, kDown},
      {{0, 45, 0}, kForward, glm::normalize(Vector3(1, 0, 1))},
  };
  for (const Row& r : rows) {
    Quaternion q = Euler(r.euler);
    EXPECT_TRUE(IsUnit(q)) << Str(r.euler);
    EXPECT_TRUE(VecNear(q * r.in, r.out)) << "Euler" << Str(r.euler) << " * " << Str(r.in);
  }
}

TEST(MathEuler, MatchesAxisProduct) {
  const Vector3 samples[] = {{10, 20, 30}, {-40, 170, 95}, {89, -10, 200}, {300, 45, -60}};
  for (const Vector3& e : samples) {
    Quaternion expected = AngleAxis(e.y, kUp) * AngleAxis(e.x, kRight) * AngleAxis(e.z, kForward);
    EXPECT_TRUE(SameRotation(Euler(e), expected)) << Str(e);
    EXPECT_TRUE(SameRotation(Euler(e.x, e.y, e.z), expected));
  }
}

TEST(MathEuler, ToEulerRoundTripTable) {
  struct Row {
    Vector3 in;
    Vector3 reported;
  };
  const Row rows[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, 20, 30}, {350, 20, 30}},  // x below 0 reads 270 ... 360
      {{45, 200, 300}, {45, 200, 300}},
      {{30, -45, -100}, {30, 315, 260}},  // every component in 0 ... 360
      {{0, 359, 0}, {0, 359, 0}},
      {{0, 360, 0}, {0, 0, 0}},
      {{0, 720 + 15, -720 - 15}, {0, 15, 345}},
      {{89, 10, 20}, {89, 10, 20}},
      {{-89, 10, 20}, {271, 10, 20}},
      {{60, 0, 180}, {60, 0, 180}},
      {{0, 90, 100}, {0, 90, 100}},
      {{180, 0, 0}, {0, 180, 180}},  // x beyond 90 is expressed the other way round
      {{120, 30, 0}, {60, 210, 180}},
  };
  for (const Row& r : rows) {
    Vector3 e = ToEuler(Euler(r.in));
    EXPECT_TRUE(EulerNear(e, r.reported)) << "ToEuler(Euler" << Str(r.in) << ")";
    EXPECT_TRUE(SameRotation(Euler(e), Euler(r.in))) << Str(r.in);
  }
}

TEST(MathEuler, ReportsZeroTo360) {
  for (int i = 0; i < 2000; ++i) {
    // Deterministic spread over every angle, including negatives and > 360.
    Vector3 in(std::fmod(i * 37.7f, 720.0f) - 360.0f, std::fmod(i * 91.3f, 900.0f) - 450.0f,
               std::fmod(i * 13.1f, 1080.0f) - 540.0f);
    Quaternion q = Euler(in);
    Vector3 e = ToEuler(q);
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(e[k], 0.0f) << Str(in);
      EXPECT_LT(e[k], 360.0f) << Str(in);
    }
    EXPECT_TRUE(e.x <= 90.0f || e.x >= 270.0f) << Str(in) << " -> " << Str(e);
    EXPECT_TRUE(SameRotation(Euler(e), q, 1e-5f)) << Str(in) << " -> " << Str(e);
  }
}

TEST(MathEuler, RollHundredReadsBackAtAnyYaw) {
  for (float yaw = -360; yaw <= 720; yaw += 2.5f) {
    Vector3 e = ToEuler(Euler(0, yaw, 100));
    EXPECT_NEAR(e.z, 100.0f, 1e-2f) << "yaw " << yaw;
    EXPECT_NEAR(AngleGap(e.x, 0), 0, 1e-2f) << "yaw " << yaw;
    EXPECT_NEAR(AngleGap(e.y, yaw), 0, 1e-2f) << "yaw " << yaw;
  }
  // Other rolls at a few yaws too, both directions.
  for (float roll : {-170.f, -100.f, -45.f, 45.f, 100.f, 135.f, 179.f}) {
    for (float yaw : {0.f, 33.f, 90.f, 181.f, 270.f, 359.f}) {
      Vector3 e = ToEuler(Euler(0, yaw, roll));
      EXPECT_NEAR(AngleGap(e.z, roll), 0, 1e-2f) << "yaw " << yaw << " roll " << roll;
      EXPECT_NEAR(AngleGap(e.y, yaw), 0, 1e-2f) << "yaw " << yaw << " roll " << roll;
    }
  }
}

TEST(MathEuler, GimbalLockPutsEverythingInYaw) {
  struct Row {
    Vector3 in;
    Vector3 reported;
  };
  const Row rows[] = {
      {{90, 30, 0}, {90, 30, 0}},
      {{90, 30, 20}, {90, 10, 0}},  // nose straight down: yaw and roll turn about one axis
      {{90, 0, 90}, {90, 270, 0}},
      {{-90, 30, 20}, {270, 50, 0}},  // nose straight up
      {{270, 0, 0}, {270, 0, 0}},
  };
  for (const Row& r : rows) {
    Vector3 e = ToEuler(Euler(r.in));
    EXPECT_TRUE(EulerNear(e, r.reported)) << "ToEuler(Euler" << Str(r.in) << ")";
    EXPECT_TRUE(SameRotation(Euler(e), Euler(r.in))) << Str(r.in);
  }
  // Just short of the lock the decomposition still holds.
  Vector3 e = ToEuler(Euler(89.9f, 30, 20));
  EXPECT_TRUE(EulerNear(e, {89.9f, 30, 20}, 0.05f)) << Str(e);
}

// ---------------------------------------------------------------- rotations

TEST(MathRotation, AngleAxisMatchesEuler) {
  EXPECT_TRUE(SameRotation(AngleAxis(90, kUp), Euler(0, 90, 0)));
  EXPECT_TRUE(SameRotation(AngleAxis(90, kRight), Euler(90, 0, 0)));
  EXPECT_TRUE(SameRotation(AngleAxis(90, kForward), Euler(0, 0, 90)));
  EXPECT_TRUE(SameRotation(AngleAxis(90, Vector3(0, 5, 0)), Euler(0, 90, 0)));  // axis normalised
  EXPECT_TRUE(SameRotation(AngleAxis(45, Vector3(0)), Quaternion(1, 0, 0, 0)));
}

TEST(MathRotation, LookRotation) {
  EXPECT_TRUE(SameRotation(LookRotation(kForward), Quaternion(1, 0, 0, 0)));
  EXPECT_TRUE(SameRotation(LookRotation(kRight), Euler(0, 90, 0)));
  EXPECT_TRUE(SameRotation(LookRotation(kBack), Euler(0, 180, 0)));
  EXPECT_TRUE(SameRotation(LookRotation(kDown), Euler(90, 0, 0)));
  EXPECT_TRUE(SameRotation(LookRotation(Vector3(0, 0, 7)), Quaternion(1, 0, 0, 0)));
  // Up given as right: rolled so that the top points right.
  EXPECT_TRUE(SameRotation(LookRotation(kForward, kRight), Euler(0, 0, -90)));
  // Zero forward gives the identity.
  EXPECT_TRUE(SameRotation(LookRotation(Vector3(0)), Quaternion(1, 0, 0, 0)));
  EXPECT_TRUE(SameRotation(LookRotation(Vector3(0), kRight), Quaternion(1, 0, 0, 0)));

  struct Row {
    Vector3 forward, up;
  };
  const Row rows[] = {
      {{1, 1, 0}, kUp},
      {{0.3f, -0.2f, 0.9f}, kUp},
      {{-2, 0.5f, -1}, kUp},
      {{1, 0, 0}, {0, 1, 1}},
      {{0, 1, 1}, kRight},
      {{5, -3, 2}, {0.1f, 1, 0.2f}},
      // Forward parallel to up: still a valid rotation with the given forward.
      {kUp, kUp},
      {kDown, kUp},
      {{0, 3, 0}, {0, 2, 0}},
      {kRight, kLeft},
      {kForward, kBack},
      {kForward, Vector3(0)},
  };
  for (const Row& r : rows) {
    Quaternion q = LookRotation(r.forward, r.up);
    EXPECT_TRUE(IsUnit(q)) << Str(r.forward) << " up " << Str(r.up);
    Vector3 f = glm::normalize(r.forward);
    EXPECT_TRUE(VecNear(q * kForward, f)) << Str(r.forward) << " up " << Str(r.up);
    Vector3 u = q * kUp;
    EXPECT_NEAR(glm::dot(u, f), 0, kEps);
    // Up as close as possible to the wanted up: its projection on the plane normal to forward.
    Vector3 wanted = ProjectOnPlane(r.up, f);
    if (glm::length(wanted) > 1e-3f) {
      EXPECT_TRUE(VecNear(u, glm::normalize(wanted))) << Str(r.forward) << " up " << Str(r.up);
    }
    // Right-handedness of the basis is kept (a rotation, not a reflection).
    EXPECT_TRUE(VecNear(q * kRight, glm::cross(u, f)));
  }
  // Looking straight up or down turns the way the shortest pitch would: top towards the back
  // when looking up, towards the front when looking down.
  EXPECT_TRUE(VecNear(LookRotation(kUp) * kUp, kBack));
  EXPECT_TRUE(VecNear(LookRotation(kDown) * kUp, kForward));
  EXPECT_TRUE(EulerNear(ToEuler(LookRotation(kUp)), {270, 0, 0}));
}

TEST(MathRotation, QuaternionLerpShorterWayClamped) {
  Quaternion id(1, 0, 0, 0);
  Quaternion yaw90 = Euler(0, 90, 0);
  EXPECT_TRUE(SameRotation(Lerp(id, yaw90, 0.5f), Euler(0, 45, 0)));
  EXPECT_TRUE(SameRotation(Lerp(id, -yaw90, 0.5f), Euler(0, 45, 0)));  // -q is the same rotation
  EXPECT_TRUE(SameRotation(Lerp(id, Euler(0, 270, 0), 0.5f), Euler(0, -45, 0)));
  EXPECT_TRUE(SameRotation(Lerp(id, yaw90, 2), yaw90));
  EXPECT_TRUE(SameRotation(Lerp(id, yaw90, -1), id));
  EXPECT_TRUE(IsUnit(Lerp(id, yaw90, 0.3f)));
  Quaternion q = Lerp(id, yaw90, 0.25f);  // normalised lerp: near but not exactly 22.5
  EXPECT_NEAR(Angle(id, q), 22.5f, 2.0f);
}

TEST(MathRotation, SlerpRotateTowardsAngle) {
  Quaternion id(1, 0, 0, 0);
  Quaternion yaw90 = Euler(0, 90, 0);
  EXPECT_TRUE(SameRotation(Slerp(id, yaw90, 0.25f), Euler(0, 22.5f, 0)));
  EXPECT_TRUE(SameRotation(Slerp(id, -yaw90, 0.25f), Euler(0, 22.5f, 0)));
  EXPECT_TRUE(SameRotation(Slerp(id, yaw90, 3), yaw90));
  EXPECT_TRUE(SameRotation(Slerp(yaw90, yaw90, 0.5f), yaw90));
  EXPECT_TRUE(SameRotation(RotateTowards(id, yaw90, 30), Euler(0, 30, 0)));
  EXPECT_TRUE(SameRotation(RotateTowards(id, yaw90, 200), yaw90));
  EXPECT_NEAR(Angle(id, yaw90), 90, 1e-3f);
  EXPECT_NEAR(Angle(yaw90, -yaw90), 0, 1e-2f);
  EXPECT_NEAR(Angle(Euler(0, 0, 10), Euler(0, 0, 350)), 20, 1e-2f);
  EXPECT_NEAR(Angle(id, Euler(0, 180, 0)), 180, 1e-2f);
}

TEST(MathRotation, VectorAngles) {
  EXPECT_NEAR(Angle(kForward, kRight), 90, 1e-4f);
  EXPECT_NEAR(Angle(kForward, kBack), 180, 1e-4f);
  EXPECT_NEAR(Angle(kForward, Vector3(0, 0, 5)), 0, 1e-4f);
  EXPECT_NEAR(Angle(kForward, Vector3(1, 0, 1)), 45, 1e-4f);
  EXPECT_NEAR(Angle(Vector3(0), kRight), 0, 1e-4f);
  // Positive about up turns forward towards right, as Euler's yaw does.
  EXPECT_NEAR(SignedAngle(kForward, kRight, kUp), 90, 1e-4f);
  EXPECT_NEAR(SignedAngle(kRight, kForward, kUp), -90, 1e-4f);
  EXPECT_NEAR(SignedAngle(kForward, kDown, kRight), 90, 1e-4f);  // as positive pitch
}

TEST(MathRotation, FromToRotation) {
  const Vector3 pairs[][2] = {{kForward, kRight}, {kForward, kUp}, {{1, 2, 3}, {-3, 0, 1}},
                              {kForward, kBack},  {kUp, kDown},    {kRight, kLeft},
                              {kRight, kRight}};
  for (const auto& p : pairs) {
    Quaternion q = FromToRotation(p[0], p[1]);
    EXPECT_TRUE(IsUnit(q));
    EXPECT_TRUE(VecNear(q * glm::normalize(p[0]), glm::normalize(p[1])))
        << Str(p[0]) << " -> " << Str(p[1]);
  }
  EXPECT_TRUE(SameRotation(FromToRotation(kForward, kRight), Euler(0, 90, 0)));
  EXPECT_TRUE(SameRotation(FromToRotation(Vector3(0), kRight), Quaternion(1, 0, 0, 0)));
}

TEST(MathVector, ProjectClampTRS) {
  EXPECT_TRUE(VecNear(ProjectOnPlane({1, 2, 3}, kUp), {1, 0, 3}));
  EXPECT_TRUE(VecNear(ProjectOnPlane({1, 2, 3}, {0, 5, 0}), {1, 0, 3}));
  EXPECT_TRUE(VecNear(ProjectOnPlane({1, 2, 3}, Vector3(0)), {1, 2, 3}));
  EXPECT_TRUE(VecNear(ClampMagnitude({3, 4, 0}, 2), {1.2f, 1.6f, 0}));
  EXPECT_TRUE(VecNear(ClampMagnitude({3, 4, 0}, 10), {3, 4, 0}));

  Matrix4 m = TRS({10, 0, 0}, Euler(0, 90, 0), {2, 2, 2});
  Vector4 p = m * Vector4(0, 0, 1, 1);  // forward, scaled, yawed to right, then moved
  EXPECT_TRUE(VecNear(Vector3(p), {12, 0, 0}));
  Vector4 d = m * Vector4(0, 1, 0, 0);
  EXPECT_TRUE(VecNear(Vector3(d), {0, 2, 0}));
}

}  // namespace
}  // namespace mb::math

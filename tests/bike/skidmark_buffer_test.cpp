// Skid-mark ring buffer and strip mesh.
#include "bike/skidmark_buffer.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace bike {
namespace {

using mb::Vector3;

constexpr float kWidth = 0.275f;
constexpr float kOffset = 0.02f;
const Vector3 kUp{0, 1, 0};

struct Buffer {
  explicit Buffer(int capacity) : sections(size_t(capacity)) {}
  std::vector<markSection> sections;
  int numMarks = 0;
  int Add(const Vector3& pos, float intensity, int last, const Vector3& normal = kUp) {
    int n = AddSection(sections, numMarks, pos, normal, intensity, last, kWidth, kOffset);
    if (n != -1) ++numMarks;
    return n;
  }
  // A strip of `count` sections along +z starting at `start`, 0.5 apart.
  int Strip(int count, const Vector3& start, float intensity = 0.5f) {
    int last = -1;
    for (int i = 0; i < count; ++i) last = Add(start + Vector3(0, 0, 0.5f * i), intensity, last);
    return last;
  }
  SkidmarkMesh Mesh() const {
    SkidmarkMesh m;
    BuildSkidmarkMesh(sections, numMarks, m);
    return m;
  }
};

float QuadArea(const SkidmarkMesh& m, size_t k) {
  const Vector3* v = &m.positions[4 * k];
  return glm::length(glm::cross(v[1] - v[0], v[2] - v[0]));
}

TEST(SkidmarkBuffer, IntensityIsCappedAndNegativeRefused) {
  Buffer b(8);
  EXPECT_EQ(b.Add({0, 0, 0}, -0.1f, -1), -1);
  EXPECT_EQ(b.numMarks, 0);
  EXPECT_EQ(b.Add({0, 0, 0}, 3, -1), 0);
  EXPECT_FLOAT_EQ(b.sections[0].intensity, 1);
  EXPECT_EQ(b.sections[0].lastIndex, -1);
  // Lifted along the normal.
  EXPECT_FLOAT_EQ(b.sections[0].pos.y, kOffset);
}

TEST(SkidmarkBuffer, StripEdgesAndFirstSegmentWithoutArea) {
  Buffer b(64);
  b.Strip(5, {1, 0, 0});
  // Moving along +z on flat ground: side = cross(+z, up) = -x, so posl lies at -x.
  const markSection& s2 = b.sections[2];
  EXPECT_NEAR(s2.posl.x, 1 - kWidth / 2, 1e-6f);
  EXPECT_NEAR(s2.posr.x, 1 + kWidth / 2, 1e-6f);
  EXPECT_FLOAT_EQ(s2.tangent.w, 1);
  // The opening section takes the second section's edge points.
  EXPECT_EQ(b.sections[0].posl, b.sections[1].posl);
  EXPECT_EQ(b.sections[0].posr, b.sections[1].posr);

  SkidmarkMesh m = b.Mesh();
  ASSERT_EQ(m.positions.size(), 4u * 4);  // 5 sections: 4 segments
  EXPECT_EQ(m.triangles.size(), 6u * 4);
  EXPECT_EQ(m.colors.size(), m.positions.size());
  EXPECT_EQ(m.uv.size(), m.positions.size());
  EXPECT_FLOAT_EQ(QuadArea(m, 0), 0);  // n sections show n - 2 visible quads
  for (size_t k = 1; k < 4; ++k) EXPECT_GT(QuadArea(m, k), 0.1f);
  EXPECT_EQ(m.colors[0], (mb::Color{0, 0, 0, 0.5f}));
  EXPECT_EQ((std::vector<uint32_t>(m.triangles.begin(), m.triangles.begin() + 6)),
            (std::vector<uint32_t>{0, 2, 1, 2, 3, 1}));
  EXPECT_EQ(m.uv[3], mb::Vector2(1, 1));
}

TEST(SkidmarkBuffer, StandingStillGivesZeroSide) {
  Buffer b(8);
  int first = b.Add({2, 0, 2}, 1, -1);
  b.Add({2, 0, 2}, 1, first);
  EXPECT_EQ(b.sections[1].posl, b.sections[1].pos);
  EXPECT_EQ(b.sections[1].posr, b.sections[1].pos);
}

TEST(SkidmarkBuffer, RingOverwritesTheOldest) {
  Buffer b(1024);
  b.Strip(1100, {0, 0, 0});
  EXPECT_EQ(b.numMarks, 1100);
  // Slots 0 ... 75 hold sections 1024 ... 1099: each links to the number before it.
  EXPECT_EQ(b.sections[0].lastIndex, 1023);
  EXPECT_EQ(b.sections[75].lastIndex, 1098);
  EXPECT_EQ(b.sections[76].lastIndex, 75);  // section 76, untouched
  // Sections whose predecessor number is 76 or less are not drawn: 78 ... 1099 are.
  SkidmarkMesh m = b.Mesh();
  EXPECT_EQ(m.positions.size(), 4u * (1099 - 77));
}

TEST(SkidmarkBuffer, InterleavedStripsFollowTheirOwnChains) {
  Buffer b(64);
  int a = -1, c = -1;
  for (int i = 0; i < 4; ++i) {
    a = b.Add({0, 0, 0.5f * i}, 1, a);
    c = b.Add({5, 0, 0.5f * i}, 1, c);
  }
  SkidmarkMesh m = b.Mesh();
  ASSERT_EQ(m.positions.size(), 4u * 6);
  for (size_t k = 0; k < 6; ++k) {
    // Each quad stays on its own strip (x near 0 or near 5).
    float x0 = m.positions[4 * k].x, x3 = m.positions[4 * k + 3].x;
    EXPECT_NEAR(x0, x3, kWidth + 1e-4f);
  }
}

TEST(SkidmarkBuffer, SlipThresholdAndOpacity) {
  struct Case {
    float slip, intensity;
  } cases[] = {{0.4f, -1},     {-0.4f, -1}, {0.41f, 0.205f}, {0.5f, 0.25f},
               {-0.5f, 0.25f}, {2, 1},      {3, 1.5f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(SkidIntensity(c.slip, 0.4f), c.intensity) << c.slip;
  // Slip 3 is stored at full opacity.
  Buffer b(4);
  b.Add({0, 0, 0}, SkidIntensity(3, 0.4f), -1);
  EXPECT_FLOAT_EQ(b.sections[0].intensity, 1);
}

TEST(SkidmarkBuffer, EmptyBufferBuildsNothing) {
  Buffer b(16);
  SkidmarkMesh m = b.Mesh();
  EXPECT_TRUE(m.positions.empty());
  EXPECT_TRUE(m.triangles.empty());
}

}  // namespace
}  // namespace bike

/*
 * Checks the transform hierarchy: how parent and local values combine into a world pose, what
 * reparenting preserves, how angles read back, when the change count moves, and how children are
 * found and ordered. The tests set values through setters and read the results directly, without
 * running a tick, so the derived pose has to be correct as soon as a setter returns. Poses are
 * compared with a tolerance because rotations go through floating-point maths, while counts,
 * indices and pointers are compared exactly.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/scene/game_object.h"

namespace mb {
namespace {

using test::EngineTest;

constexpr float kTol = 1e-4f;

void ExpectNear(const Vector3& a, const Vector3& b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class TransformTest : public EngineTest {};

TEST_F(TransformTest, ChildFollowsParentPose) {
  GameObject* parent = GameObject::Create("Parent");
  GameObject* child = GameObject::Create("Child");
  child->transform().SetParent(&parent->transform(), false);
  // The child sits 2 units ahead of the parent. Yawed by 90 degrees, that offset becomes (2, 0,
  // 0), and with the parent at x = 1 the child lands at x = 3. Doubling the parent's scale
  // stretches the offset to 4, which gives 5.
  child->transform().setLocalPosition({0, 0, 2});
  parent->transform().setPosition({1, 0, 0});
  parent->transform().setEulerAngles({0, 90, 0});
  // Forward of a parent yawed 90 degrees is world right.
  ExpectNear(child->transform().position(), {3, 0, 0});
  ExpectNear(child->transform().forward(), {1, 0, 0});
  parent->transform().setLocalScale({2, 2, 2});
  ExpectNear(child->transform().position(), {5, 0, 0});
  ExpectNear(child->transform().InverseTransformPoint({5, 0, 0}), {0, 0, 0});
}

TEST_F(TransformTest, SetParentKeepsWorldPoseOrLocalValues) {
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  a->transform().setPosition({0, 10, 0});
  a->transform().setEulerAngles({0, 45, 0});
  b->transform().setPosition({1, 2, 3});
  // With true, the world position is kept and the local values are recomputed against the moved
  // and turned parent.
  b->transform().SetParent(&a->transform(), true);
  ExpectNear(b->transform().position(), {1, 2, 3});
  b->transform().SetParent(nullptr, true);
  ExpectNear(b->transform().position(), {1, 2, 3});
  // With false, the local values are kept. As a root, b had local values equal to its world ones,
  // so (1, 2, 3) is now read as an offset from a.
  b->transform().SetParent(&a->transform(), false);
  ExpectNear(b->transform().localPosition(), {1, 2, 3});
}

TEST_F(TransformTest, EulerAnglesReadBackInZeroTo360) {
  GameObject* o = GameObject::Create();
  struct Case {
    Vector3 set, read;
  } cases[] = {
      {{-10, 0, 0}, {350, 0, 0}},     {{0, -90, 0}, {0, 270, 0}}, {{0, 0, -30}, {0, 0, 330}},
      {{0, 37, 100}, {0, 37, 100}},  // rolled 100 degrees at any yaw reads z = 100
      {{0, 250, 100}, {0, 250, 100}},
  };
  for (const Case& c : cases) {
    o->transform().setEulerAngles(c.set);
    // The tolerance is in degrees and wider than kTol, as the angles are derived again from the
    // stored rotation.
    ExpectNear(o->transform().eulerAngles(), c.read, 1e-2f);
  }
}

TEST_F(TransformTest, ChangeCountSeesAncestorMoves) {
  GameObject* parent = GameObject::Create("Parent");
  GameObject* child = GameObject::Create("Child");
  child->transform().SetParent(&parent->transform(), false);
  (void)child->transform().position();
  // The position is read beforehand so that the count is taken from an up-to-date pose. The
  // parent's move must then change the child's count, although no setter of the child was called.
  uint32_t seen = child->transform().changeCount();
  parent->transform().setPosition({0, 1, 0});
  EXPECT_NE(child->transform().changeCount(), seen);
  (void)child->transform().position();
  seen = child->transform().changeCount();
  // Reading the count must not change it, or code that compares counts would see movement that did
  // not happen.
  EXPECT_EQ(child->transform().changeCount(), seen);
}

TEST_F(TransformTest, FindByPathAndSiblingOrder) {
  GameObject* root = GameObject::Create("Root");
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  GameObject* c = GameObject::Create("C");
  a->transform().SetParent(&root->transform());
  b->transform().SetParent(&root->transform());
  c->transform().SetParent(&b->transform());
  EXPECT_EQ(root->transform().Find("B/C"), &c->transform());
  EXPECT_EQ(root->transform().Find("B/X"), nullptr);
  // The scene-wide lookup starts its path with the root's name, whereas Transform::Find above
  // starts below the root.
  EXPECT_EQ(GameObject::Find("Root/B/C"), c);
  // The children were A, B in order of attachment. Moving B to the front shifts A from index 0 to
  // 1.
  b->transform().SetAsFirstSibling();
  EXPECT_EQ(root->transform().GetChild(0), &b->transform());
  EXPECT_EQ(a->transform().GetSiblingIndex(), 1);
}

}  // namespace
}  // namespace mb

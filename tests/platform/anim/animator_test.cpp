// The animator: states chosen by parameters, poses blended and cross-faded, the IK pass
// (reach, out of reach, bend side, weight without a goal), and controller files that are wrong.
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "platform/anim/two_bone_ik.h"
#include "platform/scene/game_object.h"

namespace mb {
namespace {

// An arm hanging from the root: Shoulder (upper) -> Elbow (lower) -> Hand (end), 0.3 + 0.25.
const char* kController = R"({
  "fadeSeconds": 0.2,
  "parameters": {"speed": 0, "right": 0, "grounded": true},
  "poses": {
    "ride": {"Shoulder": [0, 0, 0], "Shoulder/Elbow": [-20, 0, 0]},
    "leanLeft": {"Shoulder": [0, 0, 40], "Shoulder/Elbow": [-20, 0, 0]},
    "leanRight": {"Shoulder": [0, 0, -40], "Shoulder/Elbow": [-20, 0, 0]},
    "straight": {"Shoulder": [0, 0, 0], "Shoulder/Elbow": [0, 0, 0]},
    "air": {"Shoulder": [60, 0, 0], "Shoulder/Elbow": {"rotation": [0, 0, 0], "position": [0, -0.35, 0]}}
  },
  "states": [
    {"name": "Air", "when": {"grounded": false}, "pose": "air"},
    {"name": "Reverse", "when": {"speed": {"below": -1}}, "pose": "straight"},
    {"name": "Slow", "when": {"speed": {"below": 30}}, "pose": "straight"},
    {"name": "Ride", "blend": {"by": "right", "poses": [[-1, "leanLeft"], [0, "ride"], [1, "leanRight"]]}}
  ],
  "limbs": {"leftHand": {"upper": "Shoulder", "lower": "Shoulder/Elbow", "end": "Shoulder/Elbow/Hand",
                         "bend": [0, 0, -1]}}
})";

// Sets the left hand's goal in every IK pass from its fields.
class GoalSetter : public Component {
  MB_COMPONENT(GoalSetter)
 public:
  Animator* animator = nullptr;
  // False leaves the weight raised with no goal position behind it, the case
  // AWeightWithoutAGoalKeepsTheAnimatedPose needs.
  bool setGoal = true;
  float weight = 1;
  // In world space, like the positions Root(), Mid() and End() return.
  Vector3 goal{0};
  // Goals last a single pass, so the weights and the position are handed over again each time the
  // animator calls this.
  void OnAnimatorIK(int) override {
    animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, weight);
    animator->SetIKRotationWeight(AvatarIKGoal::LeftHand, weight);
    if (setGoal) animator->SetIKPosition(AvatarIKGoal::LeftHand, goal);
  }
};

class AnimatorTest : public test::EngineTest {
 protected:
  // Builds the arm the controller describes. The object names have to spell the paths used in its
  // poses and limbs, such as Shoulder/Elbow/Hand, and the types are registered before any
  // component is added.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAnimTypes();
    InitAnimation();
    root = GameObject::Create("Rider");
    root->transform().setPosition({0, 1.5f, 0});
    shoulder = GameObject::Create("Shoulder");
    // With false the local transform is kept, so the shoulder sits exactly at the rider's
    // position, 1.5 up.
    shoulder->transform().SetParent(&root->transform(), false);
    elbow = GameObject::Create("Elbow");
    elbow->transform().SetParent(&shoulder->transform(), false);
    elbow->transform().setLocalPosition({0, -0.3f, 0});
    hand = GameObject::Create("Hand");
    hand->transform().SetParent(&elbow->transform(), false);
    // Bones of 0.3 and 0.25 let the hand reach from 0.05 to 0.55 away from the shoulder; the goals
    // below are chosen around these limits.
    hand->transform().setLocalPosition({0, -0.25f, 0});
    std::string error;
    auto c = AnimController::Parse(kController, "test", error);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a null
    // controller.
    ASSERT_TRUE(c) << error;
    animator = root->AddComponent<Animator>();
    animator->SetController(c);
    setter = root->AddComponent<GoalSetter>();
    setter->animator = animator;
    // Tests start from the pure animation and raise the weight themselves once the pose has
    // settled.
    setter->weight = 0;
  }
  // Ride state at zero lean, whole cross-fades.
  void Settle(float speed = 60) {
    // The default of 60 is not below 30 and so falls through to Ride, while 10 selects Slow and
    // its straight pose. Thirty frames outlast the 0.2 s fade as long as each takes about 7 ms or
    // more.
    animator->SetFloat("speed", speed);
    Tick(30);
  }
  // The root of the limb, which is the shoulder, not the Rider object held in the field of the
  // similar name.
  Vector3 Root() const { return shoulder->transform().position(); }
  Vector3 Mid() const { return elbow->transform().position(); }
  Vector3 End() const { return hand->transform().position(); }

  GameObject *root = nullptr, *shoulder = nullptr, *elbow = nullptr, *hand = nullptr;
  Animator* animator = nullptr;
  GoalSetter* setter = nullptr;
};

TEST_F(AnimatorTest, StatesFollowTheParameters) {
  struct Case {
    float speed;
    bool grounded;
    const char* state;
  };
  // The first state in file order whose conditions hold wins: -3 is below both -1 and 30 yet gives
  // Reverse, and off the ground Air comes before either. The bound of "below" is excluded, so
  // exactly 30 is Ride and exactly -1 is Slow.
  for (Case c : {Case{60, true, "Ride"}, Case{29.9f, true, "Slow"}, Case{30, true, "Ride"},
                 Case{-3, true, "Reverse"}, Case{-1, true, "Slow"}, Case{60, false, "Air"},
                 Case{-3, false, "Air"}}) {
    animator->SetFloat("speed", c.speed);
    animator->SetBool("grounded", c.grounded);
    Tick();
    // The new state is reported after a single frame, without waiting for the cross-fade.
    EXPECT_EQ(animator->currentState(), c.state) << c.speed << " " << c.grounded;
  }
}

TEST_F(AnimatorTest, LeanBlendsAndStatesCrossFade) {
  Settle();
  struct Case {
    float right, rollDegrees;
  };
  // The roll is interpolated between neighbouring poses: 0.5 lies halfway from ride (0) to
  // leanRight (-40), giving -20, and -0.25 a quarter of the way to leanLeft, giving 10. Beyond the
  // ends the value is clamped, so -3 gives the full 40. One frame is enough because a blend within
  // a state does not fade.
  for (Case c : {Case{0, 0}, Case{0.5f, -20}, Case{1, -40}, Case{-0.25f, 10}, Case{-3, 40}}) {
    animator->SetFloat("right", c.right);
    Tick();
    Quaternion want = math::Euler(0, 0, c.rollDegrees);
    EXPECT_LT(math::Angle(shoulder->transform().localRotation(), want), 0.01f) << c.right;
  }
  // A change of state fades over 0.2 s: halfway there after 0.1 s, all there after 0.2 s.
  animator->SetFloat("right", 0);
  // Back to the upright ride pose first, so that the fade starts from a shoulder rotation of zero.
  Tick();
  animator->SetBool("grounded", false);
  Tick(1, 0.0f);  // the change itself, no time yet
  Tick(1, 0.1f);
  // Quaternion takes w first, so this is the identity. The shoulder turns from 0 to 60 degrees
  // about x, hence 30 at half time.
  EXPECT_NEAR(math::Angle(shoulder->transform().localRotation(), Quaternion(1, 0, 0, 0)), 30, 0.5f);
  // The ride pose gives no elbow position, so the fade starts from the -0.3 set in SetUp; halfway
  // to the air pose's -0.35 is -0.325.
  EXPECT_NEAR(elbow->transform().localPosition().y, -0.325f, 1e-4f);
  Tick(1, 0.1f);
  EXPECT_NEAR(math::Angle(shoulder->transform().localRotation(), Quaternion(1, 0, 0, 0)), 60,
              0.01f);
}

TEST_F(AnimatorTest, ReachableGoalsAreMetWithinAMillimetre) {
  Settle();
  setter->weight = 1;
  // Every offset lies within the arm's range: the shortest is about 0.14 long, a tightly folded
  // arm, and the longest is 0.54, only 0.01 short of straight.
  for (Vector3 offset :
       {Vector3(0, -0.5f, 0.1f), Vector3(0.2f, -0.2f, 0.2f), Vector3(0, 0.3f, 0.3f),
        Vector3(-0.1f, -0.1f, 0), Vector3(0.0f, -0.54f, 0)}) {
    setter->goal = Root() + offset;
    Tick();
    EXPECT_LT(glm::length(End() - setter->goal), 0.001f) << offset.x << offset.y << offset.z;
    // The goal must be met by turning the bones, so both lengths have to stay as built.
    EXPECT_NEAR(glm::length(Mid() - Root()), 0.3f, 1e-4f);
    EXPECT_NEAR(glm::length(End() - Mid()), 0.25f, 1e-4f);
  }
}

TEST_F(AnimatorTest, AGoalOutOfReachIsPointedAtWithTheLimbStraight) {
  Settle();
  setter->weight = 1;
  // About 2.29 away, more than four times the arm's length.
  setter->goal = Root() + Vector3(1, 0.5f, 2);
  Tick();
  Vector3 toGoal = glm::normalize(setter->goal - Root());
  EXPECT_LT(math::Angle(End() - Root(), toGoal), 0.1f);
  EXPECT_LT(math::Angle(Mid() - Root(), End() - Mid()), 0.1f);
  // Fully extended, 0.3 + 0.25, and not stretched towards the goal.
  EXPECT_NEAR(glm::length(End() - Root()), 0.55f, 1e-4f);
}

TEST_F(AnimatorTest, AStraightLimbBendsToItsAuthoredSide) {
  // With shoulder, elbow and hand in one line the pose itself does not say which way to fold, so
  // the limb's bend vector has to decide.
  Settle(10);  // the straight pose
  setter->weight = 1;
  setter->goal = Root() + Vector3(0, -0.4f, 0);
  Tick();
  EXPECT_LT(glm::length(End() - setter->goal), 0.001f);
  // For a goal 0.4 away the elbow lies 0.234 along the line to it and about 0.187 to the side, so
  // -0.1 leaves room while still ruling out a bend to the front.
  EXPECT_LT((Mid() - Root()).z, -0.1f);  // bend [0, 0, -1]: the elbow goes back
}

TEST_F(AnimatorTest, AWeightWithoutAGoalKeepsTheAnimatedPose) {
  Settle();
  // Taken while the weight is still 0, so this is where the animation alone puts the hand.
  Vector3 animated = End();
  setter->weight = 1;
  setter->setGoal = false;
  Tick();
  EXPECT_LT(glm::length(End() - animated), 1e-5f);
  // Goals last one pass: with the goal set once and then not, the pose comes back.
  setter->setGoal = true;
  setter->goal = Root() + Vector3(0.2f, 0, 0.2f);
  Tick();
  // Shows that the goal really moved the hand; otherwise the return to the animated pose below
  // would prove nothing.
  EXPECT_GT(glm::length(End() - animated), 0.05f);
  setter->setGoal = false;
  // The weight is still 1 here, so a goal kept from the previous pass would hold the hand away
  // from its pose.
  Tick();
  EXPECT_LT(glm::length(End() - animated), 1e-5f);
}

TEST_F(AnimatorTest, ADisabledAnimatorLeavesTheBonesAlone) {
  Settle();
  animator->setEnabled(false);
  // A rotation that no pose contains, so an animator that still wrote to the bones would be
  // noticed.
  shoulder->transform().setLocalRotation(math::Euler(0, 90, 0));
  Tick();
  EXPECT_LT(math::Angle(shoulder->transform().localRotation(), math::Euler(0, 90, 0)), 0.01f);
  animator->setEnabled(true);
  Tick();
  // Once enabled again, the animator overwrites the hand-set rotation with the ride pose within
  // one frame.
  EXPECT_LT(math::Angle(shoulder->transform().localRotation(), Quaternion(1, 0, 0, 0)), 0.01f);
}

TEST(AnimControllerTest, FaultsNameTheField) {
  struct Case {
    const char* doc;
    const char* field;
  };
  // Each document has one fault, and the path beside it is where the parser must report it. Some
  // are less plain: "x" is not a declared parameter, "s" is a number tested against a bool, and
  // blend positions must ascend, so 0 after 1 is reported at the second entry. A slash inside a
  // key is written ~1, as in JSON Pointer, which keeps Hips/Spine a single step of the path.
  for (Case c : {
           Case{"[1]", "/"},
           Case{R"({"states": []})", "/states"},
           Case{R"({"poses": {"a": {"Bone": [1, 2]}}, "states": [{"pose": "a"}]})",
                "/poses/a/Bone"},
           Case{R"({"poses": {"a": {}}, "states": [{"pose": "b"}]})", "/states/0/pose"},
           Case{R"({"poses": {"a": {}}, "states": [{"when": {"x": true}, "pose": "a"}]})",
                "/states/0/when/x"},
           Case{R"({"parameters": {"s": 0}, "poses": {"a": {}},
                   "states": [{"when": {"s": true}, "pose": "a"}]})",
                "/states/0/when/s"},
           Case{R"({"parameters": {"s": 0}, "poses": {"a": {}, "b": {}},
                   "states": [{"blend": {"by": "s", "poses": [[1, "a"], [0, "b"]]}}]})",
                "/states/0/blend/poses/1/0"},
           Case{R"({"poses": {"a": {}}, "states": [{"pose": "a"}], "limbs": {"tail": {}}})",
                "/limbs/tail"},
           // A name of the wrong type, and numbers past the float range (infinite once read).
           Case{R"({"poses": {"a": {}}, "states": [{"name": 5, "pose": "a"}]})", "/states/0/name"},
           Case{R"({"fadeSeconds": 1e39, "poses": {"a": {}}, "states": [{"pose": "a"}]})",
                "/fadeSeconds"},
           Case{R"({"parameters": {"s": -1e39}, "poses": {"a": {}}, "states": [{"pose": "a"}]})",
                "/parameters/s"},
           Case{R"({"poses": {"a": {"Hips/Spine": [0, 1e39, 0]}}, "states": [{"pose": "a"}]})",
                "/poses/a/Hips~1Spine/1"},
           Case{R"({"poses": {"a": {"Bone": {"position": [1e39, 0, 0]}}},
                   "states": [{"pose": "a"}]})",
                "/poses/a/Bone/position/0"},
           Case{R"({"parameters": {"s": 0}, "poses": {"a": {}},
                   "states": [{"when": {"s": {"above": 1e39}}, "pose": "a"}]})",
                "/states/0/when/s/above"},
           Case{R"({"parameters": {"s": 0}, "poses": {"a": {}},
                   "states": [{"blend": {"by": "s", "poses": [[1e39, "a"]]}}]})",
                "/states/0/blend/poses/0/0"},
           Case{R"({"poses": {"a": {}}, "states": [{"pose": "a"}], "limbs": {"leftFoot":
                   {"upper": "u", "lower": "l", "end": "e", "bend": [0, 0, 1e39]}}})",
                "/limbs/leftFoot/bend/2"},
       }) {
    std::string error;
    EXPECT_FALSE(AnimController::Parse(c.doc, "rider.json", error)) << c.doc;
    // The colon after the field makes the path match to its end, so a message naming something
    // deeper inside it does not pass.
    EXPECT_NE(error.find(std::string("rider.json: ") + c.field + ":"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Calls the solver on bare points, with no scene or animator. The arguments are the root, middle
// and end joints, the target, and the hint for the bending side.
TEST(TwoBoneIKTest, TheRootAngleFollowsTheLawOfCosines) {
  // Bones 3 and 4 with the target 5 away: the 3-4-5 triangle, the joint on the hint's side.
  TwoBoneSolution s = SolveTwoBoneIK({0, 0, 0}, {0, -3, 0}, {0, -7, 0}, {5, 0, 0}, {0, 1, 0});
  EXPECT_LT(glm::length(s.end - Vector3(5, 0, 0)), 1e-4f);
  EXPECT_NEAR(glm::length(s.mid), 3, 1e-4f);
  // The cosine at the root is (9 + 25 - 16) / (2 * 3 * 5) = 0.6, an angle of about 53.13 degrees.
  EXPECT_NEAR(math::Angle(s.mid, Vector3(1, 0, 0)), std::acos(3.0f / 5.0f) * math::kRad2Deg, 1e-2f);
  // The limb starts out hanging along -y, but the hint points up, so the joint belongs at about
  // (1.8, 2.4, 0) and not at its mirror image below the line.
  EXPECT_GT(s.mid.y, 0);
}

}  // namespace
}  // namespace mb

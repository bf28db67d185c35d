// The rider: the crash probe's strict speed threshold and self-hit exclusion, the airborne grace,
// lean and signed speed fed to the animator, the rest time and the put-back; and whole rides on
// the test track into its wall, fast (thrown off, back on the seat upright) and slow (nothing).
#include "bike/bike_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "bike/heading.h"
#include "bike_fixture.h"
#include "platform/anim/animator.h"
#include "platform/physics/rigid_body.h"

namespace bike_test {
namespace {

using namespace mb;

// A bike with no wheel rig (so its speed is whatever the test sets), held still, with the
// shipped rider on it and a wall 0.8 units ahead of the probe (its near face). `extra` adds scene
// objects.
std::string ProbeScene(const std::string& extra = "") {
  return R"({"objects": [
    {"name": "Wall", "position": [0, 0.5, 1.7], "components": [{"type": "BoxCollider", "size": [4, 1, 0.2]}]},
    {"name": "Bike", "position": [0, 0.5, 0],
     "components": [{"type": "RigidBody", "mass": 500, "isKinematic": true},
                    {"type": "BoxCollider", "size": [0.4, 0.5, 1.4]},
                    {"type": "BikeControl", "bikeSetting": {"MainBody": {"ref": "Bike/MainBody"}}}],
     "children": [
       {"name": "MainBody", "position": [0, -0.5, -0.7], "children": [
         {"name": "EventPoint", "position": [0, 0.5, 1.5]},
         {"name": "Rider", "template": "bikes/rider", "position": [0, 0.93, 0.4],
          "components": [{"type": "BikeAnimation", "ikActive": true,
                          "myBike": {"ref": "Bike"}, "player": {"ref": "Bike/MainBody/Rider"},
                          "eventPoint": {"ref": "Bike/MainBody/EventPoint"}}]})" +
         extra + R"(]}]}]})";
}

class BikeAnimationTest : public BikeTest {
 protected:
  void Load(const std::string& extra = "") {
    LoadScene(ProbeScene(extra));
    bike = FindBike("Bike");
    rider = GameObject::Find("Rider")->GetComponent<BikeAnimation>();
    anim = rider->GetComponent<Animator>();
    bike->grounded = true;
    Tick();
  }
  // One frame at this bike speed (the bike has no rig: the value stays).
  void Frame(float speed, float seconds = 1.0f / 60) {
    bike->speed = speed;
    Tick(1, seconds);
  }
  bool Seated() const {
    return rider->transform().parent() == &GameObject::Find("MainBody")->transform();
  }
  BikeControl* bike = nullptr;
  BikeAnimation* rider = nullptr;
  Animator* anim = nullptr;
};

TEST_F(BikeAnimationTest, ThrownOffOnlyStrictlyAboveFifty) {
  struct Case {
    float speed;
    bool thrown;
  };
  for (Case c : {Case{50, false}, Case{50.01f, true}, Case{60, true}, Case{10, false}}) {
    Engine::Get().Reset();
    Load();
    Frame(c.speed);
    EXPECT_EQ(bike->crash, c.thrown) << c.speed;
    EXPECT_EQ(!Seated(), c.thrown) << c.speed;
    EXPECT_EQ(anim->enabled(), !c.thrown) << c.speed;
    EXPECT_EQ(rider->crashes, c.thrown ? 1 : 0) << c.speed;
    EXPECT_FLOAT_EQ(rider->timer, c.thrown ? rider->RestTime : 0) << c.speed;
  }
}

TEST_F(BikeAnimationTest, TheBikeDoesNotCrashIntoItselfNorIntoTheRider) {
  // A part of the bike in front of the probe, and the wall moved out of reach.
  Load(
      R"(,{"name": "Fender", "position": [0, 0.5, 1.4], "components": [{"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}]})");
  GameObject::Find("Wall")->transform().setPosition({0, 0.5, 30});
  Tick();  // the moved wall reaches physics
  Frame(80);
  EXPECT_FALSE(bike->crash);
  // Thrown off by a wall, the rider's own rag doll in front of the probe does not count either:
  // the probe keeps restarting the rest time only for the wall.
  GameObject::Find("Fender")->SetActive(false);
  GameObject::Find("Wall")->transform().setPosition({0, 0.5, 1.7});
  Tick();
  Frame(80);
  ASSERT_TRUE(bike->crash);
  GameObject::Find("Wall")->transform().setPosition({0, 0.5, 30});
  Tick();
  for (int i = 0; i < 30; ++i) Frame(80);
  EXPECT_LT(rider->timer, rider->RestTime - 0.4f);
}

TEST_F(BikeAnimationTest, RestTimeThenBackOnTheSeatOnce) {
  Load();
  Frame(60);
  ASSERT_TRUE(bike->crash);
  bike->speed = 0;
  // 5 s of game time after the last hit (the hit's own frame already counted nothing off).
  Tick(299);
  EXPECT_TRUE(bike->crash);
  EXPECT_FALSE(Seated());
  Tick();
  EXPECT_FALSE(bike->crash);
  EXPECT_TRUE(Seated());
  EXPECT_TRUE(anim->enabled());
  EXPECT_EQ(rider->transform().localPosition(), rider->myPosition);
  EXPECT_EQ(rider->crashes, 1);
  // The rag doll is off again: every bone body kinematic.
  for (RigidBody* rb : rider->gameObject().GetComponentsInChildren<RigidBody>()) {
    EXPECT_TRUE(rb->isKinematic()) << rb->gameObject().name();
  }
}

TEST_F(BikeAnimationTest, AirborneAfterTheGraceLeanAndSignedSpeed) {
  Load();
  GameObject::Find("Wall")->SetActive(false);
  // Leaving the ground: "grounded" stays true for 0.2 s.
  bike->grounded = false;
  Frame(20, 0.1f);
  EXPECT_TRUE(anim->GetBool("grounded"));
  Frame(20, 0.09f);
  EXPECT_TRUE(anim->GetBool("grounded"));
  Frame(20, 0.02f);
  EXPECT_FALSE(anim->GetBool("grounded"));
  bike->grounded = true;
  Frame(20);
  EXPECT_TRUE(anim->GetBool("grounded"));
  // Lean: above 50 on the ground it is the bike's steer; at 40 it returns at 10 per second.
  bike->steer = 0.8f;
  Frame(60);
  EXPECT_FLOAT_EQ(anim->GetFloat("right"), 0.8f);
  Frame(40, 0.05f);
  EXPECT_NEAR(anim->GetFloat("right"), 0.3f, 1e-5f);
  Frame(40, 0.05f);
  EXPECT_FLOAT_EQ(anim->GetFloat("right"), 0);
  // Signed speed: reversing in gear 0 reads negative.
  struct Case {
    int gear;
    bool backward;
    float speed, expected;
  };
  for (Case c :
       {Case{0, true, 3, -3}, Case{-1, true, 3, -3}, Case{1, true, 3, 3}, Case{0, false, 3, 3}}) {
    bike->currentGear = c.gear;
    bike->Backward = c.backward;
    Frame(c.speed);
    EXPECT_FLOAT_EQ(anim->GetFloat("speed"), c.expected) << c.gear << c.backward;
  }
}

TEST_F(BikeAnimationTest, TheIKPassPinsTheLimbsTheSpeedAllows) {
  Load();
  GameObject::Find("Wall")->SetActive(false);
  using G = AvatarIKGoal;
  const G kLimbs[] = {G::RightHand, G::LeftHand, G::RightFoot, G::LeftFoot};
  struct Case {
    const char* name;
    bool ikActive;
    bool leftHandSet;   // the left grip is set in the scene
    int gear;           // with Backward set: 0 or less reverses
    float speed;        // the bike's speed
    const char* goals;  // limbs given a target, in kLimbs order: R L r l
  } cases[] = {
      {"ik off: only the right hand, and only its weights (0)", false, true, 1, 60, "...."},
      {"fast: every grip and peg", true, true, 1, 60, "RLrl"},
      {"at 30 the left foot is left to the pose", true, true, 1, 30, "RLr."},
      {"just above 30 it is pinned", true, true, 1, 30.5f, "RLrl"},
      {"reversing at 3: only the left hand", true, true, 0, 3, ".L.."},
      {"reversing at 1: -1 is not above -1", true, true, -1, 1, ".L.."},
      {"reversing slower than 1 keeps the right side", true, true, 0, 0.5f, "RLr."},
      {"an unset point is skipped", true, false, 1, 60, "R.rl"},
  };
  Transform* point = &GameObject::Find("EventPoint")->transform();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rider->ikActive = c.ikActive;
    rider->IKPoints.rightHand = point;
    rider->IKPoints.leftHand = c.leftHandSet ? point : nullptr;
    rider->IKPoints.rightFoot = point;
    rider->IKPoints.leftFoot = point;
    bike->currentGear = c.gear;
    bike->Backward = true;
    Frame(c.speed);  // the signed speed, as the frame feeds it; goals are cleared after the pass
    rider->OnAnimatorIK(0);
    const float weight = c.ikActive ? 1.0f : 0.0f;
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(anim->HasIKPosition(kLimbs[i]), c.goals[i] != '.');
      EXPECT_FLOAT_EQ(anim->GetIKPositionWeight(kLimbs[i]), weight);
      EXPECT_FLOAT_EQ(anim->GetIKRotationWeight(kLimbs[i]), weight);
    }
  }
}

// Whole rides on the shipped track: the police bike heads for the wall across the left lane.
class WallRideTest : public BikeTest {
 protected:
  // From standstill `runUp` metres before the wall, full throttle; a speed of 0 only rolls.
  BikeAnimation* Ride(float runUp, bool throttle) {
    BikeControl* bike = LoadTrack();
    EXPECT_TRUE(bike);
    Transform& wall = GameObject::Find("CrashWall")->transform();
    RigidBody* rb = bike->GetComponent<RigidBody>();
    Tick(30);  // settle on the wheels
    bike->transform().setPosition(wall.position() + Vector3(0, -0.3f, -runUp));
    rb->setVelocity({0, 0, 0});
    if (throttle) Hold(KeyCode::W);
    for (BikeAnimation* r : GameObject::FindObjectsOfType<BikeAnimation>()) {
      if (r->BikeScript.get() == bike) return r;
    }
    return nullptr;
  }
};

TEST_F(WallRideTest, AFastRideThrowsTheRiderOffAndPutsHimBackUpright) {
  BikeAnimation* rider = Ride(75, true);
  ASSERT_TRUE(rider);
  BikeControl* bike = rider->BikeScript.get();
  for (int frame = 0; frame < 600 && !bike->crash; ++frame) Tick();
  ASSERT_TRUE(bike->crash);
  EXPECT_EQ(rider->crashes, 1);
  EXPECT_EQ(rider->transform().parent(), nullptr);
  Release(KeyCode::W);
  Run(rider->RestTime + 1.0f);
  EXPECT_FALSE(bike->crash);
  EXPECT_EQ(rider->crashes, 1);
  EXPECT_EQ(rider->transform().parent(), bike->bikeSetting.MainBody.get());
  Vector3 up = bike->transform().rotation() * math::kUp;
  EXPECT_LT(math::Angle(up, math::kUp), 10.0f);
}

// Thrown off, the rider starts inside his own bike's colliders; were they to meet, the bike
// driving on into the wall squeezed him out and flung him over it (11 m away and 10 m up).
TEST_F(WallRideTest, AFastCrashLeavesTheRiderByTheWallNotFlungOverIt) {
  BikeAnimation* rider = Ride(75, true);
  ASSERT_TRUE(rider);
  BikeControl* bike = rider->BikeScript.get();
  for (int frame = 0; frame < 600 && !bike->crash; ++frame) Tick();
  ASSERT_TRUE(bike->crash);
  Release(KeyCode::W);
  const std::vector<RigidBody*> bones = rider->gameObject().GetComponentsInChildren<RigidBody>();
  ASSERT_FALSE(bones.empty());
  const Vector3 thrownAt = bones[0]->position();
  float farthest = 0, highest = 0;
  for (int frame = 0; frame < 120; ++frame) {
    Tick();
    for (RigidBody* b : bones) {
      farthest = std::max(farthest, glm::distance(b->position(), thrownAt));
      highest = std::max(highest, b->position().y - thrownAt.y);
    }
  }
  EXPECT_LT(farthest, 4.0f);
  EXPECT_LT(highest, 1.5f);
}

// Whether the rider is thrown off must not depend on the frame rate. At 15 frames per second a
// bike at speed 150 moves 3.7 m a frame: between two probes it meets the wall and stands against
// it, below the crash speed, and the rider stayed on (a 167 km/h hit under a heavy load just
// stopped the bike). A walking-pace touch throws him at no rate.
TEST_F(WallRideTest, TheSameHitThrowsTheRiderAtEveryFrameRateAndASlowTouchAtNone) {
  struct Case {
    float runUp, speed;  // metres before the wall, HUD speed units
    bool thrown;
  } cases[] = {{30, 150, true}, {12, 70, true}, {3, 8, false}};
  for (int fps : {15, 30, 60, 144}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << fps << " frames per second, speed " << c.speed);
      TearDown();
      SetUp();
      BikeAnimation* rider = Ride(c.runUp, c.thrown);
      ASSERT_TRUE(rider);
      RigidBody* rb = rider->BikeScript->GetComponent<RigidBody>();
      rb->setVelocity({0, 0, c.speed / BikeAnimation::kSpeedUnitsPerMetrePerSecond});
      const float dt = 1.0f / float(fps);
      float before = 0;  // the bike's speed in the frame before the throw
      for (int frame = 0; frame < 3 * fps && rider->crashes == 0; ++frame) {
        before = rb->velocity().z;
        Tick(1, dt);
      }
      EXPECT_EQ(rider->crashes, c.thrown ? 1 : 0);
      EXPECT_EQ(rider->BikeScript->crash, c.thrown);
      if (!c.thrown) continue;
      // He leaves with the bike's velocity from before the hit, even when the wall has already
      // stopped the bike.
      for (RigidBody* bone : rider->gameObject().GetComponentsInChildren<RigidBody>()) {
        EXPECT_GT(bone->velocity().z, 0.8f * before) << bone->gameObject().name();
      }
    }
  }
}

TEST_F(WallRideTest, ASlowTouchDoesNot) {
  // Rolled into the wall at walking pace.
  BikeAnimation* rider = Ride(3, false);
  ASSERT_TRUE(rider);
  rider->BikeScript->GetComponent<RigidBody>()->setVelocity({0, 0, 3});
  Run(3);
  EXPECT_FALSE(rider->BikeScript->crash);
  EXPECT_EQ(rider->crashes, 0);
}

// A shipped bike with its rider on a slab whose top is at `groundTop`, ridden at full throttle
// into a long wall turned `wallYaw` degrees off square, so that it glances off and falls on its
// side.
std::string SidewaysCrashScene(const char* bike, float wallYaw, float groundTop) {
  char scene[1024];
  std::snprintf(scene, sizeof scene, R"({"objects": [
    {"name": "Ground", "template": "surfaces/street", "position": [0, %g, 0],
     "scale": [200, 0.4, 400]},
    {"name": "Bike", "template": "bikes/%s", "tag": "Player", "position": [0, %g, 0],
     "components": [{"type": "BikeControl", "activeControl": true, "controlMode": "simple"}]},
    {"name": "Wall", "position": [0, %g, 30], "rotation": [0, %g, 0],
     "components": [{"type": "BoxCollider", "size": [40, 6, 1]}]}]})",
                groundTop - 0.2f, bike, groundTop + 0.75f, groundTop + 3, wallYaw);
  return scene;
}

// Stood up where it lay, a bike on its side sank its wheels into the ground (they found
// nothing to stand on and it could not drive), and it turned to the lying rider's yaw.
class SidewaysCrashTest : public BikeTest {};

TEST_F(SidewaysCrashTest, ThePutBackStandsTheBikeOnItsWheelsKeepingItsHeadingAndItDrivesOn) {
  struct Case {
    const char* bike;
    float wallYaw;    // degrees
    float groundTop;  // world units
  };
  const Case cases[] = {{"police_bike", 30, 0},
                        {"police_bike", 60, 0},
                        {"sport_bike", 45, 0},
                        {"police_bike", 45, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bike) + ", wall at " + std::to_string(c.wallYaw) +
                 " degrees, ground at " + std::to_string(c.groundTop));
    TearDown();
    SetUp();
    LoadScene(SidewaysCrashScene(c.bike, c.wallYaw, c.groundTop));
    BikeControl* bike = FindBike("Bike");
    auto* rb = bike->GetComponent<RigidBody>();
    BikeAnimation* rider = GameObject::FindObjectOfType<BikeAnimation>();
    ASSERT_TRUE(rider);
    Hold(KeyCode::W);
    for (int frame = 0; frame < 600 && !bike->crash; ++frame) Tick();
    Release(KeyCode::W);
    ASSERT_TRUE(bike->crash);
    Run(rider->RestTime - 0.3f);
    ASSERT_TRUE(bike->crash);
    ASSERT_GT(std::fabs(Roll(*bike)), 60) << "it should lie on its side";
    const float heading = bike::Heading(rb->rotation());

    Run(1.3f);
    EXPECT_FALSE(bike->crash);
    EXPECT_TRUE(bike->grounded) << "height above the ground " << rb->position().y - c.groundTop;
    EXPECT_NEAR(Roll(*bike), 0, 2);
    EXPECT_NEAR(math::DeltaAngle(bike::Heading(rb->rotation()), heading), 0, 1);

    const Vector3 before = rb->position();
    Hold(KeyCode::W);
    Run(2);
    Release(KeyCode::W);
    EXPECT_GT(glm::distance(before, rb->position()), 5) << "drives on";
    EXPECT_TRUE(bike->grounded);
    EXPECT_NEAR(Roll(*bike), 0, 10);
  }
}

}  // namespace
}  // namespace bike_test

// The rider: the crash probe's strict speed threshold and self-hit exclusion, the airborne grace,
// lean and signed speed fed to the animator, the rest time and the put-back; and whole rides on
// the test track into its wall, fast (thrown off, back on the seat upright) and slow (nothing).
#include "bike/bike_animation.h"

#include <gtest/gtest.h>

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

TEST_F(WallRideTest, ASlowTouchDoesNot) {
  // Rolled into the wall at walking pace.
  BikeAnimation* rider = Ride(3, false);
  ASSERT_TRUE(rider);
  rider->BikeScript->GetComponent<RigidBody>()->setVelocity({0, 0, 3});
  Run(3);
  EXPECT_FALSE(rider->BikeScript->crash);
  EXPECT_EQ(rider->crashes, 0);
}

}  // namespace
}  // namespace bike_test

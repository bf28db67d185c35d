// The shipped bikes ridden hard in small scenes: righting after a flip against a wall, landings
// from a height, full-lock circles, and the test track's pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bike/bike_animation.h"
#include "bike/bike_camera.h"
#include "bike_fixture.h"
#include "platform/physics/rigid_body.h"

namespace bike_test {
namespace {

using namespace mb;

// A street slab, one shipped bike at `position` with Euler `rotation`, the chase camera (its G
// key rights the bike) and `objects`.
std::string ShippedBikeScene(const std::string& bike, const std::string& position,
                             const std::string& objects = "") {
  return R"({"objects": [
    {"name": "Ground", "template": "surfaces/street", "position": [0, -0.2, 0],
     "scale": [200, 0.4, 400]},
    {"name": "Bike", "template": "bikes/)" +
         bike + R"(", "tag": "Player", "position": )" + position + R"(,
     "components": [{"type": "BikeControl", "activeControl": true, "controlMode": "simple"}]},
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"},
      {"type": "BikeCamera", "target": {"ref": "Bike"}}]})" +
         objects + "]}";
}

class BikeHardRideTest : public BikeTest {
 protected:
  static float Pitch(const BikeControl& bike) {
    float x = bike.transform().eulerAngles().x;
    return x > 180 ? x - 360 : x;
  }
  static float UpY(const RigidBody& rb) { return (rb.rotation() * Vector3(0, 1, 0)).y; }
};

// A bike flipped against a wall; the righting (key G) must lift it and set it
// upright even when the frames after the press run no physics step (at 60 frames per second one
// in six does, at 120 most do): the frame's roll keeping must not turn the righting back to the
// old pose. The rider sits still here (he would put the bike back himself, tested below).
TEST_F(BikeHardRideTest, RightingAFlippedBikeSetsItUprightWhateverTheFrameRate) {
  struct Case {
    const char* bike;
    int framesWithoutStep;  // right after the press
  };
  const Case cases[] = {{"sport_bike", 0}, {"sport_bike", 1}, {"dirt_bike", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bike) +
                 ", frames without a step: " + std::to_string(c.framesWithoutStep));
    TearDown();
    SetUp();
    // Stood on its tail against the wall, as full throttle into it leaves a bike.
    LoadScene(ShippedBikeScene(c.bike, R"([0, 0.9, 23.9], "rotation": [-80, 0, 0])", R"(,
      {"name": "Wall", "position": [0, 2, 25],
       "components": [{"type": "BoxCollider", "size": [10, 4, 1]}]})"));
    BikeControl* bike = FindBike("Bike");
    auto* rb = bike->GetComponent<RigidBody>();
    GameObject::FindObjectOfType<BikeAnimation>()->setEnabled(false);
    Run(2);
    ASSERT_LT(UpY(*rb), 0.5f) << "the bike should stand on its tail";
    const float yawBefore = GameObject::Find("Cam")->transform().eulerAngles().y;

    Hold(KeyCode::G);
    Tick();
    Release(KeyCode::G);
    for (int i = 0; i < c.framesWithoutStep; ++i) Tick(1, 0.001f);
    float highest = 0, yawAtTop = 0;
    for (int frame = 0; frame < 60; ++frame) {
      Tick();
      if (rb->position().y > highest) {
        highest = rb->position().y;
        yawAtTop = bike->transform().eulerAngles().y;
      }
    }
    Run(2);
    EXPECT_GT(highest, 2) << "lifted";
    EXPECT_GT(UpY(*rb), 0.999f) << "upright";
    EXPECT_TRUE(bike->grounded);
    // In the air it heads about the way the camera looked when G was pressed (the righting
    // keeps the body's spin, which turns it a few degrees on the way up).
    EXPECT_NEAR(math::DeltaAngle(yawAtTop, yawBefore), 0, 8);
  }
}

// The rider thrown off against the wall is put back after his rest and sets the bike upright.
// The wall stands far enough away for the bike to pass the crash speed (50) before it.
TEST_F(BikeHardRideTest, TheRidersPutBackSetsAFlippedBikeUpright) {
  LoadScene(ShippedBikeScene("sport_bike", "[0, 0.75, 0]", R"(,
    {"name": "Wall", "position": [0, 2, 35],
     "components": [{"type": "BoxCollider", "size": [10, 4, 1]}]})"));
  BikeControl* bike = FindBike("Bike");
  auto* rb = bike->GetComponent<RigidBody>();
  Hold(KeyCode::W);
  bool flipped = false;
  for (int frame = 0; frame < 4 * 60; ++frame) {
    Tick();
    flipped = flipped || (bike->crash && UpY(*rb) < 0);
  }
  Release(KeyCode::W);
  ASSERT_TRUE(flipped);
  Run(6);
  EXPECT_FALSE(bike->crash);
  EXPECT_GT(UpY(*rb), 0.999f);
  EXPECT_TRUE(bike->grounded);
}

// A drop with no input lands on the wheels and stays about where it came down: vertical speed
// must not turn into horizontal speed.
TEST_F(BikeHardRideTest, LandingsFromAHeightStayWhereTheyCameDown) {
  struct Case {
    const char* bike;
    float dropMetres;
  };
  const Case cases[] = {{"chopper", 30},   {"police_bike", 30}, {"police_bike", 12},
                        {"sport_bike", 8}, {"volt_bike", 30},   {"dirt_bike", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bike) + " from " + std::to_string(c.dropMetres) + " m");
    TearDown();
    SetUp();
    LoadScene(ShippedBikeScene(c.bike, "[0, " + std::to_string(c.dropMetres + 0.7f) + ", 0]"));
    BikeControl* bike = FindBike("Bike");
    auto* rb = bike->GetComponent<RigidBody>();
    float fastestAlongGround = 0;
    for (int frame = 0; frame < 5 * 60; ++frame) {
      Tick();
      Vector3 v = rb->velocity();
      if (rb->position().y < 2) {
        fastestAlongGround = std::max(fastestAlongGround, std::hypot(v.x, v.z));
      }
    }
    EXPECT_LT(fastestAlongGround, 1.5f);
    Vector3 p = rb->position();
    EXPECT_LT(std::hypot(p.x, p.z), 0.5f);
    EXPECT_TRUE(bike->grounded);
    EXPECT_LT(std::abs(Pitch(*bike)), 1);
    EXPECT_LT(std::abs(Roll(*bike)), 0.5f);
  }
}

// Full lock with the throttle pulsed to hold a speed: a slower circle is never the wider one
// (too much lock pushes the front tyre far past its grip and the bike scrubs on wide).
TEST_F(BikeHardRideTest, FullLockCirclesTightenAsTheSpeedFalls) {
  auto radiusAt = [&](const char* name, float heldSpeed) {
    TearDown();
    SetUp();
    LoadScene(ShippedBikeScene(name, "[0, 0.75, 0]"));
    BikeControl* bike = FindBike("Bike");
    auto* rb = bike->GetComponent<RigidBody>();
    Hold(KeyCode::W);
    for (int frame = 0; frame < 20 * 60 && bike->speed < heldSpeed; ++frame) Tick();
    Hold(KeyCode::D);
    double speedSum = 0, yawRateSum = 0;
    for (int frame = 0; frame < 8 * 60; ++frame) {
      Input::InjectKey(KeyCode::W, bike->speed < heldSpeed);
      Tick();
      if (frame < 4 * 60) continue;
      Vector3 v = rb->velocity();
      speedSum += std::hypot(v.x, v.z);
      yawRateSum += std::abs(rb->angularVelocity().y);
    }
    return float(speedSum / yawRateSum);  // metres
  };
  for (const char* name : {"dirt_bike", "police_bike"}) {
    SCOPED_TRACE(name);
    const float at33 = radiusAt(name, 33), at60 = radiusAt(name, 60);
    EXPECT_LT(at33, at60);
    EXPECT_LT(at33, 35);
  }
}

// A bike that rides into the test track's pool lands on its floor, under the water's surface.
TEST_F(BikeHardRideTest, ThePoolOnTheTestTrackHasAFloor) {
  BikeControl* bike = LoadTrack();
  ASSERT_NE(bike, nullptr);
  GameObject* pool = GameObject::Find("Pool");
  ASSERT_NE(pool, nullptr);
  const Vector3 centre = pool->transform().position();
  bike->transform().SetPositionAndRotation(centre + Vector3(0, 1, 0), Quaternion(1, 0, 0, 0));
  Tick(1, 0.02f);
  Run(4);
  auto* rb = bike->GetComponent<RigidBody>();
  EXPECT_GT(rb->position().y, centre.y - 2.5f);
  EXPECT_LT(rb->position().y, centre.y - 0.5f);
  EXPECT_LT(glm::length(rb->velocity()), 0.5f);
}

}  // namespace
}  // namespace bike_test

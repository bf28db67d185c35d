// BikeCamera: chase placement, line of sight, views, crash look-at, stop, HUD read-outs and the
// value handlers.
#include "bike/bike_camera.h"

#include <gtest/gtest.h>

#include "bike_fixture.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace bike_test {
namespace {

using namespace mb;

// Camera, HUD and optional walls: a wall 2 units behind the chase pivot on `wallLayer`.
std::string CameraObjects(const std::string& cameraExtra = "", const std::string& wall = "") {
  // The text starts with a comma because it is spliced in after the Bike entry of the flat scene.
  // `cameraExtra` lands inside the BikeCamera component and `wall` after the Cam object, so each
  // non-empty argument must bring its own leading comma.
  return R"(,
    {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
      {"name": "Needle", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "Bar", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "Shift", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "Speed", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
      {"name": "Gear", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
    {"name": "ViewA", "position": [5, 2, 0]},
    {"name": "ViewB", "position": [-5, 3, 1], "rotation": [0, 90, 0]},
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"},
      {"type": "BikeCamera", "target": {"ref": "Bike"},
       "BikeUI": {"tachometerNeedle": {"ref": "HUD/Needle"}, "barShiftGUI": {"ref": "HUD/Bar"},
                  "speedText": {"ref": "HUD/Speed"}, "GearText": {"ref": "HUD/Gear"}},
       "ShiftImage": {"ref": "HUD/Shift"})" +
         cameraExtra + "}]}" + wall;
}

class BikeCameraTest : public BikeTest {
 protected:
  // Touch mode lets a test drive the bike by writing accelFwd and its neighbours instead of
  // holding keys. The second of running settles suspension and camera before a test measures.
  // `bike` and `cam` point into the scene just loaded, so after an engine reset they are stale
  // until Load runs again.
  void Load(const std::string& cameraExtra = "", const std::string& wall = "") {
    LoadScene(FlatScene(R"(, "controlMode": "touch")", CameraObjects(cameraExtra, wall)));
    bike = FindBike("Bike");
    cam = GameObject::Find("Cam")->GetComponent<BikeCamera>();
    Run(1.0f);
  }
  // The point the chase distance is measured from: 1 unit above the bike's origin, following it as
  // it settles or rides.
  Vector3 Pivot() const { return bike->transform().position() + Vector3(0, 1, 0); }
  BikeControl* bike = nullptr;
  BikeCamera* cam = nullptr;
};

TEST_F(BikeCameraTest, ChaseViewSitsBehindAndAbove) {
  Load();
  EXPECT_EQ(BikeCamera::instance.get(), cam);
  Vector3 offset = cam->transform().position() - Pivot();
  // 5 units at 20 degrees: 1.71 up, 4.70 behind.
  EXPECT_NEAR(offset.y, 1.71f, 0.02f);
  EXPECT_NEAR(offset.z, -4.70f, 0.02f);
  EXPECT_NEAR(offset.x, 0, 0.02f);
  EXPECT_NEAR(cam->transform().eulerAngles().x, 20, 0.1f);
  // The bike stands still, so speed / 10 + 60 stays at its lower limit of 60.
  EXPECT_NEAR(cam->GetComponent<Camera>()->fieldOfView, 60, 0.1f);
}

TEST_F(BikeCameraTest, HardLandingShakesTheChaseViewBriefly) {
  // Load is not used here: it starts the bike at ride height and runs a full second, which would
  // hide the landing. This bike falls from y = 4 and is watched from the first frame.
  LoadScene(FlatScene(R"(, "controlMode": "touch")", CameraObjects(), "[0, 4, 0]"));
  bike = FindBike("Bike");
  cam = GameObject::Find("Cam")->GetComponent<BikeCamera>();
  // Distance between the camera and its unshaken place, rebuilt as 5 units back from the pivot
  // along the camera's own view axis. Using the current rotation keeps a change of angle from
  // counting as shake.
  auto offPlace = [&] {
    Vector3 back = cam->transform().rotation() * Vector3(0, 0, -1);
    return glm::length(cam->transform().position() - (Pivot() + back * 5.0f));
  };
  float worst = 0;
  bool landed = false;
  for (int frame = 0; frame < 90; ++frame) {
    Tick();
    // `landed` latches, so a bounce off the ground does not end the measuring, and camera movement
    // during the fall is not counted.
    if (bike->grounded) landed = true;
    if (landed) worst = std::max(worst, offPlace());
  }
  EXPECT_TRUE(landed);
  EXPECT_GT(worst, 0.01f);  // felt
  EXPECT_LT(worst, 0.2f);   // but small
  Run(1);
  EXPECT_LT(offPlace(), 1e-4f);  // and over
}

TEST_F(BikeCameraTest, LineOfSightPullsInOnlyForMaskedLayers) {
  // A wall across the road 2 units behind the pivot along the chase line.
  auto wall = [](int layer) {
    return R"(, {"name": "Wall", "layer": )" + std::to_string(layer) +
           R"(, "position": [0, 2.5, -1.88], "components": [{"type": "BoxCollider", "size": [10, 6, 0.02]}]})";
  };
  struct Case {
    int layer;
    const char* mask;
    // The mask holds one bit per layer. Mask 1 has bit 0 set, so it stops at a wall on layer 0 but
    // not on layer 4, which would need 16; mask 0 stops at nothing. An ignored wall leaves the
    // full 5 units.
    float distance;
  } cases[] = {{0, "1", 2}, {4, "1", 5}, {0, "0", 5}};
  for (const Case& c : cases) {
    Engine::Get().Reset();
    Load(std::string(R"(, "lineOfSightMask": )") + c.mask, wall(c.layer));
    float d = glm::length(cam->transform().position() - Pivot());
    EXPECT_NEAR(d, c.distance, 0.05f) << "layer " << c.layer << " mask " << c.mask;
  }
}

TEST_F(BikeCameraTest, FixedViewsCycleAndPlaceTheCamera) {
  Load(R"(, "cameraSwitchView": [{"ref": "ViewA"}, {"ref": "ViewB"}])");
  // The bike gives no views: its (empty) list replaced the scene's at start.
  EXPECT_TRUE(cam->cameraSwitchView.empty());
  // The list is filled after the start, since entries given in the scene file are gone by now.
  cam->cameraSwitchView = {&GameObject::Find("ViewA")->transform(),
                           &GameObject::Find("ViewB")->transform()};
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    // Switch 0 is the chase view and n stands for list entry n - 1, so two views give the cycle 1,
    // 2, 0. Two more calls from 0 then reach ViewB, the second entry.
    cam->CameraSwitch();
    seen.push_back(cam->Switch);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
  cam->CameraSwitch();
  cam->CameraSwitch();  // view 2
  Run(2);
  EXPECT_NEAR(glm::length(cam->transform().position() - Vector3(-5, 3, 1)), 0, 1e-4f);
  EXPECT_NEAR(cam->transform().eulerAngles().y, 90, 0.5f);  // turned towards the view's heading
}

TEST_F(BikeCameraTest, AfterACrashTheCameraWatchesFromWhereItIs) {
  Load();
  Vector3 before = cam->transform().position();
  // The flag is set by hand, so the bike has no impact to throw it about, and three short steps
  // leave it nearly in place. A camera still chasing or drifting would show in the distance check.
  bike->crash = true;
  Tick(3, 0.02f);
  EXPECT_NEAR(glm::length(cam->transform().position() - before), 0, 0.05f);
  Vector3 toBike = glm::normalize(bike->transform().position() - cam->transform().position());
  // A dot product of 0.999 allows about 2.6 degrees between the view axis and the direction to the
  // bike.
  EXPECT_GT(glm::dot(cam->transform().forward(), toBike), 0.999f);
}

TEST_F(BikeCameraTest, DashboardReadOuts) {
  Load();
  bike->accelFwd = 1;
  Run(4);
  float speed = bike->speed;
  // Fatal on failure, because a slow bike would leave the read-outs near their resting values and
  // prove little.
  ASSERT_GT(speed, 20);
  // The speed is cut to a whole number, not rounded: 57.9 shows as 57.
  EXPECT_EQ(GameObject::Find("HUD/Speed")->GetComponent<Text>()->text, std::to_string(int(speed)));
  Text* gear = GameObject::Find("HUD/Gear")->GetComponent<Text>();
  EXPECT_EQ(gear->text, std::to_string(bike->currentGear));
  EXPECT_EQ(gear->color, (Color{0, 1, 0, 1}));
  EXPECT_TRUE(GameObject::Find("HUD/Shift")->GetComponent<Image>()->enabled());
  // At 3000 rpm the angle is 150 - 175 = -25; from 5300 rpm on it stays at the upper limit of 90.
  float expectAngle = std::clamp(bike->motorRPM / 20 - 175, -180.0f, 90.0f);
  EXPECT_NEAR(cam->thisAngle, expectAngle, 1e-3f);
  float z = GameObject::Find("HUD/Needle")->transform().eulerAngles().z;
  // The needle turns by minus thisAngle, while eulerAngles may report the same turn a full circle
  // away. With an angle of 90 the needle reads 270 and the sum is 360, which the remainder folds
  // to 0.
  EXPECT_NEAR(std::remainder(z + expectAngle, 360.0f), 0, 0.1f);
  EXPECT_FLOAT_EQ(GameObject::Find("HUD/Bar")->transform().localScale().x, bike->powerShift / 100);
  // Field of view from speed.
  EXPECT_NEAR(cam->GetComponent<Camera>()->fieldOfView, std::clamp(speed / 10 + 60, 60.f, 90.f),
              0.5f);
}

TEST_F(BikeCameraTest, StopCameraFreezesEverything) {
  Load();
  bike->accelFwd = 1;
  Run(1);
  cam->StopCamera();
  std::string shown = GameObject::Find("HUD/Speed")->GetComponent<Text>()->text;
  Vector3 where = cam->transform().position();
  // The throttle is still on and a key is held, so a camera that went on working could change the
  // speed text, its place or Switch. The position is compared exactly because nothing may write it
  // after the stop.
  Hold(KeyCode::C);
  Run(2);
  EXPECT_EQ(GameObject::Find("HUD/Speed")->GetComponent<Text>()->text, shown);
  EXPECT_EQ(cam->transform().position(), where);
  EXPECT_EQ(cam->Switch, 0);
}

TEST_F(BikeCameraTest, ValueHandlersWriteIntoTheBike) {
  Load();
  // Handlers are reached by name at run time, so the compiler cannot catch a renamed one; the
  // returned bool does. No frame runs before the fields are read, so the values must arrive at
  // once.
  EXPECT_TRUE(CallMethod(cam, "BikeAccelForward", 0.7f));
  EXPECT_TRUE(CallMethod(cam, "BikeAccelBack", -1.0f));
  EXPECT_TRUE(CallMethod(cam, "BikeSteer", -0.4f));
  EXPECT_TRUE(CallMethod(cam, "BikeHandBrake", true));
  EXPECT_TRUE(CallMethod(cam, "BikeShift", true));
  EXPECT_FLOAT_EQ(bike->accelFwd, 0.7f);
  EXPECT_FLOAT_EQ(bike->accelBack, -1);
  EXPECT_FLOAT_EQ(bike->steerAmount, -0.4f);
  EXPECT_TRUE(bike->brake);
  EXPECT_TRUE(bike->shift);
  // No police lights on this bike: the toggle changes nothing.
  cam->PoliceLightSwitch();
  EXPECT_EQ(cam->PLValue, 0);
}

TEST_F(BikeCameraTest, RightingActsOnceEveryTwoSeconds) {
  Load();
  RigidBody* rb = bike->GetComponent<RigidBody>();
  cam->RestBike();
  EXPECT_FLOAT_EQ(cam->restTime, 2);
  // The push takes effect in a physics step, so one whole step has to run before the velocity is
  // read.
  Tick(1, 0.02f);
  // 500000 N for one 0.02 s step on 500 kg: +20 m/s upward.
  EXPECT_GT(rb->velocity().y, 15);
  float restBefore = cam->restTime;
  cam->RestBike();  // still cooling down
  // No time passes between the two readings. A second righting would have set restTime back to 2,
  // while the step above has already taken it below that.
  EXPECT_FLOAT_EQ(cam->restTime, restBefore);
}

}  // namespace
}  // namespace bike_test

// The bike extras: the police light pattern in time, switching it off and on, the bike switch
// with an index inside and outside the list, the mirror's look-at with no direction.
#include <gtest/gtest.h>

#include "bike/bike_camera.h"
#include "bike/bike_switch.h"
#include "bike/police_lights.h"
#include "bike/rear_look_at.h"
#include "bike_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/render/light.h"

namespace bike_test {
namespace {

using namespace mb;

class BikeExtrasTest : public BikeTest {};

// One light for each colour, so a light's enabled state shows directly which part of the pattern
// is running. The siren source sits on the same object as the component that refers to it.
const char* kLights = R"({"objects": [
  {"name": "Police", "components": [
     {"type": "AudioSource"},
     {"type": "PoliceLights", "policeAudioSource": {"ref": "Police"},
      "policeAudioClips": [{"clip": "Siren1"}, {"clip": "Siren2"}, {"clip": "Siren3"}],
      "RedLights": [{"ref": "Police/Red"}], "BlueLights": [{"ref": "Police/Blue"}]}],
   "children": [{"name": "Red", "components": [{"type": "Light", "lightType": "point"}]},
                {"name": "Blue", "components": [{"type": "Light", "lightType": "point"}]}]}]})";

TEST_F(BikeExtrasTest, PoliceLightPatternInTime) {
  LoadScene(kLights);
  Light* red = GameObject::Find("Red")->GetComponent<Light>();
  Light* blue = GameObject::Find("Blue")->GetComponent<Light>();
  // Times rounded up to whole 1/60 s frames: 0.05 s is 3 frames.
  struct Case {
    int frame;  // 1-based frame after the start
    bool red, blue;
  };
  // The samples fit steps of 3 frames: red lit in 1-3 and 7-9, blue in 13-15 and 19-21, with dark
  // gaps between. After a longer dark stretch from 22 to 36 the pattern starts again at 37, a
  // cycle of 36 frames or 0.6 s.
  const Case cases[] = {{1, true, false},   {3, true, false},   {4, false, false},
                        {7, true, false},   {10, false, false}, {13, false, true},
                        {16, false, false}, {19, false, true},  {22, false, false},
                        {30, false, false}, {36, false, false}, {37, true, false}};
  int frame = 0;
  for (const Case& c : cases) {
    // Time runs on from case to case without a reload, so the cases must stay in rising order of
    // frame.
    while (frame < c.frame) {
      Tick();
      ++frame;
    }
    EXPECT_EQ(red->enabled(), c.red) << "frame " << c.frame;
    EXPECT_EQ(blue->enabled(), c.blue) << "frame " << c.frame;
  }
}

TEST_F(BikeExtrasTest, PoliceLightsOffAndOn) {
  LoadScene(kLights);
  auto* lights = GameObject::Find("Police")->GetComponent<PoliceLights>();
  auto* siren = GameObject::Find("Police")->GetComponent<AudioSource>();
  Light* red = GameObject::Find("Red")->GetComponent<Light>();
  Tick();
  // These checks are fatal because the off state means nothing unless lights and siren were on
  // before.
  ASSERT_TRUE(red->enabled());
  ASSERT_TRUE(siren->isPlaying());
  ASSERT_TRUE(siren->clip());
  lights->activeLight = false;
  Tick();
  EXPECT_FALSE(red->enabled());
  // Switching off mutes the source and does not have to stop it.
  EXPECT_TRUE(siren->mute());
  int step = lights->lightNum;
  // Stopped by hand, so that playing again further down can come only from the component
  // restarting it.
  siren->Stop();
  // Ten frames would cover three whole steps of the running pattern, enough to show a counter that
  // had not stopped.
  Tick(10);
  EXPECT_EQ(lights->lightNum, step);  // the pattern waits
  lights->activeLight = true;
  Tick();
  EXPECT_FALSE(siren->mute());
  EXPECT_TRUE(siren->isPlaying());
  EXPECT_EQ(lights->lightNum, step);  // resumed within the step it stopped in
}

TEST_F(BikeExtrasTest, BikeSwitchInsideAndOutsideTheList) {
  std::string bikes;
  for (int i = 0; i < 3; ++i) {
    // Each bike begins with activeControl on, so the switch has to turn the others off and not
    // merely turn one on. The seats share a name, which is why bikerMan is given by a path through
    // its own bike.
    bikes += R"(,{"name": "B)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i * 5) +
             R"(, 0.65, 0], "components": [{"type": "RigidBody", "mass": 500},
       {"type": "BoxCollider", "size": [0.4, 0.5, 1.4]},
       {"type": "BikeControl", "activeControl": true,
        "bikeSetting": {"bikerMan": {"ref": "B)" +
             std::to_string(i) + R"(/Seat"}}}],
       "children": [{"name": "Seat"}]})";
  }
  LoadScene(R"({"objects": [
    {"name": "Camera", "components": [{"type": "BikeCamera", "target": {"ref": "B0"}}]},
    {"name": "Switch", "components": [{"type": "BikeSwitch",
       "Bikes": [{"ref": "B0"}, {"ref": "B1"}, {"ref": "B2"}], "MyCamera": {"ref": "Camera"}}]})" +
            bikes + "]}");
  auto* sw = GameObject::Find("Switch")->GetComponent<BikeSwitch>();
  auto* cam = GameObject::Find("Camera")->GetComponent<BikeCamera>();
  BikeControl* b[3] = {FindBike("B0"), FindBike("B1"), FindBike("B2")};
  // Set away from 0 beforehand, so that the return to the chase view can be seen.
  cam->Switch = 2;
  sw->CurrentBikeActive(1);
  EXPECT_FALSE(b[0]->activeControl);
  EXPECT_TRUE(b[1]->activeControl);
  EXPECT_FALSE(b[2]->activeControl);
  EXPECT_EQ(cam->target.get(), &b[1]->transform());
  EXPECT_EQ(cam->Switch, 0);
  EXPECT_EQ(cam->BikerMan.get(), GameObject::Find("B1")->transform().Find("Seat"));
  // 3 is one past the last index and -1 is before the first. Both turn all the bikes off, but the
  // camera keeps B1 from the valid call above, and Switch keeps the 1 set just before.
  for (int outside : {3, -1}) {
    cam->Switch = 1;
    sw->CurrentBikeActive(outside);
    for (BikeControl* bike : b) EXPECT_FALSE(bike->activeControl) << outside;
    EXPECT_EQ(cam->target.get(), &b[1]->transform()) << outside;
    EXPECT_EQ(cam->Switch, 1) << outside;
  }
}

TEST_F(BikeExtrasTest, MirrorFacesAwayFromItsTargetAndTakesTheIdentityWithNoDirection) {
  LoadScene(R"({"objects": [{"name": "Bike", "rotation": [0, 30, 0], "children": [
    {"name": "Rider", "position": [0, 1, 0]},
    {"name": "Mirror", "position": [0.25, 1.5, 0.5], "rotation": [10, 20, 30],
     "components": [{"type": "RearLookAt", "target": {"ref": "Bike/Rider"}}]}]}]})");
  auto* mirror = GameObject::Find("Mirror")->GetComponent<RearLookAt>();
  Tick();
  // Mirror minus rider in the parent's space: (0.25, 1.5, 0.5) - (0, 1, 0). The bike's yaw of 30
  // degrees must not enter, since the result is compared with the local rotation.
  Vector3 d = Vector3(0.25f, 0.5f, 0.5f);
  EXPECT_LT(math::Angle(mirror->transform().localRotation() * math::kForward, d), 0.01f);
  // `position` is added to that difference. These fractions are exact in binary, so the sum is a
  // true zero and not a tiny vector that still has a direction.
  mirror->position = Vector3(-0.25f, -0.5f, -0.5f);  // d = 0 exactly
  Tick();
  // Neither the rotation in the scene nor the one from the previous frame is the identity, so a
  // mirror that merely skipped the update would fail here.
  EXPECT_LT(math::Angle(mirror->transform().localRotation(), Quaternion(1, 0, 0, 0)), 0.01f);
}

}  // namespace
}  // namespace bike_test

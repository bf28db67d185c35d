// InputControls: the throttle and steering ramps per frame, the direct handlers, the righting
// cool-down, the police-light toggle, the camera switch and the speed and gear read-outs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bike/bike_camera.h"
#include "bike/hud_readout.h"
#include "input_controls_fixture.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/text.h"

namespace input_test {
namespace {

using namespace mb;

// These tests call the InputControls handlers directly, without buttons or touches, and then read
// the bike, the controls or the read-out texts. Throttle and steering handlers only set flags,
// which the controls turn into a ramp each frame, so those checks need a Tick first. Reverse, hand
// brake and boost are written to the bike inside the call. LoadControls starts each scene afresh,
// and tests with a table of independent cases call it once per case.
constexpr float kFrame = 1.0f / 60.0f;  // seconds

// A stand-in for the bike extras' police lights (only their flag is read), used when that
// component is not part of this build.
class TestPoliceLights : public Component {
 public:
  static const TypeInfo& StaticType() {
    // The local static registers the type once, on the first call. The name given here is the one
    // that scene text and lookups by name use.
    static const TypeInfo& info = TypeRegistry::Get().Register<TestPoliceLights>("PoliceLights");
    return info;
  }
  const TypeInfo& typeInfo() const override { return StaticType(); }
  // Reflection lets scene text set the flag and lets LightsOn read it without knowing the class.
  static void Reflect(Reflector& r) { r.Field("activeLight", &TestPoliceLights::activeLight); }
  bool activeLight = false;
};

bool LightsOn(GameObject& bike) {
  // Looked up by name, so this works with whichever component is registered as PoliceLights. A
  // bike without one counts as lights off.
  Component* lights = bike.GetComponent("PoliceLights");
  const FieldInfo* f = lights ? lights->typeInfo().FindField("activeLight") : nullptr;
  return f && f->write(lights).get<bool>();
}

TEST_F(InputControlsTest, StartFindsThePlayerBikeAndClearsTheFlags) {
  LoadControls();
  EXPECT_EQ(controls->target.get(), &bike->gameObject());
  EXPECT_EQ(controls->bikeScript.get(), bike);
  EXPECT_NE(controls->myRigidbody.get(), nullptr);
  EXPECT_FALSE(controls->accelPress || controls->leftSteer || controls->rightSteer);
}

// The ramp is 2 per second, or 1/30 a frame: 15 frames give 0.5, 30 give 1, and 45 still give 1. A
// handler is called once, and its flag keeps the ramp going until a stop handler clears it.
TEST_F(InputControlsTest, HeldButtonsRampThrottleAndSteeringPerFrame) {
  struct Case {
    const char* what;
    std::function<void(InputControls&)> hold;
    int frames;
    float accelFwd, steerAmount;
  } cases[] = {
      {"throttle, a quarter second", [](InputControls& c) { c.BikeAccelForward(); }, 15, 0.5f, 0},
      {"throttle, half a second: full", [](InputControls& c) { c.BikeAccelForward(); }, 30, 1, 0},
      {"throttle stays at full", [](InputControls& c) { c.BikeAccelForward(); }, 45, 1, 0},
      {"left, a quarter second", [](InputControls& c) { c.BikeSteerLeft(); }, 15, 0, -0.5f},
      {"left, half a second: full lock", [](InputControls& c) { c.BikeSteerLeft(); }, 30, 0, -1},
      {"right, held long", [](InputControls& c) { c.BikeSteerRight(); }, 60, 0, 1},
      {"left and right from centre cancel",
       [](InputControls& c) {
         // With both flags set, each frame takes off 1/30 and adds 1/30, so steering that starts
         // at the centre stays there.
         c.BikeSteerLeft();
         c.BikeSteerRight();
       },
       20, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadControls();
    c.hold(*controls);
    Tick(c.frames, kFrame);
    EXPECT_NEAR(bike->accelFwd, c.accelFwd, 1e-4f);
    EXPECT_NEAR(bike->steerAmount, c.steerAmount, 1e-4f);
    // The near checks allow a small rounding error, but the limits themselves must hold exactly.
    EXPECT_LE(bike->accelFwd, 1);
    EXPECT_GE(bike->steerAmount, -1);
    EXPECT_LE(bike->steerAmount, 1);
  }
}

TEST_F(InputControlsTest, ReleasesDropTheThrottleAndReCentreTheSteering) {
  LoadControls();
  controls->BikeAccelForward();
  controls->BikeSteerLeft();
  // Full travel takes 30 frames; ten more make sure both values sit at their limits.
  Tick(40, kFrame);
  ASSERT_FLOAT_EQ(bike->accelFwd, 1);
  ASSERT_FLOAT_EQ(bike->steerAmount, -1);

  controls->BikeAccelFwdStop();
  controls->BikeSteerStop();
  Tick(1, kFrame);
  EXPECT_EQ(bike->accelFwd, 0);                             // at once
  // The first frame goes from -1 to -0.5 and the second lands on 0.
  EXPECT_NEAR(bike->steerAmount, -1 + 30 * kFrame, 1e-5f);  // 30 per second back
  Tick(1, kFrame);
  EXPECT_EQ(bike->steerAmount, 0);  // and no overshoot
}

TEST_F(InputControlsTest, BothSteeringButtonsAtALockHoldNearIt) {
  // At full left lock each frame ends one step inside it; at full right lock it stays.
  LoadControls();
  controls->BikeSteerLeft();
  Tick(40, kFrame);
  controls->BikeSteerRight();
  Tick(10, kFrame);
  // The left step comes first and is held at -1, then the right step adds 1/30, which gives about
  // -0.967 frame after frame. At the right lock the same order takes 1 down to 0.967 and back up
  // to 1.
  EXPECT_NEAR(bike->steerAmount, -1 + 2 * kFrame, 1e-5f);

  // No frame runs between the stop and the new press, so steering does not re-centre in between.
  controls->BikeSteerStop();
  controls->BikeSteerRight();
  // From -0.967 to full right lock takes 59 frames, so 70 are enough.
  Tick(70, kFrame);
  controls->BikeSteerLeft();
  Tick(10, kFrame);
  EXPECT_FLOAT_EQ(bike->steerAmount, 1);

  // Releasing either clears both: the steering re-centres though one is "still held".
  controls->BikeSteerStop();
  EXPECT_FALSE(controls->leftSteer || controls->rightSteer);
  Tick(3, kFrame);
  EXPECT_EQ(bike->steerAmount, 0);
}

TEST_F(InputControlsTest, WhilePausedNothingRampsButReleasesStillAct) {
  LoadControls();
  controls->BikeAccelForward();
  controls->BikeSteerRight();
  // Ten frames leave both values at about a third, far from their limits, so any ramping during
  // the pause would show.
  Tick(10, kFrame);
  const float throttle = bike->accelFwd, steer = bike->steerAmount;
  // Set by hand so that a cool-down is running when the pause begins.
  controls->restTime = 1.5f;
  Time::setTimeScale(0);
  Tick(1, kFrame);  // the scale acts from the next tick
  const float rest = controls->restTime;
  Tick(20, kFrame);
  EXPECT_FLOAT_EQ(bike->accelFwd, throttle);
  EXPECT_FLOAT_EQ(bike->steerAmount, steer);
  EXPECT_FLOAT_EQ(controls->restTime, rest);
  // Stopping the throttle needs one more frame to reach the bike, even while paused; reverse is
  // written in the call itself.
  controls->BikeAccelFwdStop();
  controls->BikeAccelBackward();
  EXPECT_EQ(bike->accelBack, -1);
  Tick(1, kFrame);
  EXPECT_EQ(bike->accelFwd, 0);
  Time::setTimeScale(1);
}

TEST_F(InputControlsTest, DirectHandlersWriteIntoTheBikeAtOnce) {
  LoadControls();
  // The cases share one scene and run in order: each release is checked against the press before
  // it, so they cannot be shuffled.
  struct Case {
    const char* what;
    std::function<void()> call;
    std::function<bool()> holds;
  } cases[] = {
      {"reverse pressed", [&] { controls->BikeAccelBackward(); },
       [&] { return bike->accelBack == -1; }},
      {"reverse released", [&] { controls->BikeAccelBackStop(); },
       [&] { return bike->accelBack == 0; }},
      {"hand brake on", [&] { controls->BikeHandBrake(true); }, [&] { return bike->brake; }},
      {"hand brake off", [&] { controls->BikeHandBrake(false); }, [&] { return !bike->brake; }},
      {"boost pressed", [&] { controls->BikeNosPress(); }, [&] { return bike->shift; }},
      {"boost released", [&] { controls->BikeNosRelease(); }, [&] { return !bike->shift; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.call();
    EXPECT_TRUE(c.holds());  // in the same event, no frame needed
  }
  // And the bike's next step takes them (touch mode: accelBack when there is no throttle).
  controls->BikeAccelBackward();
  // Reverse counts only without throttle, and none has been pressed in this scene.
  Tick(60, kFrame);
  EXPECT_TRUE(bike->Backward);
}

TEST_F(InputControlsTest, RightingActsOnceEveryTwoSeconds) {
  LoadControls();
  auto* body = bike->GetComponent<RigidBody>();
  controls->RestBike();
  EXPECT_FLOAT_EQ(controls->restTime, 2);
  Tick(3, kFrame);
  EXPECT_GT(body->velocity().y, 5);  // 10000 N·s on the bike's mass lifts it
  Run(1.0f, kFrame);
  const float left = controls->restTime;
  // 3 frames and then 60 have passed since the righting, so 2 - 63/60 = 0.95 s are left.
  EXPECT_NEAR(left, 2 - 63 * kFrame, 1e-3f);
  controls->RestBike();  // refused: still cooling down
  // A refused call must not restart the cool-down.
  EXPECT_FLOAT_EQ(controls->restTime, left);
  Run(1.2f, kFrame);
  // 1.2 s is more than the 0.95 s left, and the timer stops at exactly zero instead of going
  // negative.
  EXPECT_EQ(controls->restTime, 0);
  controls->RestBike();
  EXPECT_FLOAT_EQ(controls->restTime, 2);
}

// Righting stands the bike up where it faces, however it lies; the controls' own object is a
// UI node that always faces +z and has no say.
TEST_F(InputControlsTest, RightingKeepsTheBikesHeading) {
  struct Case {
    const char* what;
    Vector3 euler;  // degrees
    float heading;  // degrees, where the nose points
  };
  // The steep cases matter most. With the nose straight down, the forward direction has no
  // horizontal part, so it gives no heading by itself; at 80 degrees tail down only about 0.17 of
  // it is horizontal.
  const Case cases[] = {
      {"tilted, facing +x", {0, 90, 30}, 90},
      {"on its side", {0, -135, 90}, -135},
      {"upside down", {0, 40, 180}, 40},
      {"nose down", {90, 0, 0}, 0},
      {"tail down, facing -x", {-80, -90, 0}, -90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadControls();
    auto* body = bike->GetComponent<RigidBody>();
    bike->transform().SetPositionAndRotation({0, 3, 0}, math::Euler(c.euler));
    // Velocities are cleared so that the result comes from the righting and not from earlier
    // motion.
    body->setVelocity(Vector3(0));
    body->setAngularVelocity(Vector3(0));
    // One frame passes between placing the bike and righting it.
    Tick(1, kFrame);
    controls->RestBike();
    Tick(3, kFrame);
    const Quaternion q = body->rotation();
    EXPECT_LT(math::Angle(q * math::kUp, math::kUp), 2.0f) << "upright";
    const Vector3 nose = q * math::kForward;
    // With x before z, +z is heading 0 and +x is 90. DeltaAngle compares around the circle, so
    // -135 and 225 count as the same heading.
    EXPECT_NEAR(math::DeltaAngle(c.heading, glm::degrees(std::atan2(nose.x, nose.z))), 0, 2.0f);
  }
}

TEST_F(InputControlsTest, PoliceLightsToggleFromOffOnEveryBike) {
  // Registered only if the name is still free, and before the scene below asks for the type.
  if (!TypeRegistry::Get().Find("PoliceLights")) TestPoliceLights::StaticType();
  // A bike without lights: nothing happens.
  LoadControls();
  controls->PoliceLightSwitch();
  EXPECT_EQ(controls->PLValue, 0);

  // The text closes the bike's own component and opens a second one; the scene text around it
  // supplies the last brace.
  LoadControls("", R"(}, {"type": "PoliceLights", "activeLight": true)");
  GameObject& b = bike->gameObject();
  ASSERT_TRUE(LightsOn(b));
  // The lights start on while PLValue starts at 0. The switch follows PLValue, so this press
  // writes "on" again instead of turning them off.
  controls->PoliceLightSwitch();  // the first press always means "on"
  EXPECT_EQ(controls->PLValue, 1);
  EXPECT_TRUE(LightsOn(b));
  controls->PoliceLightSwitch();
  EXPECT_EQ(controls->PLValue, 0);
  EXPECT_FALSE(LightsOn(b));
}

TEST_F(InputControlsTest, ChangeCameraSwitchesTheMainCameraView) {
  LoadControls();
  auto* cam = GameObject::FindWithTag("MainCamera")->GetComponent<BikeCamera>();
  cam->cameraSwitchView = {&bike->transform()};  // one fixed view is enough
  controls->ChangeCamera();
  // With one fixed view, Switch takes the values 0 and 1 and then wraps round.
  EXPECT_EQ(cam->Switch, 1);
  controls->ChangeCamera();
  EXPECT_EQ(cam->Switch, 0);

  // No camera: a warning, nothing else.
  LogCapture log;
  // An inactive camera is no longer found by its tag, which stands for a scene without one.
  GameObject::FindWithTag("MainCamera")->SetActive(false);
  controls->ChangeCamera();
  EXPECT_TRUE(log.Contains(LogLevel::Warn, "MainCamera"));
}

TEST_F(InputControlsTest, WithoutAPlayerTheControlsDriveNothing) {
  LogCapture log;
  // Loaded directly, because LoadControls insists on a bike.
  LoadScene(R"({"objects": [{"name": "HUD", "components": [{"type": "Canvas"}],
                 "children": [{"name": "BikeControls", "template": "input/BikeControls"}]}]})");
  Tick();
  auto* c = GameObject::FindObjectOfType<InputControls>();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warn, "no object tagged \"Player\""));
  c->BikeAccelForward();
  c->BikeAccelBackward();
  c->BikeHandBrake(true);
  c->RestBike();
  c->PoliceLightSwitch();
  Tick(5, kFrame);
  // The flag is still set, since it belongs to the controls, but the righting cool-down does not
  // start when there is nothing to right.
  EXPECT_TRUE(c->accelPress);
  EXPECT_EQ(c->restTime, 0);
}

TEST_F(InputControlsTest, ReadOutsShowSpeedAndGear) {
  LoadControls();
  const Color green{0, 1, 0, 1}, red{1, 0, 0, 1}, white{1, 1, 1, 1};
  // An automatic bike shows N when almost still, as at speed 0.5 in gear 2, while a manual one
  // goes by its neutral flag and shows 4 even at speed 0. Gear 0 reads R in both modes. Speeds are
  // cut, not rounded: 123.99 shows as 123.
  struct Case {
    bool automatic;
    int gear;
    bool neutral;
    float speed;
    const char* speedText;
    const char* gearText;
    Color color;
  } cases[] = {
      {true, 2, false, 0.5f, "0", "N", white}, {true, 0, false, 5, "5", "R", red},
      {true, 3, false, 5, "5", "3", green},    {true, 1, false, 12.9f, "12", "1", green},
      {false, 3, true, 40, "40", "N", white},  {false, 0, false, 3, "3", "R", red},
      {false, 4, false, 0, "0", "4", green},   {true, 5, false, 123.99f, "123", "5", green},
  };
  auto* speed = GameObject::Find("HUD/Speed")->GetComponent<Text>();
  auto* gear = GameObject::Find("HUD/Gear")->GetComponent<Text>();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.speedText) + " / " + c.gearText);
    bike->bikeSetting.automaticGear = c.automatic;
    bike->currentGear = c.gear;
    bike->NeutralGear = c.neutral;
    bike->speed = c.speed;
    // Called directly, because a frame in between would let the bike change the values just set.
    controls->ShowBikeUI();
    EXPECT_EQ(controls->gearst, c.gear);
    EXPECT_EQ(speed->text, c.speedText);
    EXPECT_EQ(gear->text, c.gearText);
    EXPECT_EQ(gear->color, c.color);
  }
  // Every frame, from the bike's own state.
  Tick(1, kFrame);
  // The bike may have changed its speed during the frame, so the text is compared with the current
  // value and not with a fixed one.
  EXPECT_EQ(speed->text, ::bike::SpeedText(bike->speed));
}

TEST_F(InputControlsTest, HidingTheControlsLetsGoOfEverything) {
  // The HUD hides while a menu is open; its held buttons cannot be released then.
  LoadControls();
  controls->BikeAccelForward();
  controls->BikeNosPress();
  controls->BikeHandBrake(true);
  controls->BikeAccelBackward();
  controls->BikeSteerLeft();
  Tick(10, kFrame);
  // Everything is released inside this call; the checks that follow run without a frame in
  // between.
  controls->gameObject().SetActive(false);
  EXPECT_FALSE(controls->accelPress || controls->leftSteer || controls->rightSteer);
  EXPECT_EQ(bike->accelFwd, 0);
  EXPECT_EQ(bike->accelBack, 0);
  EXPECT_FALSE(bike->shift || bike->brake);
  controls->gameObject().SetActive(true);
  // Ten frames with the controls back would raise the throttle to about 0.33 if the flag had
  // survived.
  Tick(10, kFrame);
  EXPECT_EQ(bike->accelFwd, 0);
}

}  // namespace
}  // namespace input_test

// BikeControl on the physics world: rig set-up, control contract, braking, crash switch,
// airborne rules and ground effects, on a small flat scene.
#include <gtest/gtest.h>

#include "bike_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"

namespace bike_test {
namespace {

using namespace mb;

class BikeControlTest : public BikeTest {
 protected:
  // Returns the bike without letting it settle, so a test that needs it resting on its suspension
  // runs some time first. `extra` must begin with a comma, as it continues the BikeControl entry.
  BikeControl* Load(const std::string& extra = "", const std::string& objects = "",
                    const std::string& position = "[0, 0.65, 0]") {
    LoadScene(FlatScene(extra, objects, position));
    return FindBike("Bike");
  }
  // Index 0 is the front wheel and 1 the rear. The result is null when the rig could not be built.
  static WheelCollider* Collider(BikeControl* b, int i) { return b->wheel(i).collider.get(); }
};

TEST_F(BikeControlTest, RigBuildsTwoCollidersInTheMidPlane) {
  LoadScene(FlatScene(R"(, "activeControl": false)"));
  BikeControl* bike = FindBike("Bike");
  ASSERT_NE(bike, nullptr);
  // Automatic gearbox: no neutral, gear 0.
  EXPECT_FALSE(bike->NeutralGear);
  EXPECT_EQ(bike->currentGear, 0);
  const char* names[] = {"WheelFront Collider", "WheelBack Collider"};
  for (int i = 0; i < 2; ++i) {
    WheelCollider* col = Collider(bike, i);
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->gameObject().name(), names[i]);
    EXPECT_EQ(col->transform().parent(), &bike->transform());
    EXPECT_FLOAT_EQ(col->transform().localPosition().x, 0);  // wheel nodes sit at x = 0.05
    // The offsets of the parent nodes add up: -0.72 + 1.22 + 0.22 = 0.72 for the front wheel, and
    // -0.72 + 0 for the rear.
    EXPECT_NEAR(col->transform().localPosition().z, i == 0 ? 0.72f : -0.72f, 1e-5f);
    EXPECT_FLOAT_EQ(col->suspensionSpring.spring, 35000);
    EXPECT_FLOAT_EQ(col->suspensionSpring.damper, 4000);
    EXPECT_FLOAT_EQ(col->suspensionSpring.targetPosition, 0.5f);  // left as the collider has it
    EXPECT_FLOAT_EQ(col->suspensionDistance, 0.2f);
    EXPECT_FLOAT_EQ(col->radius, 0.3f);
    EXPECT_FLOAT_EQ(col->mass, 1000);
    EXPECT_FLOAT_EQ(col->forwardFriction.extremumSlip, 0.4f);
    EXPECT_FLOAT_EQ(col->forwardFriction.asymptoteSlip, 0.8f);
    EXPECT_FLOAT_EQ(col->forwardFriction.asymptoteValue, 0.5f);
    EXPECT_FLOAT_EQ(col->sidewaysFriction.extremumSlip, 0.2f);
    EXPECT_FLOAT_EQ(col->sidewaysFriction.asymptoteSlip, 0.5f);
    EXPECT_FLOAT_EQ(col->sidewaysFriction.asymptoteValue, 0.75f);
    // The stiffness is the one value here that the scene text sets, in bikeSetting. The other
    // friction and suspension numbers are absent from it, so they pin what the rig and the
    // collider supply by themselves.
    EXPECT_FLOAT_EQ(col->sidewaysFriction.stiffness, 2);
    EXPECT_FLOAT_EQ(col->forwardFriction.stiffness, 2);
  }
  // The rear wheel drives and the front one steers; a steering limit of 0 keeps the rear wheel
  // straight.
  EXPECT_FALSE(bike->wheel(0).drive);
  EXPECT_TRUE(bike->wheel(1).drive);
  EXPECT_FLOAT_EQ(bike->wheel(0).maxSteer, 30);
  EXPECT_FLOAT_EQ(bike->wheel(1).maxSteer, 0);
}

TEST_F(BikeControlTest, ACopyOfABuiltBikeKeepsTwoWheelColliders) {
  BikeControl* bike = Load();
  // The source already carries its generated collider children and they are copied with it. If the
  // copy's own start added another pair beside them, it would have four.
  GameObject* copy =
      Instantiate(&bike->gameObject(), Vector3(10, 0.65f, 0), Quaternion(1, 0, 0, 0));
  Tick(1, 0.02f);
  EXPECT_EQ(copy->GetComponentsInChildren<WheelCollider>().size(), 2u);
  // The copied wheel entry must refer to the copy's own collider. A reference still pointing at
  // the source would have the source as parent.
  EXPECT_EQ(copy->GetComponent<BikeControl>()->wheel(1).collider->transform().parent(),
            &copy->transform());
}

TEST_F(BikeControlTest, ManualGearboxStartsInNeutral) {
  BikeControl* bike = Load(R"(, "bikeSetting": {"automaticGear": false})");
  // currentGear is 0 with the automatic gearbox as well, so NeutralGear is what tells the two
  // starts apart.
  EXPECT_TRUE(bike->NeutralGear);
  EXPECT_EQ(bike->currentGear, 0);
}

TEST_F(BikeControlTest, MissingWheelNodesAreReportedAndStepsDoNothing) {
  // The capture has to exist before the scene loads, or an error reported while the bike starts
  // would be missed.
  LogCapture log;
  LoadScene(R"({"objects": [{"name": "Wreck", "components": [
      {"type": "RigidBody", "mass": 100}, {"type": "BikeControl", "activeControl": true}]}]})");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Wreck"));
  Run(0.5f);
  // The wheel entry itself can still be read; its collider is simply null, and half a second of
  // steps has to cope with that.
  EXPECT_EQ(FindBike("Wreck")->wheel(0).collider.get(), nullptr);
}

TEST_F(BikeControlTest, ControlModeInFiles) {
  struct Case {
    const char* value;
    bool ok;
    ControlMode mode;
  } cases[] = {{"\"touch\"", true, ControlMode::touch},   {"2", true, ControlMode::touch},
               {"\"simple\"", true, ControlMode::simple}, {"1", true, ControlMode::simple},
               {"0", false, ControlMode::simple},         {"\"fast\"", false, ControlMode::simple}};
  for (const Case& c : cases) {
    Engine::Get().Reset();
    std::string error;
    // The loader is called directly because half the point is files that must be refused. Names
    // and numbers are both accepted, 1 for simple and 2 for touch; 0 and an unknown word fail with
    // an error that names the field. The mode listed for a refused value is not compared.
    bool ok = SceneFile::LoadIntoSceneFromText(
        FlatScene(std::string(R"(, "controlMode": )") + c.value), "modes", error);
    EXPECT_EQ(ok, c.ok) << c.value << " " << error;
    if (ok) {
      EXPECT_EQ(FindBike("Bike")->controlMode, c.mode) << c.value;
    } else {
      EXPECT_NE(error.find("controlMode"), std::string::npos) << error;
    }
  }
}

TEST_F(BikeControlTest, InactiveBikeCoastsWithBothWheelsBrakedAndLightsOn) {
  BikeControl* bike = Load(R"(, "activeControl": false)");
  Hold(KeyCode::W);  // ignored: the bike takes no input
  Run(1.0f);
  EXPECT_FLOAT_EQ(bike->throttle(), 0);
  // Both wheels get the same 3000, unlike the hand brake, which acts on the rear alone.
  EXPECT_FLOAT_EQ(Collider(bike, 0)->brakeTorque, 3000);
  EXPECT_FLOAT_EQ(Collider(bike, 1)->brakeTorque, 3000);
  Light* light = GameObject::Find("Bike/MainBody/BrakeLight")->GetComponent<Light>();
  // The scene gives this light an intensity of 0, so the brightness must have been written by the
  // bike.
  EXPECT_GT(light->intensity, 7.5f);  // standing: speed below 1
}

TEST_F(BikeControlTest, TouchModeReadsTheOnScreenFields) {
  BikeControl* bike = Load(R"(, "controlMode": "touch")");
  Run(0.5f);  // settle on the suspension
  bike->accelFwd = 0.5f;
  bike->accelBack = -1;
  bike->steerAmount = 1;
  Tick(1, 0.02f);
  // Forward and back are both given here, and the forward value wins: 0.5, not -1 and not the sum.
  EXPECT_FLOAT_EQ(bike->throttle(), 0.5f);
  EXPECT_FLOAT_EQ(bike->steer, 0.07f);
  // Steering moves 0.07 a step. Fourteen steps reach 0.98 and the fifteenth, counting the one
  // above, would make 1.05 and is held at 1.
  Tick(14, 0.02f);
  EXPECT_FLOAT_EQ(bike->steer, 1);  // 15 steps from centre to full lock
}

TEST_F(BikeControlTest, HandBrakeWithoutThrottleBrakesOnlyTheRear) {
  BikeControl* bike = Load(R"(, "controlMode": "touch")");
  Run(0.5f);
  bike->accelFwd = 1;
  Run(2.0f);
  // Read while still under throttle, as the yardstick: the hand brake must leave the front torque
  // at what the last driven step gave it.
  float frontBefore = Collider(bike, 0)->brakeTorque;
  bike->accelFwd = 0;
  bike->brake = true;
  Tick(1, 0.02f);
  EXPECT_FLOAT_EQ(Collider(bike, 1)->brakeTorque, 8000);
  EXPECT_FLOAT_EQ(Collider(bike, 0)->brakeTorque, frontBefore);
}

TEST_F(BikeControlTest, CrashSwapsWheelCollidersForTheWheelsOwn) {
  BikeControl* bike = Load();
  Run(0.5f);
  RigidBody* rb = bike->GetComponent<RigidBody>();
  // The mb:: is needed because the fixture's static function Collider hides the type of that name
  // inside these tests.
  auto* frontSolid =
      GameObject::Find("Bike/MainBody/Steer/AxleFront/WheelFront")->GetComponent<mb::Collider>();
  EXPECT_EQ(rb->constraints(), RigidbodyConstraints::FreezeRotationZ);
  EXPECT_TRUE(Collider(bike, 0)->enabled());
  EXPECT_FALSE(frontSolid->enabled());

  // The crash flag is a state read in the step, not a one-time event: setting it swaps the
  // colliders and frees the roll, and clearing it undoes both. One step is enough either way.
  bike->crash = true;
  Tick(1, 0.02f);
  EXPECT_EQ(rb->constraints(), RigidbodyConstraints::None);
  EXPECT_FALSE(Collider(bike, 0)->enabled());
  EXPECT_FALSE(Collider(bike, 1)->enabled());
  EXPECT_TRUE(frontSolid->enabled());
  EXPECT_FLOAT_EQ(bike->wheelieAngle(), 0);

  bike->crash = false;
  Tick(1, 0.02f);
  EXPECT_EQ(rb->constraints(), RigidbodyConstraints::FreezeRotationZ);
  EXPECT_TRUE(Collider(bike, 0)->enabled());
  EXPECT_FALSE(frontSolid->enabled());
}

TEST_F(BikeControlTest, AirborneBikeFallsHarderWithWheelsHanging) {
  // Dropped from 6 m: both wheels in the air.
  BikeControl* bike = Load("", "", "[0, 6, 0]");
  Tick(2, 0.02f);
  RigidBody* rb = bike->GetComponent<RigidBody>();
  EXPECT_FALSE(bike->grounded);
  // The centre of mass moves with ground contact: 0.2 in the air and -0.6 once landed, as checked
  // at the end.
  EXPECT_NEAR(rb->centerOfMass().y, 0.2f, 1e-5f);
  EXPECT_FLOAT_EQ(rb->angularDrag(), 1);
  const WheelComponent& front = bike->wheel(0);
  // A hanging wheel drops by the full suspension distance of 0.2 below its start position.
  EXPECT_NEAR(front.axle->localPosition().y, front.startPos.y - 0.2f, 1e-5f);
  // Two extra 10000 N pulls a step on 500 kg: far faster than free fall.
  float vy = rb->velocity().y;
  Tick(5, 0.02f);
  // Five steps of 0.02 s make 0.1 s. The extra 20000 N on 500 kg add 40 m/s² to gravity, about
  // -49.8 in all, so the limit of -39.8 leaves 10 for drag.
  float accel = (rb->velocity().y - vy) / 0.1f;
  EXPECT_LT(accel, -9.81f - 30);

  Run(3.0f);  // landed
  EXPECT_TRUE(bike->grounded);
  EXPECT_FLOAT_EQ(rb->angularDrag(), 10);
  EXPECT_NEAR(rb->centerOfMass().y, -0.6f, 1e-5f);
}

TEST_F(BikeControlTest, GroundEffectObjectsAndDustOnLooseGround) {
  // On the dirt slab, rolling at speed: the surface throws dust.
  BikeControl* bike = Load(R"(, "controlMode": "touch")", "", "[60, 0.65, -150]");
  Run(0.3f);
  for (int i = 0; i < 2; ++i) {
    GameObject* fx = bike->groundEffect(i);
    ASSERT_NE(fx, nullptr) << i;
    EXPECT_EQ(fx->name(), "WheelParticle");
    EXPECT_EQ(fx->transform().parent(), &bike->transform());
    EXPECT_NE(fx->GetComponent<AudioSource>(), nullptr);
  }
  // There is one effect object for each of the two wheels; an index past them gives null.
  EXPECT_EQ(bike->groundEffect(2), nullptr);
  EXPECT_EQ(bike->groundEffect(3), nullptr);
  bike->accelFwd = 1;
  Run(3.0f);
  ASSERT_GT(bike->speed, 5);
  auto* ps = bike->groundEffect(1)->GetComponent<ParticleSystem>();
  EXPECT_TRUE(ps->emission.enabled);
  EXPECT_FLOAT_EQ(bike->groundEffect(1)->GetComponent<AudioSource>()->volume(), 0.5f);
}

TEST_F(BikeControlTest, FlippedPastNinetyDegreesIsHeldUpsideDown) {
  BikeControl* bike = Load("", "", "[0, 3, 0]");
  // Turned while 3 units up, so that during three short steps the ground cannot push the bike
  // round. A roll of 100 is past 90 and goes on to 180 instead of back to 0.
  bike->transform().setRotation(math::Euler(0, 0, 100));
  Tick(3, 0.02f);
  EXPECT_NEAR(bike->transform().eulerAngles().z, 180, 0.5f);
}

}  // namespace
}  // namespace bike_test

// A clean engine with every subsystem the bike drives (physics, render components, audio, UI,
// input), helpers to hold keys, and a small flat-ground bike scene.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/register_types.h"
#include "bike/bike_control.h"
#include "bike/bike_types.h"
#include "engine_fixture.h"
#include "platform/audio/audio_system.h"
#include "platform/core/paths.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/ui_system.h"

namespace bike_test {

class BikeTest : public mb::test::EngineTest {
 protected:
  static void SetUpTestSuite() {
    // As the program sets up: every type, every system in its row of the table.
    mb::RegisterAllTypes();
    mb::InitSystems();
  }
  void SetUp() override {
    EngineTest::SetUp();
    mb::Input::Reset();
    mb::Physics::ResetSettings();
  }
  void TearDown() override {
    mb::Input::Reset();
    EngineTest::TearDown();
  }

  static void Hold(mb::KeyCode key) { mb::Input::InjectKey(key, true); }
  static void Release(mb::KeyCode key) { mb::Input::InjectKey(key, false); }

  // The shipped test track with the police bike; returns the bike.
  static BikeControl* LoadTrack() {
    std::string error;
    EXPECT_TRUE(mb::SceneFile::LoadIntoScene(mb::Paths::Asset("scenes/test_track.json"), error))
        << error;
    mb::GameObject* player = mb::GameObject::FindWithTag("Player");
    return player ? player->GetComponent<BikeControl>() : nullptr;
  }

  static BikeControl* FindBike(const char* name) {
    mb::GameObject* o = mb::GameObject::Find(name);
    return o ? o->GetComponent<BikeControl>() : nullptr;
  }

  // Roll of the bike in -180 ... 180 degrees.
  static float Roll(const BikeControl& bike) {
    float z = bike.transform().eulerAngles().z;
    return z > 180 ? z - 360 : z;
  }
};

// A flat street slab (tag "street") and a loose dirt slab beside it, and a bare-bones bike whose
// parts are plain nodes: wheel nodes off-centre on purpose (the colliders must still sit at
// x = 0). `extra` goes into the BikeControl entry; `objects` adds scene objects.
inline std::string FlatScene(const std::string& extra = "", const std::string& objects = "",
                             const std::string& bikePosition = "[0, 0.65, 0]") {
  return R"({"objects": [
    {"name": "Street", "tag": "street", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [40, 1, 400]}]},
    {"name": "Dirt", "tag": "dirt", "position": [60, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [40, 1, 400]}]},
    {"name": "Bike", "tag": "Player", "position": )" +
         bikePosition + R"(,
     "components": [
       {"type": "RigidBody", "mass": 500, "angularDrag": 10},
       {"type": "BoxCollider", "center": [0, 0.2, 0], "size": [0.4, 0.5, 1.4]},
       {"type": "BikeControl", "activeControl": true,
        "bikeWheels": {"wheels": {"wheelFront": {"ref": "Bike/MainBody/Steer/AxleFront/WheelFront"},
                                  "wheelBack": {"ref": "Bike/MainBody/AxleBack/WheelBack"},
                                  "AxleFront": {"ref": "Bike/MainBody/Steer/AxleFront"},
                                  "AxleBack": {"ref": "Bike/MainBody/AxleBack"}}},
        "bikeLights": {"brakeLights": [{"ref": "Bike/MainBody/BrakeLight"}]},
        "bikeParticles": {"brakeParticlePrefab": {"template": "bikes/wheel_effect"}},
        "bikeSetting": {"MainBody": {"ref": "Bike/MainBody"}, "bikeSteer": {"ref": "Bike/MainBody/Steer"},
                        "stiffness": 2,
                        "hitGround": [{"tag": "street"}, {"tag": "dirt", "grounded": true}]})" +
         extra + R"(}],
     "children": [
       {"name": "MainBody", "position": [0, -0.62, -0.72], "children": [
         {"name": "Steer", "position": [0, 1, 1.22], "children": [
           {"name": "AxleFront", "position": [0.05, -0.66, 0.22], "children": [
             {"name": "WheelFront", "components": [{"type": "SphereCollider", "radius": 0.3, "enabled": false}]}]}]},
         {"name": "AxleBack", "position": [0.05, 0.34, 0], "children": [
           {"name": "WheelBack", "components": [{"type": "SphereCollider", "radius": 0.3, "enabled": false}]}]},
         {"name": "BrakeLight", "components": [{"type": "Light", "intensity": 0}]}]}]})" +
         objects + R"(
  ]})";
}

}  // namespace bike_test

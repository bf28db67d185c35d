// Rides every shipped bike headless and prints its handling figures as Markdown tables, the
// figures src/bike/README.md records. Run it again after changing a bike's settings:
//   bike_handling [BIKE ...]     (template names under assets/templates/bikes; default all five)
// Speeds are in the HUD's unit (m/s x 2.7), distances in metres, times in seconds. Every ride
// starts from a fresh scene, so the figures are exactly repeatable.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/sound_bank.h"
#include "bike/bike_control.h"
#include "bike/bike_types.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/math.h"
#include "platform/core/paths.h"
#include "platform/input/input.h"
#include "platform/loop/engine.h"
#include "platform/loop/resources.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/ui_system.h"

using namespace mb;

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr float kSpeedFactor = 2.7f;  // HUD speed per m/s

struct Ride {
  BikeControl* bike = nullptr;
  RigidBody* rb = nullptr;
  float seconds = 0;
  void Tick() {
    Engine::Get().Tick(kFrameSeconds);
    seconds += kFrameSeconds;
  }
  Vector3 Flat() const {
    Vector3 p = rb->position();
    return {p.x, 0, p.z};
  }
  // Throttle on below `target`, off above: holds a speed the way a thumb would.
  void HoldSpeed(float target) { Input::InjectKey(KeyCode::W, bike->speed < target); }
};

// A fresh engine with one scene; false (and a line on stderr) when it does not load.
bool Load(const std::string& json, const std::string& label) {
  Engine::Get().Reset();
  Resources::Clear();
  Input::Reset();
  Physics::ResetSettings();
  std::string error;
  if (!SceneFile::LoadIntoSceneFromText(json, label, error)) {
    std::fprintf(stderr, "bike_handling: %s: %s\n", label.c_str(), error.c_str());
    return false;
  }
  return true;
}

// A large flat street slab and the bike at the origin heading +z.
bool LoadFlat(const std::string& bike, Ride& ride) {
  const std::string json = R"({"objects": [
    {"name": "Ground", "template": "surfaces/street", "position": [0, -0.2, 0],
     "scale": [3000, 0.4, 3000]},
    {"name": "Bike", "template": "bikes/)" +
                           bike + R"(", "tag": "Player",
     "position": [0, 0.75, -1400],
     "components": [{"type": "BikeControl", "activeControl": true, "controlMode": "simple"}]}]})";
  if (!Load(json, bike + " on the flat")) return false;
  GameObject* o = GameObject::Find("Bike");
  ride.bike = o ? o->GetComponent<BikeControl>() : nullptr;
  ride.rb = o ? o->GetComponent<RigidBody>() : nullptr;
  if (!ride.bike || !ride.rb) return false;
  for (int i = 0; i < 30; ++i) ride.Tick();  // settle on the suspension
  ride.seconds = 0;
  return true;
}

struct Acceleration {
  float to50 = NAN, to100 = NAN, after10 = 0, after20 = 0;
};

Acceleration Accelerate(const std::string& bike) {
  Acceleration a;
  Ride r;
  if (!LoadFlat(bike, r)) return a;
  Input::InjectKey(KeyCode::W, true);
  while (r.seconds < 20) {
    r.Tick();
    if (std::isnan(a.to50) && r.bike->speed >= 50) a.to50 = r.seconds;
    if (std::isnan(a.to100) && r.bike->speed >= 100) a.to100 = r.seconds;
    if (a.after10 == 0 && r.seconds >= 10) a.after10 = r.bike->speed;
  }
  a.after20 = r.bike->speed;
  return a;
}

enum class Brake { LetGo, Foot, Hand };

// Distance from speed 100 to a stop.
float StoppingDistance(const std::string& bike, Brake how) {
  Ride r;
  if (!LoadFlat(bike, r)) return NAN;
  Input::InjectKey(KeyCode::W, true);
  while (r.bike->speed < 100 && r.seconds < 30) r.Tick();
  Input::InjectKey(KeyCode::W, false);
  if (how == Brake::Foot) Input::InjectKey(KeyCode::S, true);
  if (how == Brake::Hand) Input::InjectKey(KeyCode::Space, true);
  const Vector3 from = r.Flat();
  const float until = r.seconds + 30;
  while (r.bike->speed > 1 && r.seconds < until) {
    r.Tick();
    // The foot brake turns into reverse once stopped: measure to the stop.
    if (how == Brake::Foot && r.bike->Backward) break;
  }
  return glm::length(r.Flat() - from);
}

// Radius of a full-lock circle (right) at a held speed: speed over yaw rate, averaged over 4 s
// after 4 s of settling.
float TurningRadius(const std::string& bike, float speed) {
  Ride r;
  if (!LoadFlat(bike, r)) return NAN;
  while (r.bike->speed < speed && r.seconds < 30) {
    Input::InjectKey(KeyCode::W, true);
    r.Tick();
  }
  Input::InjectKey(KeyCode::D, true);
  double sumSpeed = 0, sumYawRate = 0;
  for (int frame = 0; frame < 8 * 60; ++frame) {
    r.HoldSpeed(speed);
    r.Tick();
    if (frame >= 4 * 60) {
      Vector3 v = r.rb->velocity();
      sumSpeed += std::hypot(v.x, v.z);
      sumYawRate += std::fabs(r.rb->angularVelocity().y);
    }
  }
  return sumYawRate > 0 ? float(sumSpeed / sumYawRate) : INFINITY;
}

struct Jump {
  float takeOffSpeed = NAN, airtime = NAN, length = NAN;
};

// The test track's kicker ramp, from rest 260 m before it on the back straight, the throttle
// held to `approach` speed.
Jump RampJump(const std::string& bike, float approach) {
  Jump j;
  std::string error;
  Engine::Get().Reset();
  Resources::Clear();
  Input::Reset();
  Physics::ResetSettings();
  if (!SceneFile::LoadIntoScene(Paths::Asset("scenes/test_track.json"), error)) {
    std::fprintf(stderr, "bike_handling: %s\n", error.c_str());
    return j;
  }
  GameObject* ramp = GameObject::Find("Ramp");
  GameObject* player = GameObject::FindWithTag("Player");
  if (!ramp || !player) return j;
  // The track's own bike makes way for the one measured.
  Vector3 rampAt = ramp->transform().position();
  GameObject* o = player;
  if (bike != "police_bike") {
    player->SetActive(false);
    const std::string json = R"({"objects": [{"name": "Measured", "template": "bikes/)" + bike +
                             R"(", "components": [{"type": "BikeControl", "activeControl": true,
                             "controlMode": "simple"}]}]})";
    if (!SceneFile::LoadIntoSceneFromText(json, bike + " on the test track", error)) {
      std::fprintf(stderr, "bike_handling: %s\n", error.c_str());
      return j;
    }
    o = GameObject::Find("Measured");
    if (!o) return j;
  }
  Ride r;
  r.bike = o->GetComponent<BikeControl>();
  r.rb = o->GetComponent<RigidBody>();
  if (!r.bike || !r.rb) return j;
  o->transform().SetPositionAndRotation({rampAt.x, 0.75f, rampAt.z + 260}, math::Euler(0, 180, 0));
  for (int i = 0; i < 60; ++i) r.Tick();
  bool flying = false;
  Vector3 takeOff(0);
  float takeOffTime = 0;
  const float until = r.seconds + 30;
  while (r.seconds < until) {
    r.HoldSpeed(approach);
    r.Tick();
    bool airborne =
        !r.bike->wheel(0).collider->isGrounded() && !r.bike->wheel(1).collider->isGrounded();
    bool pastRamp = r.rb->position().z < rampAt.z;
    if (!flying && airborne && pastRamp) {
      flying = true;
      takeOff = r.Flat();
      takeOffTime = r.seconds;
      j.takeOffSpeed = r.bike->speed;
    } else if (flying && !airborne) {
      j.airtime = r.seconds - takeOffTime;
      j.length = glm::length(r.Flat() - takeOff);
      break;
    }
  }
  return j;
}

void Cell(float v, int decimals) {
  if (std::isnan(v) || std::isinf(v)) {
    std::printf(" - |");
  } else {
    std::printf(" %.*f |", decimals, double(v));
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Paths::SetAssetDir(MB_ASSET_DIR);
  RegisterPhysicsTypes();
  RegisterRenderTypes();
  RegisterAudioTypes();
  RegisterUITypes();
  RegisterBikeTypes();
  SoundBank::RegisterClips();  // the rig's engine and wheel sounds
  InitInput();
  InitPhysics();
  InitAnimation();
  InitAudio();

  std::vector<std::string> bikes;
  for (int i = 1; i < argc; ++i) bikes.push_back(argv[i]);
  if (bikes.empty()) bikes = {"police_bike", "sport_bike", "dirt_bike", "chopper", "volt_bike"};

  std::printf(
      "| bike | 0→50 / 0→100 (s) | speed after 10 s / 20 s | 100→0 letting go / foot "
      "brake / hand brake (m) | full-lock radius at 30 / 60 / 90 (m) |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const std::string& b : bikes) {
    Acceleration a = Accelerate(b);
    float letGo = StoppingDistance(b, Brake::LetGo), foot = StoppingDistance(b, Brake::Foot),
          hand = StoppingDistance(b, Brake::Hand);
    float r30 = TurningRadius(b, 30), r60 = TurningRadius(b, 60), r90 = TurningRadius(b, 90);
    std::printf("| %s | %.1f / %.1f | %.0f / %.0f | %.0f / %.0f / %.0f | %.0f / %.0f / %.0f |\n",
                b.c_str(), double(a.to50), double(a.to100), double(a.after10), double(a.after20),
                double(letGo), double(foot), double(hand), double(r30), double(r60), double(r90));
    std::fflush(stdout);
  }

  std::printf(
      "\nThe test track's kicker ramp (take-off speed, airtime s, take-off to landing m):\n\n");
  std::printf("| bike | approach |");
  const float approaches[] = {50, 70, 85, 100, 115, 135, 150};
  for (float s : approaches) std::printf(" %.0f |", double(s));
  std::printf("\n|---|---|");
  for (size_t i = 0; i < std::size(approaches); ++i) std::printf("---|");
  std::printf("\n");
  for (const std::string& b : bikes) {
    std::vector<Jump> jumps;
    for (float s : approaches) jumps.push_back(RampJump(b, s));
    const char* rows[] = {"take-off speed", "airtime (s)", "length (m)"};
    for (int row = 0; row < 3; ++row) {
      std::printf("| %s | %s |", row == 0 ? b.c_str() : "", rows[row]);
      for (const Jump& j : jumps) {
        Cell(row == 0   ? j.takeOffSpeed
             : row == 1 ? j.airtime
                        : j.length,
             row == 0   ? 0
             : row == 1 ? 2
                        : 1);
      }
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  Engine::Get().Reset();
  return 0;
}

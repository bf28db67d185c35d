#include "manoeuvres.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "audio/sound_bank.h"
#include "bike/bike_control.h"
#include "bike/bike_types.h"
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

namespace handling {

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr float kSpeedFactor = 2.7f;  // HUD speed per m/s
constexpr float kGravity = 9.81f;     // m/s^2
constexpr float kStopped = 1;         // HUD speed counted as a stop
// The bike starts this far back on the slab (z), heading +z.
constexpr float kStartZ = -1400;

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
  // Degrees, 0 along +z, positive turning right (towards +x).
  float Heading() const {
    Vector3 f = rb->rotation() * math::kForward;
    return std::atan2(f.x, f.z) * math::kRad2Deg;
  }
  float FlatSpeed() const {
    Vector3 v = rb->velocity();
    return std::hypot(v.x, v.z);
  }
  // Angle between the heading and the velocity; 0 while nearly still.
  float Sideslip() const {
    Vector3 v = rb->velocity();
    if (std::hypot(v.x, v.z) < 2) return 0;
    float moving = std::atan2(v.x, v.z) * math::kRad2Deg;
    return std::fabs(math::DeltaAngle(Heading(), moving));
  }
  // Upright: not thrown off and tilted by at most 30 degrees.
  bool Upright() const {
    Vector3 up = rb->rotation() * math::kUp;
    return !bike->crash && up.y > std::cos(30 * math::kDeg2Rad);
  }
  // Throttle on below `target`, off above: holds a speed the way a thumb would.
  void HoldSpeed(float target) { Input::InjectKey(KeyCode::W, bike->speed < target); }
  // Full throttle up to `target`; false if it is not reached in 30 s.
  bool SpeedUpTo(float target) {
    Input::InjectKey(KeyCode::W, true);
    while (bike->speed < target && seconds < 30) Tick();
    return bike->speed >= target;
  }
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

// A large flat street slab and the bike heading +z, settled on its suspension.
bool LoadFlat(const std::string& bike, Ride& ride) {
  const std::string json = R"({"objects": [
    {"name": "Ground", "template": "surfaces/street", "position": [0, -0.2, 0],
     "scale": [3000, 0.4, 3000]},
    {"name": "Bike", "template": "bikes/)" +
                           bike + R"(", "tag": "Player",
     "position": [0, 0.75, )" +
                           std::to_string(int(kStartZ)) +
                           R"(],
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

// Heading change since `from`, degrees, unwrapped frame by frame by the caller.
struct HeadingTrack {
  float last = 0, total = 0;
  explicit HeadingTrack(float start) : last(start) {}
  void Add(float now) {
    total += math::DeltaAngle(last, now);
    last = now;
  }
};

}  // namespace

void Init() {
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
}

void Finish() {
  Input::Reset();
  Engine::Get().Reset();
  Resources::Clear();
}

bool TapTurn::ok() const {
  return heading >= 2 && heading <= 15 && speedAfter >= 70 && maxSideslip <= 10;
}

TapTurn RideTapTurn(const std::string& bike) {
  TapTurn t;
  t.heading = t.speedAfter = t.maxSideslip = NAN;
  Ride r;
  if (!LoadFlat(bike, r) || !r.SpeedUpTo(100)) return t;
  Input::InjectKey(KeyCode::W, false);
  float slip = 0;
  auto step = [&](float seconds) {
    for (float until = r.seconds + seconds; r.seconds < until - 1e-4f;) {
      r.Tick();
      slip = std::max(slip, r.Sideslip());
    }
  };
  step(0.5f);
  const float before = r.Heading();
  HeadingTrack track(before);
  Input::InjectKey(KeyCode::D, true);
  for (float until = r.seconds + 0.15f; r.seconds < until - 1e-4f;) {
    r.Tick();
    track.Add(r.Heading());
    slip = std::max(slip, r.Sideslip());
  }
  Input::InjectKey(KeyCode::D, false);
  for (float until = r.seconds + 1; r.seconds < until - 1e-4f;) {
    r.Tick();
    track.Add(r.Heading());
    slip = std::max(slip, r.Sideslip());
  }
  t.heading = std::fabs(track.total);
  t.speedAfter = r.bike->speed;
  t.maxSideslip = slip;
  return t;
}

bool LockedCoast::ok() const {
  return upright && heading >= 30 && maxSideslip <= 20 && maxHeadingPerSecond <= 90;
}

LockedCoast RideLockedCoast(const std::string& bike) {
  LockedCoast c;
  c.maxSideslip = c.maxHeadingPerSecond = c.heading = NAN;
  Ride r;
  if (!LoadFlat(bike, r) || !r.SpeedUpTo(100)) return c;
  Input::InjectKey(KeyCode::W, false);
  Input::InjectKey(KeyCode::D, true);
  HeadingTrack track(r.Heading());
  std::deque<float> window;  // the total heading change of each frame in the last second
  const int perSecond = int(std::lround(1 / kFrameSeconds));
  float slip = 0, perSecondMax = 0;
  for (const float until = r.seconds + 12; r.seconds < until && r.bike->speed > 20;) {
    r.Tick();
    track.Add(r.Heading());
    window.push_back(track.total);
    if (int(window.size()) > perSecond + 1) window.pop_front();
    perSecondMax = std::max(perSecondMax, std::fabs(window.back() - window.front()));
    slip = std::max(slip, r.Sideslip());
    if (!r.Upright()) c.upright = false;
  }
  c.maxSideslip = slip;
  c.maxHeadingPerSecond = perSecondMax;
  c.heading = std::fabs(track.total);
  return c;
}

bool FootBrake::ok() const { return upright && heading <= 45; }

FootBrake RideFootBrake(const std::string& bike) {
  FootBrake b;
  b.heading = b.distance = NAN;
  Ride r;
  if (!LoadFlat(bike, r) || !r.SpeedUpTo(100)) return b;
  Input::InjectKey(KeyCode::W, false);
  Input::InjectKey(KeyCode::S, true);
  // Half steering: the stick half way to the right (the keys only know full).
  Input::InjectGamepadAxis(GamepadAxis::LeftX, 0.5f);
  const Vector3 from = r.Flat();
  HeadingTrack track(r.Heading());
  for (const float until = r.seconds + 20; r.seconds < until;) {
    r.Tick();
    track.Add(r.Heading());
    if (!r.Upright()) b.upright = false;
    // Held on, the foot brake turns into reverse once stopped: the stop is where it ends.
    if (r.bike->speed < kStopped || r.bike->Backward) break;
  }
  b.heading = std::fabs(track.total);
  b.distance = glm::length(r.Flat() - from);
  return b;
}

bool Coast::ok() const { return peakG <= 1.0f && distance >= 45 && distance <= 250; }

Coast RideCoast(const std::string& bike) {
  Coast c;
  c.peakG = c.distance = NAN;
  Ride r;
  if (!LoadFlat(bike, r) || !r.SpeedUpTo(100)) return c;
  Input::InjectKey(KeyCode::W, false);
  const Vector3 from = r.Flat();
  const int quarter = int(std::lround(0.25f / kFrameSeconds));
  std::deque<float> speeds{r.FlatSpeed()};
  float peak = 0;
  for (const float until = r.seconds + 60; r.seconds < until && r.bike->speed > kStopped;) {
    r.Tick();
    speeds.push_back(r.FlatSpeed());
    if (int(speeds.size()) > quarter + 1) speeds.pop_front();
    if (int(speeds.size()) == quarter + 1) {
      peak = std::max(peak, (speeds.front() - speeds.back()) / 0.25f / kGravity);
    }
  }
  c.peakG = peak;
  c.distance = glm::length(r.Flat() - from);
  return c;
}

bool Bend::ok() const { return maxOff <= 6; }

Bend RideBend(const std::string& bike) {
  Bend b;
  b.entrySpeed = b.maxOff = NAN;
  Ride r;
  if (!LoadFlat(bike, r)) return b;
  // The road runs along x = 0 up to the bend at z = bendZ, then turns right about the centre
  // (radius, bendZ) through 90 degrees and runs on along +x.
  constexpr float kRadius = 60;
  const float bendZ = kStartZ + 900;
  const Vector2 centre(kRadius, bendZ);
  // Signed distance from the centre line, positive to the left (outside) of the bend, and the
  // line's heading where the bike is.
  auto offLine = [&](Vector3 p, float& lineHeading) {
    if (p.z <= bendZ) {
      lineHeading = 0;
      return -p.x;
    }
    Vector2 d(p.x - centre.x, p.z - centre.y);
    float around = std::atan2(d.y, -d.x) * math::kRad2Deg;  // 0 at the bend's start
    if (around >= 90) {
      lineHeading = 90;
      return p.z - (bendZ + kRadius);
    }
    lineHeading = around;
    return glm::length(d) - kRadius;
  };
  Input::InjectKey(KeyCode::W, true);
  bool released = false, entered = false;
  float maxOff = 0;
  for (const float until = r.seconds + 60; r.seconds < until;) {
    r.Tick();
    Vector3 p = r.rb->position();
    float lineHeading = 0;
    const float off = offLine(p, lineHeading);
    if (!released) {
      // On the straight: hold the line and speed 120, and let go of the throttle 1 s (of
      // speed) before the bend.
      r.HoldSpeed(120);
      if (bendZ - p.z <= r.FlatSpeed() * 1) {
        released = true;
        Input::InjectKey(KeyCode::W, false);
      }
      continue;
    }
    if (!entered && p.z > bendZ) {
      entered = true;
      b.entrySpeed = r.bike->speed;
    }
    if (entered) maxOff = std::max(maxOff, std::fabs(off));
    // The thumb: steer right while the bike points (a quarter second ahead) outside the line.
    const float ahead =
        off + std::sin(math::DeltaAngle(lineHeading, r.Heading()) * math::kDeg2Rad) *
                  -r.FlatSpeed() * 0.25f;
    const bool steering = entered ? ahead > 0 : false;
    Input::InjectKey(KeyCode::D, steering);
    if (lineHeading >= 90 && entered && p.x > kRadius + 40) break;  // out of the bend
    if (r.bike->speed < kStopped) break;
  }
  b.maxOff = maxOff;
  return b;
}

bool HandBrake::ok() const { return heading < 90; }

HandBrake RideHandBrake(const std::string& bike) {
  HandBrake h;
  h.heading = h.distance = NAN;
  Ride r;
  if (!LoadFlat(bike, r) || !r.SpeedUpTo(60)) return h;
  Input::InjectKey(KeyCode::W, false);
  Input::InjectKey(KeyCode::Space, true);
  const Vector3 from = r.Flat();
  HeadingTrack track(r.Heading());
  for (const float until = r.seconds + 30; r.seconds < until && r.bike->speed > kStopped;) {
    r.Tick();
    track.Add(r.Heading());
  }
  h.heading = std::fabs(track.total);
  h.distance = glm::length(r.Flat() - from);
  return h;
}

Acceleration RideAcceleration(const std::string& bike) {
  Acceleration a;
  a.to50 = a.to100 = NAN;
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

float StoppingDistance(const std::string& bike, int how) {
  Ride r;
  if (!LoadFlat(bike, r)) return NAN;
  Input::InjectKey(KeyCode::W, true);
  while (r.bike->speed < 100 && r.seconds < 30) r.Tick();
  Input::InjectKey(KeyCode::W, false);
  if (how == 1) Input::InjectKey(KeyCode::S, true);
  if (how == 2) Input::InjectKey(KeyCode::Space, true);
  const Vector3 from = r.Flat();
  const float until = r.seconds + 30;
  while (r.bike->speed > kStopped && r.seconds < until) {
    r.Tick();
    // The foot brake turns into reverse once stopped: measure to the stop.
    if (how == 1 && r.bike->Backward) break;
  }
  return glm::length(r.Flat() - from);
}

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
      sumSpeed += r.FlatSpeed();
      sumYawRate += std::fabs(r.rb->angularVelocity().y);
    }
  }
  return sumYawRate > 0 ? float(sumSpeed / sumYawRate) : INFINITY;
}

Jump RideRampJump(const std::string& bike, float approach) {
  Jump j;
  j.takeOffSpeed = j.airtime = j.length = NAN;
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

}  // namespace handling

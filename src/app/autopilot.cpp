#include "app/autopilot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/ride_path.h"
#include "bike/bike_control.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/loop/engine.h"
#include "platform/loop/outcome.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ride_player.h"
#include "state/constants.h"

namespace mb {

namespace {

using Json = nlohmann::json;
using namespace ride;

constexpr float kThrottleBandHud = 1.0f;  // speed band around the target, HUD units

struct State {
  std::vector<Path> paths;
  bool on = false;
  // The run being ridden: which path, on which bike. A new one (the next level, a restart)
  // starts afresh.
  int active = -1;
  const BikeControl* bike = nullptr;
  size_t hint = 0;
  double lastT = -1, lastYaw = 0, yawRate = 0;  // degrees per second
  double maxOff = 0;                            // metres from the line to ride
  double nextTrace = 0;                         // seconds
  std::map<std::string, bool> held;
};

State& S() {
  static State s;
  return s;
}

// Presses or lets go of one button, through the ride.
void Hold(const std::string& name, bool down, double t) {
  State& st = S();
  if (st.held[name] == down) return;
  std::string error;
  if (!RidePlayer::Append(t, down ? "press" : "release", name, error)) {
    Log::Error("autopilot: " + error);
    return;
  }
  st.held[name] = down;
}

void Decide() {
  State& st = S();
  if (Constants::isGameOver || Constants::isParkingComplete) return;
  BikeControl* bike = RunBike();
  // The buttons are away while a menu is open: nothing to press.
  if (!bike || !GameObject::Find("BikeAccelForward")) return;
  const int chosen = ChoosePath(st.paths);
  if (chosen < 0) return;
  if (chosen != st.active || bike != st.bike) {
    State fresh;
    fresh.paths = std::move(st.paths);
    fresh.on = true;
    fresh.active = chosen;
    fresh.bike = bike;
    fresh.maxOff = st.maxOff;
    st = std::move(fresh);
  }
  const Path& p = st.paths[size_t(st.active)];
  // Game time since the level began: the same in a run started into the level as in one
  // that got there through the menus.
  const double now = Time::timeSinceLevelLoad();
  if (now < p.start) return;
  // Whole milliseconds, rounded down: the saved time still falls in this frame on replay.
  const double t = std::floor(double(Time::unscaledTime()) * 1000.0) / 1000.0;

  const Vector3 pos = bike->transform().position();
  const double yaw = math::ToEuler(bike->transform().rotation()).y;
  const double speed = std::fabs(bike->speed);  // HUD units
  if (st.lastT >= 0 && now > st.lastT) {
    const double rate = Wrap(yaw - st.lastYaw) / (now - st.lastT);
    st.yawRate += (rate - st.yawRate) * 0.3;
  }
  st.lastT = now;
  st.lastYaw = yaw;

  // Where on the path: the nearest sample, searched near the last one (a course may cross
  // itself).
  st.hint = Locate(p, pos.x, pos.z, st.hint, /*anywhere=*/false);
  const double s = p.dense[st.hint].s;
  double lx, lz;
  PointAt(p, s, Interp(p.sides, s), lx, lz);
  st.maxOff = std::max(st.maxOff, std::hypot(lx - pos.x, lz - pos.z));

  // Steering: aim at a point ahead on the line, allowing for the turn already going on.
  const double v = speed / kHudPerMetrePerSecond;  // m/s
  const double want = AimHeading(p, s, LookAhead(p, v), 0.0, pos.x, pos.z);
  const double err = Wrap(want - (yaw + st.yawRate * p.leadSeconds));
  const bool right = st.held["BikeSteerRight"], left = st.held["BikeSteerLeft"];
  bool wantRight = right ? err > p.steerOffDegrees : err > p.steerOnDegrees;
  bool wantLeft = left ? err < -p.steerOffDegrees : err < -p.steerOnDegrees;
  if (wantRight && wantLeft) wantLeft = false;
  // Let go of one side before pressing the other, in the same frame.
  if (!wantRight) Hold("BikeSteerRight", false, t);
  if (!wantLeft) Hold("BikeSteerLeft", false, t);
  if (wantRight) Hold("BikeSteerRight", true, t);
  if (wantLeft) Hold("BikeSteerLeft", true, t);

  // Speed: the target here, lowered ahead of slower stretches and timed gates.
  const double target = TargetSpeed(p, s, now);
  const bool throttle = st.held["BikeAccelForward"];
  const bool wantThrottle =
      throttle ? speed < target + kThrottleBandHud * 0.5 : speed < target - kThrottleBandHud * 0.5;
  const bool brake = Within(p.brakes, s);
  const bool coast = s >= p.end;
  Hold("BikeAccelForward", wantThrottle && !brake && !coast, t);
  Hold("BikeAccelBackward", brake && !coast, t);
  Hold("BikeNosPress", wantThrottle && !brake && !coast && Within(p.nos, s), t);
  if (coast) {
    Hold("BikeSteerLeft", false, t);
    Hold("BikeSteerRight", false, t);
  }
  if (p.traceSeconds > 0 && now >= st.nextTrace) {
    st.nextTrace = now + p.traceSeconds;
    char line[200];
    std::snprintf(line, sizeof line,
                  "autopilot t %.2f s %.1f at (%.1f, %.2f, %.1f) yaw %.1f speed %.1f/%.0f off %.2f "
                  "err %.1f",
                  now, s, pos.x, pos.y, pos.z, yaw, speed, std::min(target, 999.0),
                  std::hypot(lx - pos.x, lz - pos.z), err);
    Log::Info(line);
  }
}

class AutopilotSystem final : public EngineSystem {
 public:
  void PollInput() override {
    if (S().on) Decide();
  }
};

AutopilotSystem& System() {
  static AutopilotSystem s;
  return s;
}

}  // namespace

void Autopilot::Init() { Engine::Get().Install(SystemId::Autopilot, &System()); }

bool Autopilot::StartFromText(const std::string& text, const std::string& label,
                              std::string& error) {
  if (!RidePlayer::active()) {
    error = "autopilot: no ride is loaded to record its decisions into";
    return false;
  }
  Path path;
  if (!ParsePath(text, label, path, error)) return false;
  State& st = S();
  if (!st.on) {
    Outcome::AddProvider("autopilot", [](Json& out) {
      const State& s = S();
      const double at = s.active < 0 ? 0 : s.paths[size_t(s.active)].dense[s.hint].s;
      out["autopilot"] = {{"distance", at}, {"maxOffLine", s.maxOff}};
    });
  }
  st.paths.push_back(std::move(path));
  st.on = true;
  return true;
}

bool Autopilot::Start(const std::string& pathFile, std::string& error) {
  std::string why;
  auto text = Paths::ReadText(pathFile, &why);
  if (!text) {
    error = "autopilot path " + pathFile + ": cannot be read (" + why + ")";
    return false;
  }
  return StartFromText(*text, pathFile, error);
}

void Autopilot::Stop() {
  State& st = S();
  if (st.on) Outcome::RemoveProvider("autopilot");
  st = State();
}

}  // namespace mb

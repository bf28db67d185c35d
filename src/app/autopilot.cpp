#include "app/autopilot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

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

// Before the ride player (-2000), so a decision plays in the frame it is made.
constexpr float kHudPerMetrePerSecond = 2.7f;  // HUD speed units per m/s
// Slowing by letting go of the throttle, m/s per second (100 -> 0 in about 64 m, rounded
// down so the rider lets go early rather than late).
constexpr float kCoastDeceleration = 5.0f;
constexpr float kThrottleBandHud = 1.0f;  // speed band around the target, HUD units

struct Sample {
  double s, x, z, heading;
};

struct Path {
  std::vector<Sample> dense;                      // about a metre apart
  std::vector<std::pair<double, double>> speeds;  // from s on, HUD units
  std::vector<std::pair<double, double>> sides;   // metres right, interpolated
  std::vector<std::pair<double, double>> nos, brakes;
  std::vector<std::pair<double, double>> notBefore;  // distance, seconds: pass it no earlier
  int level = 0;              // 1-based level it is for (0: whatever is played)
  double end = 1e300;         // from this distance on, let go of everything (coast in)
  double start = 0.3;         // seconds
  double lookSeconds = 0.55;  // of travel to the aim point
  double leadSeconds = 0.25;  // of turning the heading is assumed to go on for
  double traceSeconds = 0;    // log a line this often (0: never), for tuning a path
  // Steering holds a button from this heading error on and lets go under the smaller one,
  // degrees: the gap keeps it from pressing and releasing every frame.
  double steerOnDegrees = 3.0, steerOffDegrees = 1.0;
};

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

double Wrap(double degrees) {
  double d = std::fmod(degrees + 540.0, 360.0);
  if (d < 0) d += 360.0;
  return d - 180.0;
}

double StepValue(const std::vector<std::pair<double, double>>& table, double s, double fallback) {
  double v = fallback;
  for (const auto& [at, value] : table) {
    if (s >= at) v = value;
  }
  return v;
}

double Interp(const std::vector<std::pair<double, double>>& table, double s) {
  if (table.empty()) return 0;
  if (s <= table.front().first) return table.front().second;
  for (size_t i = 1; i < table.size(); ++i) {
    const auto& a = table[i - 1];
    const auto& b = table[i];
    if (s <= b.first) {
      const double t = b.first > a.first ? (s - a.first) / (b.first - a.first) : 0;
      return a.second + (b.second - a.second) * t;
    }
  }
  return table.back().second;
}

bool Within(const std::vector<std::pair<double, double>>& ranges, double s) {
  for (const auto& [a, b] : ranges) {
    if (s >= a && s <= b) return true;
  }
  return false;
}

// World x, z of the point `side` metres right of the centre line at distance s (past the end,
// straight on).
void PointAt(const Path& p, double s, double side, double& x, double& z) {
  const auto& d = p.dense;
  size_t i = size_t(
      std::lower_bound(d.begin(), d.end(), s, [](const Sample& a, double v) { return a.s < v; }) -
      d.begin());
  Sample at;
  if (i == 0) {
    at = d.front();
  } else if (i >= d.size()) {
    at = d.back();
  } else {
    const Sample& a = d[i - 1];
    const Sample& b = d[i];
    const double t = b.s > a.s ? (s - a.s) / (b.s - a.s) : 0;
    at = {s, a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t, a.heading + (b.heading - a.heading) * t};
  }
  const double h = at.heading * M_PI / 180.0;
  const double extra = s - at.s;  // past either end
  x = at.x + std::sin(h) * extra + std::cos(h) * side;
  z = at.z + std::cos(h) * extra - std::sin(h) * side;
}

bool ReadTable(const Json& doc, const char* key, std::vector<std::pair<double, double>>& out,
               const std::string& label, std::string& error) {
  if (!doc.contains(key)) return true;
  const Json& t = doc[key];
  if (!t.is_array()) {
    error = "autopilot path " + label + ": /" + key + ": expected [[number, number], ...]";
    return false;
  }
  for (size_t i = 0; i < t.size(); ++i) {
    const Json& e = t[i];
    if (!e.is_array() || e.size() != 2 || !e[0].is_number() || !e[1].is_number() ||
        !std::isfinite(e[0].get<double>()) || !std::isfinite(e[1].get<double>())) {
      error = "autopilot path " + label + ": /" + key + "/" + std::to_string(i) +
              ": expected [number, number]";
      return false;
    }
    out.emplace_back(e[0].get<double>(), e[1].get<double>());
  }
  return true;
}

// A number from 0 to 60 (seconds or degrees, as `unit` says).
bool ReadNumber(const Json& doc, const char* key, const char* unit, double& out,
                const std::string& label, std::string& error) {
  if (!doc.contains(key)) return true;
  const Json& v = doc[key];
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 ||
      v.get<double>() > 60) {
    error = "autopilot path " + label + ": /" + key + ": expected " + unit + " from 0 to 60";
    return false;
  }
  out = v.get<double>();
  return true;
}

bool ReadLevel(const Json& doc, int& out, const std::string& label, std::string& error) {
  if (!doc.contains("level")) return true;
  const Json& v = doc["level"];
  if (!v.is_number_integer() || v.get<int>() < 1 || v.get<int>() > 999) {
    error = "autopilot path " + label + ": /level: expected a level number from 1";
    return false;
  }
  out = v.get<int>();
  return true;
}

bool ParsePath(const std::string& text, const std::string& label, Path& path, std::string& error) {
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "autopilot path " + label + ": not a JSON object";
    return false;
  }
  if (!doc.contains("samples") || !doc["samples"].is_array() || doc["samples"].size() < 2) {
    error = "autopilot path " + label + ": /samples: expected two or more [s, x, z, heading]";
    return false;
  }
  std::vector<Sample> samples;
  const Json& list = doc["samples"];
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& e = list[i];
    bool ok = e.is_array() && e.size() == 4;
    for (size_t k = 0; ok && k < 4; ++k) {
      ok = e[k].is_number() && std::isfinite(e[k].get<double>());
    }
    if (ok && !samples.empty() && e[0].get<double>() < samples.back().s) ok = false;
    if (!ok) {
      error = "autopilot path " + label + ": /samples/" + std::to_string(i) +
              ": expected [s, x, z, heading] numbers, s not falling";
      return false;
    }
    samples.push_back(
        {e[0].get<double>(), e[1].get<double>(), e[2].get<double>(), e[3].get<double>()});
  }
  if (!ReadTable(doc, "speeds", path.speeds, label, error) ||
      !ReadTable(doc, "sides", path.sides, label, error) ||
      !ReadTable(doc, "nos", path.nos, label, error) ||
      !ReadTable(doc, "brakes", path.brakes, label, error) ||
      !ReadTable(doc, "notBefore", path.notBefore, label, error) ||
      !ReadNumber(doc, "start", "seconds", path.start, label, error) ||
      !ReadLevel(doc, path.level, label, error) ||
      !ReadNumber(doc, "lookSeconds", "seconds", path.lookSeconds, label, error) ||
      !ReadNumber(doc, "leadSeconds", "seconds", path.leadSeconds, label, error) ||
      !ReadNumber(doc, "traceSeconds", "seconds", path.traceSeconds, label, error) ||
      !ReadNumber(doc, "steerOnDegrees", "degrees", path.steerOnDegrees, label, error) ||
      !ReadNumber(doc, "steerOffDegrees", "degrees", path.steerOffDegrees, label, error)) {
    return false;
  }
  if (doc.contains("end")) {
    if (!doc["end"].is_number() || !std::isfinite(doc["end"].get<double>())) {
      error = "autopilot path " + label + ": /end: expected a distance in metres";
      return false;
    }
    path.end = doc["end"].get<double>();
  }
  // About a metre apart, so the nearest sample is never far from the bike's true place.
  for (size_t i = 1; i < samples.size(); ++i) {
    const Sample& a = samples[i - 1];
    const Sample& b = samples[i];
    const int n = std::max(1, int(b.s - a.s));
    for (int k = 0; k < n; ++k) {
      const double t = double(k) / n;
      path.dense.push_back({a.s + (b.s - a.s) * t, a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t,
                            a.heading + (b.heading - a.heading) * t});
    }
  }
  path.dense.push_back(samples.back());
  return true;
}

BikeControl* RunBike() {
  if (GameObject* player = GameObject::FindWithTag("Player")) {
    if (auto* bike = player->GetComponent<BikeControl>()) return bike;
  }
  return nullptr;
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
  int chosen = -1;
  for (size_t i = 0; i < st.paths.size() && chosen < 0; ++i) {
    const int level = st.paths[i].level;
    if (level == 0 || (!Constants::BonusLevel && Constants::CurrentLevel + 1 == level)) {
      chosen = int(i);
    }
  }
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
  const auto& d = p.dense;
  const size_t lo = st.hint > 40 ? st.hint - 40 : 0;
  const size_t hi = std::min(d.size(), st.hint + 200);
  double best = 1e300;
  for (size_t i = lo; i < hi; ++i) {
    const double dx = d[i].x - pos.x, dz = d[i].z - pos.z;
    const double dd = dx * dx + dz * dz;
    if (dd < best) {
      best = dd;
      st.hint = i;
    }
  }
  const double s = d[st.hint].s;
  double lx, lz;
  PointAt(p, s, Interp(p.sides, s), lx, lz);
  st.maxOff = std::max(st.maxOff, std::hypot(lx - pos.x, lz - pos.z));

  // Steering: aim at a point ahead on the line, allowing for the turn already going on.
  const double v = speed / kHudPerMetrePerSecond;  // m/s
  const double look = std::clamp(6.0 + v * p.lookSeconds, 8.0, 45.0);
  double tx, tz;
  PointAt(p, s + look, Interp(p.sides, s + look), tx, tz);
  const double want = std::atan2(tx - pos.x, tz - pos.z) * 180.0 / M_PI;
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

  // Speed: the target here, lowered wherever a slower stretch ahead is near enough that
  // coasting from now on would only just make it.
  double target = StepValue(p.speeds, s, 1e9);
  for (const auto& [at, value] : p.speeds) {
    if (at <= s) continue;
    const double u = value / kHudPerMetrePerSecond;
    const double reach = std::sqrt(u * u + 2.0 * kCoastDeceleration * (at - s));
    target = std::min(target, reach * kHudPerMetrePerSecond);
  }
  // Timed gates (a moving obstacle's gap, say): no faster than reaching the gate on time.
  for (const auto& [at, when] : p.notBefore) {
    if (at <= s || when <= now) continue;
    target = std::min(target, (at - s) / (when - now) * kHudPerMetrePerSecond);
  }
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

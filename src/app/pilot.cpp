#include "app/pilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>

#include "app/ride_path.h"
#include "bike/bike_control.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/loop/engine.h"
#include "platform/loop/outcome.h"
#include "platform/loop/systems.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ride_player.h"
#include "state/constants.h"

namespace mb {

namespace {

using Json = nlohmann::json;
using namespace ride;

constexpr double kLostTrackMetres = 25;   // further than this from the path: find it afresh
constexpr double kHazardNearMetres = 10;  // a hurdle this near the bike when the run is lost hit it
constexpr double kUnderWaterMetres = -0.3;  // bike height below which a loss was the water
// A loss is looked at this long after it happened (game seconds): by then a bike that went
// into the water is under its surface.
constexpr double kLossLookSeconds = 0.5;

// What a player learns of the steering: a tap of kShortestTapSeconds turns the bike by
// kTapDegreesStill - kTapDegreesPerHud x speed degrees, a longer one by that times
// (length / kShortestTapSeconds) ^ kTapPower (the bars keep turning while held), and the new
// heading has settled kTapSettleSeconds after the release. A step smaller than
// kSmallestStepShare of the shortest tap's is not worth a tap.
constexpr double kShortestTapSeconds = 0.15;
constexpr double kTapDegreesStill = 6.2;
constexpr double kTapDegreesPerHud = 0.02;
constexpr double kTapPower = 1.75;
constexpr double kTapSettleSeconds = 0.15;
constexpr double kSmallestStepShare = 0.6;
constexpr double kTypicalTapSeconds = 0.25;  // for how far a bend turns during a tap's cycle

enum Button { kThrottle, kBrake, kLeft, kRight, kBoost, kButtonCount };
constexpr const char* kButtonNames[kButtonCount] = {
    "BikeAccelForward", "BikeAccelBackward", "BikeSteerLeft", "BikeSteerRight", "BikeNosPress"};

struct Wants {
  bool down[kButtonCount] = {};  // steering is in taps (Tap), not here
};

// A tap as the pilot expects it to act: when, and how far it turns the bike.
struct Planned {
  double start, end;  // game seconds
  double degrees;     // right positive
};

// A steering tap, carried out a reaction time after the look that decided it.
struct Tap {
  double at;       // game seconds since the level began
  int side;        // kLeft or kRight
  double seconds;  // how long to hold it
};

// A decision, and the game time at which the finger carries it out.
struct Pending {
  double at;  // game seconds since the level began
  Wants wants;
};

// SplitMix64: the same numbers from the same seed on every platform and library.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(seed) {}
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }

 private:
  double Unit() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) * (1.0 / 9007199254740992.0);  // [0, 1)
  }
  uint64_t state_;
};

// How one run misjudges the course, drawn once when the run starts.
struct Misjudgement {
  double speedShare = 1;           // of the path's target speeds
  double gateShift = 0;            // seconds early (negative) or late at a moving obstacle's gap
  double lineBias = 0;             // metres right of the path's line, all along
  double wave1 = 100, wave2 = 37;  // metres: the line's drift, two slow waves
  double phase1 = 0, phase2 = 0;   // radians
  double speedWave = 150, speedPhase = 0;  // the speed share drifts too, a little
  double tapGain = 1;                      // how much more a tap turns the bike than it expects
};

struct State {
  std::vector<Path> paths;
  std::vector<PilotSkill> skills;  // one per path: the skill as that path tunes it
  PilotSkill skill;                // of the run being ridden
  uint64_t seed = 0;
  bool on = false;
  // The run being ridden: a new one (the next level, a restart) starts afresh.
  int active = -1;
  const BikeControl* bike = nullptr;
  Noise noise{0};
  Misjudgement mis;
  size_t hint = 0;
  bool located = false;
  double nextLook = 0;                // game seconds
  double lastLook = -1, lastYaw = 0;  // seconds, degrees
  double yawRate = 0, yawAccel = 0;   // degrees per second, per second squared
  std::deque<Pending> pending;
  Wants decided;                 // the latest decision (hysteresis is about what it meant to do)
  Wants acting;                  // the decision the finger is carrying out now
  std::deque<Tap> taps;          // decided, not yet begun
  int tapSide = -1;              // the button of the tap under way
  double tapUntil = 0;           // game seconds: the tap under way ends then
  std::vector<Planned> planned;  // taps decided and not yet settled
  double lastTapStart = -1e9;    // game seconds
  bool held[kButtonCount] = {};
  int64_t pressedMs[kButtonCount] = {}, releasedMs[kButtonCount] = {};  // unscaled ms
  int decisions = 0;
  double firstLook = -1;
  double distance = 0, maxOff = 0;  // metres
  Json lost = nullptr;
  double lossSeen = -1, lossDistance = 0;  // game seconds, metres along the path
  double nextTrace = 0;
};

State& S() {
  static State s;
  return s;
}

// The presets. Only the fields named differ from PilotSkill's defaults.
PilotSkill Preset(const char* name) {
  PilotSkill k;
  k.name = name;
  if (k.name == "novice") {
    k.reactionSeconds = 0.35;
    k.decisionSeconds = 0.15;
    k.minGapSeconds = 0.12;
    k.lineWanderMetres = 1.5;
    k.speedShareLow = 0.80;
    k.speedShareHigh = 0.90;
    k.comfortSpeedHud = 115;
    k.gateErrorSeconds = 0.35;
    k.headingNoiseDegrees = 2.5;
    k.speedBandHud = 8;
    k.steerOnDegrees = 3;
    k.tapGainError = 0.25;
    k.tapEverySeconds = 0.5;
  } else if (k.name == "casual") {
    k.reactionSeconds = 0.25;
    k.decisionSeconds = 0.12;
    k.comfortSpeedHud = 150;
    k.steerOnDegrees = 2;
    k.tapGainError = 0.15;
    k.tapEverySeconds = 0.45;
  } else {
    k.reactionSeconds = 0.15;
    k.decisionSeconds = 0.1;
    k.lineWanderMetres = 0.4;
    k.speedShareLow = 0.96;
    k.speedShareHigh = 1.0;
    k.gateErrorSeconds = 0.12;
    k.headingNoiseDegrees = 0.8;
    k.speedBandHud = 3;
    k.steerOnDegrees = 1.0;
    k.tapGainError = 0.05;
    k.tapEverySeconds = 0.4;
  }
  return k;
}

const char* const kSkillNames[] = {"novice", "casual", "expert"};

// The path's "pilot" object over the skill: its plain fields for every skill, then those of
// the object named after the skill.
bool OverSkill(const Json& doc, const std::string& label, PilotSkill& k, std::string& error) {
  if (!doc.is_object() || !doc.contains("pilot")) return true;
  struct Field {
    const char* name;
    double PilotSkill::*member;
  };
  static const Field kFields[] = {
      {"reactionSeconds", &PilotSkill::reactionSeconds},
      {"decisionSeconds", &PilotSkill::decisionSeconds},
      {"minHoldSeconds", &PilotSkill::minHoldSeconds},
      {"minGapSeconds", &PilotSkill::minGapSeconds},
      {"lineWanderMetres", &PilotSkill::lineWanderMetres},
      {"speedShareLow", &PilotSkill::speedShareLow},
      {"speedShareHigh", &PilotSkill::speedShareHigh},
      {"comfortSpeedHud", &PilotSkill::comfortSpeedHud},
      {"gateErrorSeconds", &PilotSkill::gateErrorSeconds},
      {"headingNoiseDegrees", &PilotSkill::headingNoiseDegrees},
      {"speedBandHud", &PilotSkill::speedBandHud},
      {"lookScale", &PilotSkill::lookScale},
      {"minLookMetres", &PilotSkill::minLookMetres},
      {"leadSeconds", &PilotSkill::leadSeconds},
      {"steerOnDegrees", &PilotSkill::steerOnDegrees},
      {"tapGainError", &PilotSkill::tapGainError},
      {"bendShare", &PilotSkill::bendShare},
      {"tapEverySeconds", &PilotSkill::tapEverySeconds},
      {"maxTapSeconds", &PilotSkill::maxTapSeconds},
      {"minSteerSpeedHud", &PilotSkill::minSteerSpeedHud},
  };
  const auto apply = [&](const Json& o, const std::string& at) {
    if (!o.is_object()) {
      error = "autopilot path " + label + ": " + at + ": expected an object of pilot settings";
      return false;
    }
    for (const auto& [key, value] : o.items()) {
      if (key == "novice" || key == "casual" || key == "expert") continue;
      const Field* f = nullptr;
      for (const Field& c : kFields) {
        if (key == c.name) f = &c;
      }
      if (!f || !value.is_number() || !std::isfinite(value.get<double>()) ||
          value.get<double>() < 0 || value.get<double>() > 1000) {
        error = "autopilot path " + label + ": " + at + "/" + key +
                (f ? ": expected a number from 0 to 1000" : ": not a pilot setting");
        return false;
      }
      k.*(f->member) = value.get<double>();
    }
    return true;
  };
  const Json& o = doc["pilot"];
  if (!apply(o, "/pilot")) return false;
  if (o.contains(k.name) && !apply(o[k.name], "/pilot/" + k.name)) return false;
  // Ten looks a second at most, whatever a path asks.
  k.decisionSeconds = std::max(k.decisionSeconds, 0.1);
  return true;
}

void NewRun(State& st, int chosen, const BikeControl* bike) {
  State fresh;
  fresh.paths = std::move(st.paths);
  fresh.skills = std::move(st.skills);
  fresh.skill = fresh.skills[size_t(chosen)];
  fresh.seed = st.seed;
  fresh.on = true;
  fresh.active = chosen;
  fresh.bike = bike;
  // Each path of a ride through several levels gets its own draw from the one seed.
  fresh.noise = Noise(st.seed * 0x100000001B3ull + uint64_t(chosen));
  Noise& n = fresh.noise;
  Misjudgement& m = fresh.mis;
  const PilotSkill& k = fresh.skill;
  m.speedShare = n.Uniform(k.speedShareLow, k.speedShareHigh);
  m.gateShift = n.Uniform(-k.gateErrorSeconds, k.gateErrorSeconds);
  m.lineBias = n.Uniform(-0.3, 0.3) * k.lineWanderMetres;
  m.wave1 = n.Uniform(80, 130);
  m.wave2 = n.Uniform(28, 45);
  m.phase1 = n.Uniform(0, 2 * M_PI);
  m.phase2 = n.Uniform(0, 2 * M_PI);
  m.speedWave = n.Uniform(120, 200);
  m.speedPhase = n.Uniform(0, 2 * M_PI);
  m.tapGain = 1 + n.Uniform(-k.tapGainError, k.tapGainError);
  st = std::move(fresh);
}

// Metres right of the path's line that this run rides at distance s.
double LineDrift(const State& st, double s) {
  const Misjudgement& m = st.mis;
  const double wave = 0.7 * std::sin(2 * M_PI * s / m.wave1 + m.phase1) +
                      0.3 * std::sin(2 * M_PI * s / m.wave2 + m.phase2);
  return m.lineBias + st.skill.lineWanderMetres * 0.7 * wave;
}

double SpeedShare(const State& st, double s) {
  const Misjudgement& m = st.mis;
  return std::min(1.0, m.speedShare + 0.02 * std::sin(2 * M_PI * s / m.speedWave + m.speedPhase));
}

// The level piece (a direct child of the level) that `o` belongs to.
const GameObject& PieceOf(const GameObject& o) {
  const Transform* t = &o.transform();
  while (t->parent() && t->parent()->parent()) t = t->parent();
  return t->gameObject();
}

// What lost the run, once, when it is first seen lost.
void NoteLoss(State& st, const BikeControl& bike) {
  if (!st.lost.is_null()) return;
  const Vector3 pos = bike.transform().position();
  Json lost = {{"distance", st.lossSeen >= 0 ? st.lossDistance : st.distance}, {"hazard", nullptr}};
  if (Constants::gameOverReason == 0) {
    lost["cause"] = "time";
  } else if (pos.y < kUnderWaterMetres) {
    lost["cause"] = "water";
  } else {
    double best = kHazardNearMetres;
    const GameObject* near = nullptr;
    for (GameObject* h : GameObject::FindGameObjectsWithTag("Hurdle")) {
      const Vector3 to = h->transform().position() - pos;
      const double d = std::sqrt(double(to.x * to.x + to.y * to.y + to.z * to.z));
      if (d < best) {
        best = d;
        near = h;
      }
    }
    lost["cause"] = near ? "hurdle" : "crash";
    if (near) lost["hazard"] = PieceOf(*near).name();
  }
  st.lost = std::move(lost);
}

// One look at the road and the decision it leads to, carried out a reaction time later.
void Look(State& st, const BikeControl& bike, double now) {
  const Path& p = st.paths[size_t(st.active)];
  const PilotSkill& k = st.skill;
  const Vector3 pos = bike.transform().position();
  // A person sees the turn going on well enough; what it misjudges is where it points.
  const double yaw = math::ToEuler(bike.transform().rotation()).y;
  const double misread = st.noise.Uniform(-k.headingNoiseDegrees, k.headingNoiseDegrees);
  // The HUD's number: whole units.
  const double speed = std::floor(std::fabs(double(bike.speed)));
  if (st.lastLook >= 0 && now > st.lastLook) {
    const double dt = now - st.lastLook;
    const double rate = Wrap(yaw - st.lastYaw) / dt;
    const double before = st.yawRate;
    st.yawRate += (rate - st.yawRate) * 0.6;
    st.yawAccel += ((st.yawRate - before) / dt - st.yawAccel) * 0.5;
  }
  st.lastLook = now;
  st.lastYaw = yaw;
  if (st.firstLook < 0) st.firstLook = now;
  ++st.decisions;

  // Where on the course: near where it was, or anywhere after losing track (a revive).
  st.hint = Locate(p, pos.x, pos.z, st.hint, /*anywhere=*/!st.located);
  st.located = true;
  {
    const Sample& at = p.dense[st.hint];
    if (std::hypot(at.x - pos.x, at.z - pos.z) > kLostTrackMetres) {
      st.hint = Locate(p, pos.x, pos.z, st.hint, /*anywhere=*/true);
    }
  }
  const double s = p.dense[st.hint].s;
  st.distance = s;
  double lx, lz;
  PointAt(p, s, Interp(p.sides, s), lx, lz);
  st.maxOff = std::max(st.maxOff, std::hypot(lx - pos.x, lz - pos.z));

  // Where the bike will be when the finger moves: its present travel and turn carried on.
  const double v = speed / kHudPerMetrePerSecond;  // m/s
  const double lead = k.reactionSeconds;
  const double midYaw = (yaw + st.yawRate * lead * 0.5) * M_PI / 180.0;
  const double px = pos.x + std::sin(midYaw) * v * lead;
  const double pz = pos.z + std::cos(midYaw) * v * lead;
  const double sAhead = s + v * lead;
  const double yawThen = yaw + st.yawRate * lead;

  // Steering in taps, as a thumb steers: a tap turns the bike by a step that grows with its
  // length (measured on the police bike: about 4 degrees for 0.15 s at speed 100, 13 for 0.3 s,
  // a little more when slower), after which the bike holds its new heading. So it sizes a tap to
  // the heading change it wants at the aim point, and looks again once the step has settled.
  Wants w;
  const double look = std::max(k.minLookMetres, LookAhead(p, v) * k.lookScale);
  const double want = AimHeading(p, sAhead, look, LineDrift(st, sAhead), px, pz);
  // In a bend the line keeps turning while a tap is under way and settles: ask for that too.
  const double cycle = k.decisionSeconds + lead + kTypicalTapSeconds + kTapSettleSeconds;
  const double bend = Wrap(HeadingAt(p, sAhead + v * cycle) - HeadingAt(p, sAhead));
  const double err =
      Wrap(want - (yawThen + st.yawRate * k.leadSeconds)) + bend * k.bendShare + misread;
  const double step = std::max(1.0, kTapDegreesStill - kTapDegreesPerHud * speed);  // 0.15 s
  // The taps decided and not yet settled will still turn the bike: as much as it expects of
  // them, less what it has seen of each (spread evenly over the tap and its settling).
  double coming = 0, lastEnd = -1;
  bool queued = false;
  for (const Planned& t : st.planned) {
    const double progress =
        std::clamp((now - t.start) / (t.end + kTapSettleSeconds - t.start), 0.0, 1.0);
    coming += t.degrees * (1 - progress);
    lastEnd = std::max(lastEnd, t.end);
    queued = queued || t.start > now;
  }
  const double ahead = Wrap(err + st.yawRate * lead - coming);  // still to turn, degrees
  const bool coast = sAhead >= p.end;                           // hands off from here
  if (!queued && !coast && speed >= k.minSteerSpeedHud &&
      std::fabs(ahead) > std::max(k.steerOnDegrees, kSmallestStepShare * step)) {
    // The tap that turns by what is still to turn, as this run judges a tap's effect.
    const double seconds =
        kShortestTapSeconds * std::pow(std::fabs(ahead) / (step * st.mis.tapGain), 1.0 / kTapPower);
    const double tap = std::clamp(seconds, k.minHoldSeconds, k.maxTapSeconds);
    const double start =
        std::max({now + lead, lastEnd + k.minGapSeconds, st.lastTapStart + k.tapEverySeconds});
    st.lastTapStart = start;
    const double expected = step * std::pow(tap / kShortestTapSeconds, kTapPower);
    st.taps.push_back({start, ahead > 0 ? kRight : kLeft, tap});
    st.planned.push_back({start, start + tap, ahead > 0 ? expected : -expected});
  }
  st.planned.erase(
      std::remove_if(st.planned.begin(), st.planned.end(),
                     [&](const Planned& t) { return t.end + kTapSettleSeconds < now; }),
      st.planned.end());

  const double target =
      std::min(TargetSpeed(p, sAhead, now + lead, SpeedShare(st, sAhead), st.mis.gateShift),
               k.comfortSpeedHud);
  const double band = k.speedBandHud * 0.5;
  const bool throttle = st.decided.down[kThrottle] ? speed < target + band : speed < target - band;
  const bool brake = Within(p.brakes, sAhead);
  w.down[kThrottle] = throttle && !brake && !coast;
  w.down[kBrake] = brake && !coast;
  w.down[kBoost] = w.down[kThrottle] && Within(p.nos, sAhead);
  st.decided = w;
  st.pending.push_back({now + lead, w});

  if (p.traceSeconds > 0 && now >= st.nextTrace) {
    st.nextTrace = now + p.traceSeconds;
    char line[200];
    std::snprintf(line, sizeof line,
                  "pilot t %.2f s %.1f at (%.1f, %.2f, %.1f) yaw %.1f speed %.0f/%.0f off %.2f "
                  "err %.1f turn %.1f look %.0f %s%s%s",
                  now, s, pos.x, pos.y, pos.z, yaw, speed, std::min(target, 999.0),
                  std::hypot(lx - pos.x, lz - pos.z), err, st.yawRate, look,
                  w.down[kLeft] ? "L" : "", w.down[kRight] ? "R" : "",
                  w.down[kThrottle] ? "T" : "");
    Log::Info(line);
  }
}

void Press(State& st, int b, bool down, int64_t ms) {
  std::string error;
  if (!RidePlayer::Append(double(ms) / 1000.0, down ? "press" : "release", kButtonNames[b],
                          error)) {
    Log::Error("pilot: " + error);
    return;
  }
  st.held[b] = down;
  (down ? st.pressedMs : st.releasedMs)[b] = ms;
}

// The finger: the decisions whose time has come, within what a finger can do (a press held its
// least time, a pause before the same button again, never both steering buttons at once).
void Act(State& st, double now) {
  while (!st.pending.empty() && st.pending.front().at <= now) {
    st.acting = st.pending.front().wants;
    st.pending.pop_front();
  }
  while (!st.taps.empty() && st.taps.front().at <= now) {
    st.tapSide = st.taps.front().side;
    st.tapUntil = now + st.taps.front().seconds;
    st.taps.pop_front();
  }
  Wants now_ = st.acting;
  if (now < st.tapUntil) now_.down[st.tapSide] = true;
  // Whole milliseconds, rounded down: the saved time still falls in this frame on replay.
  const int64_t ms = int64_t(std::floor(double(Time::unscaledTime()) * 1000.0));
  const int64_t holdMs = int64_t(std::lround(st.skill.minHoldSeconds * 1000.0));
  const int64_t gapMs = int64_t(std::lround(st.skill.minGapSeconds * 1000.0));
  for (int b = 0; b < kButtonCount; ++b) {
    if (st.held[b] && !now_.down[b] && ms - st.pressedMs[b] >= holdMs) Press(st, b, false, ms);
  }
  for (int b = 0; b < kButtonCount; ++b) {
    if (st.held[b] || !now_.down[b] || ms - st.releasedMs[b] < gapMs) continue;
    if ((b == kLeft && st.held[kRight]) || (b == kRight && st.held[kLeft])) continue;
    Press(st, b, true, ms);
  }
}

void Frame() {
  State& st = S();
  BikeControl* bike = RunBike();
  // The buttons are away while a menu is open: nothing to press.
  if (!bike || !GameObject::Find("BikeAccelForward")) return;
  const int chosen = ChoosePath(st.paths);
  if (chosen < 0) return;
  if (chosen != st.active) NewRun(st, chosen, bike);
  if (bike != st.bike) {
    st.bike = bike;
    st.located = false;
  }
  if (Constants::isParkingComplete) return;
  // Game time since the level began: the same in a run started into the level as in one
  // that got there through the menus.
  const double now = Time::timeSinceLevelLoad();
  if (Constants::isGameOver) {
    if (st.lossSeen < 0) {
      st.lossSeen = now;
      st.lossDistance = st.distance;
    }
    if (now - st.lossSeen >= kLossLookSeconds) NoteLoss(st, *bike);
    return;
  }
  const Path& p = st.paths[size_t(st.active)];
  if (now < p.start) return;
  if (now >= st.nextLook) {
    Look(st, *bike, now);
    st.nextLook = now + st.skill.decisionSeconds;
  }
  Act(st, now);
}

class PilotSystem final : public EngineSystem {
 public:
  void PollInput() override {
    if (S().on) Frame();
  }
};

PilotSystem& System() {
  static PilotSystem s;
  return s;
}

void FillOutcome(Json& out) {
  State& st = S();
  // A run stopped in the frame it was lost has not been looked at since.
  if (Constants::isGameOver && st.active >= 0) {
    if (BikeControl* bike = RunBike()) NoteLoss(st, *bike);
  }
  out["pilot"] = {{"skill", st.skill.name},
                  {"seed", st.seed},
                  {"decisions", st.decisions},
                  {"ridingSeconds", st.firstLook < 0 ? 0.0 : st.lastLook - st.firstLook},
                  {"distance", st.distance},
                  {"maxOffLine", st.maxOff},
                  {"lost", st.lost}};
}

}  // namespace

bool PilotSkillByName(const std::string& name, PilotSkill& out) {
  for (const char* n : kSkillNames) {
    if (name == n) {
      out = Preset(n);
      return true;
    }
  }
  return false;
}

std::vector<std::string> PilotSkillNames() {
  return std::vector<std::string>(std::begin(kSkillNames), std::end(kSkillNames));
}

bool Pilot::Start(const std::string& pathFile, const PilotSkill& skill, uint64_t seed,
                  std::string& error) {
  if (!RidePlayer::active()) {
    error = "pilot: no ride is loaded to record its decisions into";
    return false;
  }
  std::string why;
  auto text = Paths::ReadText(pathFile, &why);
  if (!text) {
    error = "autopilot path " + pathFile + ": cannot be read (" + why + ")";
    return false;
  }
  Path path;
  if (!ParsePath(*text, pathFile, path, error)) return false;
  PilotSkill mine = skill;
  if (!OverSkill(Json::parse(*text, nullptr, false), pathFile, mine, error)) return false;
  State& st = S();
  if (!st.on) Outcome::AddProvider("pilot", FillOutcome);
  st.paths.push_back(std::move(path));
  st.skills.push_back(mine);
  st.skill = skill;
  st.seed = seed;
  st.on = true;
  return true;
}

void Pilot::Init() { Engine::Get().Install(SystemId::Pilot, &System()); }

void Pilot::Stop() {
  State& st = S();
  if (st.on) Outcome::RemoveProvider("pilot");
  st = State();
}

}  // namespace mb

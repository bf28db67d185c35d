#include "app/pilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>

#include "app/rhythm.h"
#include "app/ride_path.h"
#include "bike/bike_control.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/loop/engine.h"
#include "platform/loop/outcome.h"
#include "platform/loop/systems.h"
#include "platform/loop/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/sphere_collider.h"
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

// Moving obstacles, watched as a player watches them on screen: from kWatchMetres ahead it
// looks whether any part of one is in the room the bike needs where its line meets it (a box
// kRoomAlongMetres either side along the road, kRoomHalfWidthMetres either side of the line,
// kRoomHeightMetres high), reads the rhythm of that (app/rhythm.h) and times its arrival to
// pass while the way is open. Obstacles further apart than kChainMetres are timed one by one.
constexpr double kWatchMetres = 200;
constexpr double kRoomAlongMetres = 0.5;
constexpr double kRoomHalfWidthMetres = 0.9;
constexpr double kRoomHeightMetres = 2.3;
constexpr double kChainMetres = 80;
constexpr double kBikeHalfMetres = 1.1;     // the bike's half length: how long it is in the gap
constexpr double kAccelerationGuess = 5.0;  // m/s per second: how fast it expects to speed up
// One that has come into its way and whose rhythm it has not read yet: wait near it, this slow.
constexpr double kWaitingSpeedHud = 22;
constexpr double kWaitingSeconds = 2.5;     // of travel before it, at the present speed
constexpr double kBrakeAboveHud = 14;       // brakes when this much faster than the gap allows
constexpr double kPassMetresPerSecond = 8;  // it passes no slower than this (for the time in it)
constexpr double kCommitMetres = 15;        // this near, it rides for the gap it chose
constexpr double kHoldMetres = 8;           // where it waits for a gap that is far off
constexpr double kStopDeceleration = 3.5;   // m/s per second it counts on to stop there
constexpr double kRunOnSeconds = 0.4;       // the bike keeps its speed this long after letting go
constexpr double kSlackSeconds = 0.4;       // rides on unchecked if the gap is open this long after
constexpr double kIntoGapSeconds = 0.5;     // else it aims this far into the next gap at most
constexpr double kTopSpeedHud = 120;        // about the fastest the bike goes on the flat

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

// A moving obstacle as the pilot follows it.
struct Watched {
  std::vector<const GameObject*> parts;  // its pieces that end a run (tagged "Hurdle")
  double s = 0;                          // metres along the path where it stands
  double groundY = 0;                    // world height of its foot
  Rhythm rhythm;
  std::vector<double> lastShape;  // its parts' extents at the last look: has it moved?
  bool moving = false;
  int closings = 0;  // times it was seen coming into the way
  bool lastBlocked = false;
  double aim = -1;    // game seconds: when it means to pass (-1: not chosen)
  double jitter = 0;  // seconds: this run's misreading of its beat, on top of the run's own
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
  bool watching = false;  // the obstacles of the course have been found
  std::vector<Watched> watched;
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
    k.gateMarginSeconds = 0.3;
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
    k.gateMarginSeconds = 0.15;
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
      {"gateMarginSeconds", &PilotSkill::gateMarginSeconds},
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

// The obstacles of the course a rider could time: every piece with parts tagged "Hurdle" that
// stands on the path. Which of them move shows at the looks.
void FindObstacles(State& st) {
  st.watching = true;
  const Path& p = st.paths[size_t(st.active)];
  std::vector<const GameObject*> pieces;
  for (GameObject* h : GameObject::FindGameObjectsWithTag("Hurdle")) {
    const GameObject* piece = &PieceOf(*h);
    size_t i = 0;
    while (i < pieces.size() && pieces[i] != piece) ++i;
    if (i == pieces.size()) {
      pieces.push_back(piece);
      const Vector3 at = piece->transform().position();
      const size_t near = Locate(p, at.x, at.z, 0, /*anywhere=*/true);
      Watched w;
      w.s = p.dense[near].s;
      w.groundY = at.y;
      w.jitter = st.noise.Uniform(-0.5, 0.5) * st.skill.gateErrorSeconds;
      // Off the road (scenery, a hazard beside the way): nothing to time.
      if (std::hypot(p.dense[near].x - at.x, p.dense[near].z - at.z) > 12) w.s = -1;
      st.watched.push_back(std::move(w));
    }
    if (st.watched[i].s >= 0) st.watched[i].parts.push_back(h);
  }
  st.watched.erase(std::remove_if(st.watched.begin(), st.watched.end(),
                                  [](const Watched& w) { return w.parts.empty(); }),
                   st.watched.end());
  std::sort(st.watched.begin(), st.watched.end(),
            [](const Watched& a, const Watched& b) { return a.s < b.s; });
}

// Where a world point lies seen from where the line meets an obstacle: metres along the road,
// right of the line, above the obstacle's foot.
struct Frame {
  double cx, cz, sinH, cosH, foot;
  void Of(const Vector3& v, double& along, double& right, double& up) const {
    along = (v.x - cx) * sinH + (v.z - cz) * cosH;
    right = (v.x - cx) * cosH - (v.z - cz) * sinH;
    up = v.y - foot;
  }
};

// The obstacle's parts as boxes in that frame (a long thin part, a pendulum's arm, in slices so
// that a slanted one does not fill the whole box around it): min and max along, right, up.
void Shape(const Watched& w, const Frame& f, std::vector<double>& out) {
  out.clear();
  const auto add = [&](const std::vector<Vector3>& pts) {
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (const Vector3& v : pts) {
      double c[3];
      f.Of(v, c[0], c[1], c[2]);
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], c[k]);
        hi[k] = std::max(hi[k], c[k]);
      }
    }
    for (int k = 0; k < 3; ++k) {
      out.push_back(lo[k]);
      out.push_back(hi[k]);
    }
  };
  for (const GameObject* part : w.parts) {
    if (!part->activeInHierarchy()) continue;
    const Transform& t = part->transform();
    if (const auto* box = part->GetComponent<BoxCollider>()) {
      const Vector3 size = box->size;
      int axis = 0;
      for (int k = 1; k < 3; ++k) axis = size[k] > size[axis] ? k : axis;
      const int slices = std::clamp(int(size[axis] / 1.0), 1, 8);
      for (int sl = 0; sl < slices; ++sl) {
        std::vector<Vector3> pts;
        for (int c = 0; c < 8; ++c) {
          Vector3 local;
          for (int k = 0; k < 3; ++k) {
            const double sign = (c >> k) & 1 ? 0.5 : -0.5;
            local[k] = float(box->center[k] + sign * size[k]);
          }
          const double a = -0.5 + double(sl + ((c >> axis) & 1)) / slices;
          local[axis] = float(box->center[axis] + a * size[axis]);
          pts.push_back(t.TransformPoint(local));
        }
        add(pts);
      }
    } else if (const auto* ball = part->GetComponent<SphereCollider>()) {
      const Vector3 scale = t.lossyScale();
      const float r =
          ball->radius * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
      const Vector3 c = t.TransformPoint(ball->center);
      add({c - Vector3(r, r, r), c + Vector3(r, r, r)});
    } else {
      add({t.position()});
    }
  }
}

// Is any part in the room the bike needs, `right` metres right of the centre line?
bool InTheWay(const std::vector<double>& shape, double right) {
  for (size_t i = 0; i + 6 <= shape.size(); i += 6) {
    if (shape[i] < kRoomAlongMetres && shape[i + 1] > -kRoomAlongMetres &&
        shape[i + 2] < right + kRoomHalfWidthMetres &&
        shape[i + 3] > right - kRoomHalfWidthMetres && shape[i + 4] < kRoomHeightMetres &&
        shape[i + 5] > 0) {
      return true;
    }
  }
  return false;
}

// Watches every obstacle in sight: has it moved since the last look, is it in the way now.
void WatchObstacles(State& st, const Path& p, double s, double now) {
  std::vector<double> shape;
  for (Watched& w : st.watched) {
    if (w.s < s - 5 || w.s > s + kWatchMetres) continue;
    Frame f;
    PointAt(p, w.s, 0, f.cx, f.cz);
    const double h = HeadingAt(p, w.s) * M_PI / 180.0;
    f.sinH = std::sin(h);
    f.cosH = std::cos(h);
    f.foot = w.groundY;
    Shape(w, f, shape);
    if (!w.lastShape.empty() && w.lastShape.size() == shape.size()) {
      for (size_t i = 0; i < shape.size() && !w.moving; ++i) {
        w.moving = std::fabs(shape[i] - w.lastShape[i]) > 0.02;
      }
    }
    w.lastShape = shape;
    if (!w.moving) continue;
    const bool blocked = InTheWay(shape, Interp(p.sides, w.s) + LineDrift(st, w.s));
    if (blocked && !w.lastBlocked) ++w.closings;
    w.lastBlocked = blocked;
    w.rhythm.Look(now, blocked);
    if (p.traceSeconds > 0) {
      char line[160];
      std::snprintf(line, sizeof line, "watch t %.2f at %.0f %s period %.2f closings %d", now, w.s,
                    blocked ? "shut" : "open", w.rhythm.Period(), w.closings);
      Log::Info(line);
    }
  }
}

// Seconds it expects to need from `from` to `to` metres along the path, starting at `v` m/s:
// speeding up (as it has felt the bike do) or easing off towards the speeds the course ahead
// asks, as fast as it rides here.
double TravelSeconds(const State& st, const Path& p, double from, double to, double v) {
  constexpr double kStepMetres = 2;
  double t = 0;
  v = std::max(v, 0.5);
  for (double x = from; x < to; x += kStepMetres) {
    const double ds = std::min(kStepMetres, to - x);
    const double top = std::min({TargetSpeed(p, x, 0, SpeedShare(st, x)), st.skill.comfortSpeedHud,
                                 kTopSpeedHud}) /
                       kHudPerMetrePerSecond;
    const double next =
        v < top ? std::min(top, std::sqrt(v * v + 2 * kAccelerationGuess * ds))
                : std::max(top, std::sqrt(std::max(0.0, v * v - 2 * kCoastDeceleration * ds)));
    t += ds / std::max((v + next) / 2, 0.5);
    v = next;
  }
  return t;
}

// The fastest it lets itself go (HUD units) so as to meet each moving obstacle ahead in a gap,
// as it reads their rhythms; `top` is the path's speed for it, m/s. Brakes when far too fast.
double ObstacleSpeed(State& st, const Path& p, double s, double now, double v, bool& brake) {
  const PilotSkill& k = st.skill;
  brake = false;
  size_t first = 0;
  while (first < st.watched.size() && (st.watched[first].s < s + 0.5 || !st.watched[first].moving ||
                                       st.watched[first].closings == 0)) {
    ++first;
  }
  if (first == st.watched.size()) return kNoLimit;
  Watched& w = st.watched[first];
  const double d = w.s - s;
  if (d > kWatchMetres) return kNoLimit;
  if (!w.rhythm.Known()) {
    // Not read yet: go slow near it and watch.
    return d < v * kWaitingSeconds + 10 ? kWaitingSpeedHud : kNoLimit;
  }
  // The gap it means to ride through: this one's, and the next ones' close behind it too,
  // riding on from each at the speed it had.
  const double shift = st.mis.gateShift + w.jitter;
  const auto open = [&](const Watched& o, double t, double speed) {
    const double half = kBikeHalfMetres / std::max(speed, kPassMetresPerSecond);
    return o.rhythm.NextOpen(t - shift - half, 2 * half, k.gateMarginSeconds) + shift + half;
  };
  const auto until = [&](const Watched& o, double t, double speed) {
    const double half = kBikeHalfMetres / std::max(speed, kPassMetresPerSecond);
    return o.rhythm.OpenUntil(t - shift - half, 2 * half, k.gateMarginSeconds) + shift + half;
  };
  const double earliest = now + k.reactionSeconds + TravelSeconds(st, p, s, w.s, v);
  // Keeps to the gap it chose while it still expects it open and can still make it, and
  // whatever comes once it is close.
  const bool keep =
      w.aim > 0 && (d < kCommitMetres ||
                    (w.aim >= earliest - 0.05 && std::fabs(open(w, w.aim, v) - w.aim) < 0.02));
  double aim = w.aim;
  if (!keep) {
    // Rides on if it gets there well inside a gap; else it aims into the next gap, not at
    // its very start, so that a little misjudged is not too early.
    const double from = open(w, earliest, v);
    const double to = until(w, from, v);
    aim = from <= earliest + 0.01 && to - earliest >= kSlackSeconds
              ? earliest
              : from + std::min((to - from) / 2, kIntoGapSeconds);
  }
  for (int round = 0; round < 4 && !keep; ++round) {
    bool moved = false;
    double t = aim, at = w.s;
    double pass = d / std::max(aim - now, 0.1);
    for (size_t j = first + 1; j < st.watched.size(); ++j) {
      const Watched& o = st.watched[j];
      if (o.s - at > kChainMetres) break;
      if (!o.moving || o.closings == 0 || !o.rhythm.Known()) continue;
      const double reach = t + TravelSeconds(st, p, at, o.s, pass);
      const double then = open(o, reach, pass);
      if (then > reach + 0.05) {
        // Later past this one means later at the first: as much later.
        aim = open(w, aim + (then - reach), v);
        moved = true;
        break;
      }
      pass = (o.s - at) / std::max(reach - t, 0.1);
      t = reach;
      at = o.s;
    }
    if (!moved) break;
  }
  w.aim = aim;
  if (st.paths[size_t(st.active)].traceSeconds > 0) {
    char line[160];
    std::snprintf(line, sizeof line, "gap t %.2f obstacle at %.0f earliest %.2f aim %.2f", now, w.s,
                  earliest, aim);
    Log::Info(line);
  }
  // On its way it meets the gap anyway: no need to hold back.
  if (aim <= earliest + 0.1 || aim <= now + 0.05) return kNoLimit;
  if (d <= kHoldMetres + 0.5) {
    // Standing short of it, waiting for the moment to set off.
    brake = v * kHudPerMetrePerSecond > 3;
    return 0;
  }
  double need = d / (aim - now) * kHudPerMetrePerSecond;
  if (need < kWaitingSpeedHud && d > kHoldMetres) {
    // Too long to roll up to it: stop short of it and wait to set off in time.
    // Allowing for its reaction and for the bike running on a moment after letting go.
    const double room = d - kHoldMetres - v * (k.reactionSeconds + kRunOnSeconds);
    need = std::sqrt(2 * kStopDeceleration * std::max(0.0, room)) * kHudPerMetrePerSecond;
  }
  brake = v * kHudPerMetrePerSecond > need + kBrakeAboveHud;
  return need;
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
  if (!st.watching) FindObstacles(st);
  WatchObstacles(st, p, s, now);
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

  const double pathTarget =
      std::min(TargetSpeed(p, sAhead, now + lead, SpeedShare(st, sAhead)), k.comfortSpeedHud);
  bool slowForGap = false;
  const double gapTarget = ObstacleSpeed(st, p, s, now, v, slowForGap);
  const double target = std::min(pathTarget, gapTarget);
  const double band = k.speedBandHud * 0.5;
  const bool throttle = st.decided.down[kThrottle] ? speed < target + band : speed < target - band;
  const bool brake = Within(p.brakes, sAhead) || slowForGap;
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
  // Those times fit the frame-exact autopilot's pace; the pilot reads the rhythms itself.
  path.notBefore.clear();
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

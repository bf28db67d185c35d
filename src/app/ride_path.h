// A course's path, as the riders that press the on-screen buttons read it (the frame-exact
// autopilot and the human-like pilot): the centre line, the target speeds, the line to ride, and
// what a rider works out from them (where on the path a point is, where to aim, how fast to go).
//
// The path file (tools/course/course.py writes it):
//   {"samples": [[s, x, z, heading], ...],  centre line: metres along it, world x and z,
//                                           heading in degrees (0 = +z, 90 = +x)
//    "speeds": [[s, speed], ...],           target speed (HUD units) from distance s on
//    "sides": [[s, metres], ...],           line to ride, metres right of the centre line,
//                                           interpolated between entries
//    "nos": [[s0, s1], ...],                optional: hold the boost between these distances
//    "brakes": [[s0, s1], ...],             optional: hold the foot brake between these
//    "notBefore": [[s, seconds], ...],      optional: reach distance s no earlier (a gap in a
//                                           moving obstacle, at the autopilot's pace; the
//                                           pilot times the obstacles by eye instead)
//    "level": number,                       optional: the 1-based level it is for (several
//                                           paths ride a run through the menus)
//    "end": s,                              optional: let go of everything from here (coast)
//    "start": seconds,                      optional: when to start riding (default 0.3)
//    "lookSeconds", "leadSeconds": seconds  optional: aim ahead, allow for the turn going on
//    "steerOnDegrees", "steerOffDegrees"    optional: heading error to press / let go at
//    "traceSeconds": seconds}               optional: log where it is this often (tuning)
// Only "samples" is required. Times ("start", "notBefore") are game seconds since the level
// began.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class BikeControl;

namespace mb::ride {

// The bike of the run being ridden: the active one tagged "Player", or null.
BikeControl* RunBike();

constexpr float kHudPerMetrePerSecond = 2.7f;  // HUD speed units per m/s
// Slowing by letting go of the throttle, m/s per second (100 -> 0 in about 64 m, rounded
// down so that a rider lets go early rather than late).
constexpr double kCoastDeceleration = 5.0;
constexpr double kNoLimit = 900;  // HUD units: a target speed at or above it means "flat out"

struct Sample {
  double s, x, z, heading;  // metres along the path, world metres, degrees
};

using Table = std::vector<std::pair<double, double>>;

struct Path {
  std::vector<Sample> dense;  // about a metre apart
  Table speeds;               // from s on, HUD units
  Table sides;                // metres right, interpolated
  Table nos, brakes;          // ranges of s
  Table notBefore;            // distance, seconds: pass it no earlier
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

// Reads a path; false with a one-line `error` naming `label` and the field.
[[nodiscard]] bool ParsePath(const std::string& text, const std::string& label, Path& path,
                             std::string& error);
[[nodiscard]] bool ReadPathFile(const std::string& file, Path& path, std::string& error);

// The first of `paths` for the level being played (its "level", or none given); -1 if none.
int ChoosePath(const std::vector<Path>& paths);

double Wrap(double degrees);  // into -180 ... 180
double StepValue(const Table& table, double s, double fallback);
double Interp(const Table& table, double s);
bool Within(const Table& ranges, double s);

// World x, z of the point `side` metres right of the centre line at distance s (past either
// end, straight on).
void PointAt(const Path& p, double s, double side, double& x, double& z);

// The centre line's heading at distance s (degrees; past either end, that end's).
double HeadingAt(const Path& p, double s);

// The index of the dense sample nearest to (x, z), searched from 40 back to 200 ahead of `hint`
// (a course may cross itself), or along the whole path when `anywhere`.
size_t Locate(const Path& p, double x, double z, size_t hint, bool anywhere);

// Heading (degrees) from (x, z) to the line `look` metres ahead of distance s, the line moved
// `extraSide` metres to the right of the path's own.
double AimHeading(const Path& p, double s, double look, double extraSide, double x, double z);
// Metres ahead to aim at, at a speed of `metresPerSecond`.
double LookAhead(const Path& p, double metresPerSecond);

// The speed to hold at s (HUD units): the target here, lowered wherever a slower stretch ahead
// is near enough that coasting from now on would only just make it, and no faster than
// reaching a timed gate on time. Finite targets are scaled by `speedScale`; the gates are
// moved by `gateShiftSeconds` (a rider misjudging them); `now` is game seconds since the level
// began.
double TargetSpeed(const Path& p, double s, double now, double speedScale = 1.0,
                   double gateShiftSeconds = 0.0);

}  // namespace mb::ride

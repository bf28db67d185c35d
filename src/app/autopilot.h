// A closed-loop rider for recording proof rides: every frame it reads the run bike's pose and
// speed, and holds or lets go of the level's on-screen buttons to follow a path at the path's
// target speeds. Its presses and releases are appended to the ride being played (RidePlayer), so
// the ride that is saved afterwards is exactly the input this run had, and replaying it with
// --ride gives the same run frame for frame. It only presses buttons: the game's rules never
// see it.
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
//                                           moving obstacle)
//    "level": number,                       optional: the 1-based level it is for (several
//                                           paths ride a run through the menus)
//    "end": s,                              optional: let go of everything from here (coast)
//    "start": seconds,                      optional: when to start riding (default 0.3)
//    "lookSeconds", "leadSeconds": seconds  optional: aim ahead, allow for the turn going on
//    "steerOnDegrees", "steerOffDegrees"    optional: heading error to press / let go at
//    "traceSeconds": seconds}               optional: log where it is this often (tuning)
// Only "samples" is required. Times ("start", "notBefore") are game seconds since the level
// began. A new run (the next level, a restart) is ridden afresh.
#pragma once

#include <string>

namespace mb {

class Autopilot {
 public:
  // Reads the path and rides by it from the next frame (each call adds one; the first whose
  // level is played is ridden). A ride must already be loaded (the one the decisions go into).
  // False, with a one-line `error` naming the file and field, for a path that cannot be used.
  [[nodiscard]] static bool Start(const std::string& pathFile, std::string& error);
  [[nodiscard]] static bool StartFromText(const std::string& text, const std::string& label,
                                          std::string& error);
  // Forgets every path.
  static void Stop();
  // Installs the autopilot in its row of the engine's system table (idempotent); it does
  // nothing until a path is started.
  static void Init();
};

}  // namespace mb

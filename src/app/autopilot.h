// A closed-loop rider for recording proof rides: every frame it reads the run bike's pose and
// speed, and holds or lets go of the level's on-screen buttons to follow a path at the path's
// target speeds. Its presses and releases are appended to the ride being played (RidePlayer), so
// the ride that is saved afterwards is exactly the input this run had, and replaying it with
// --ride gives the same run frame for frame. It only presses buttons: the game's rules never
// see it.
//
// The path file and what it may hold: app/ride_path.h.
// A new run (the next level, a restart) is ridden afresh.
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

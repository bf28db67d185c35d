// Scripted rides: timed input for headless and offscreen runs (--ride FILE), played through the
// same paths a player's fingers and keys take.
//
//   {"events": [{"t": 0.5, "press": "Accelerate"}, {"t": 2, "release": "Accelerate"},
//               {"t": 3, "click": "PlayButton"}, {"t": 4, "key": "Escape"},
//               {"t": 5, "tap": [540, 960]}, {"t": 6, "keydown": "W"}, {"t": 9, "keyup": "W"}],
//    "description": "optional text"}
//
// t is unscaled seconds since start; events play in time order (file order for equal times) in
// the first frame whose input phase is at or past their time.
//   press / release NAME  a finger goes down on / comes up from the centre of the active UI
//                         object NAME (a name or a path, as GameObject::Find takes it), or of
//                         the active 3D object NAME as the main camera shows it (the centre of
//                         the box round its meshes: a level on the 3D level picker);
//   click NAME            a finger taps it (down in one frame, up in the next);
//   tap [x, y]            a finger taps that screen pixel (origin bottom-left, y up);
//   key NAME              the key goes down and up (GetKeyDown sees it for one frame);
//   keydown / keyup NAME  the key is held from one event to the other (the named axes follow it
//                         as they follow a keyboard). Keys are named as SDL names them.
// The touches land on whatever is on top at that point, exactly as a finger's would. NAME may
// also be the label of a GUI button drawn in the last GUI pass.
//
// A file that does not parse or has a malformed event is rejected by Load with one line naming
// the file, the event's JSON pointer and what was expected (the program exits with status 2). A
// NAME that names no active UI object when its time comes is logged as an error naming the
// event, and listed in the run's outcome line under "ride_errors" (the first 100; any more are
// only counted, under "ride_errors_not_listed").
#pragma once

#include <string>
#include <vector>

namespace mb {

class RidePlayer {
 public:
  // Reads and checks a ride file and starts playing it (replacing any ride before).
  [[nodiscard]] static bool Load(const std::string& path, std::string& error);
  [[nodiscard]] static bool LoadFromText(const std::string& text, const std::string& label,
                                         std::string& error);
  // Plays the events due at `unscaledSeconds` since start. The player calls it itself at the
  // start of every tick (before input is polled); calling it again in the same frame does
  // nothing more.
  static void Update(double unscaledSeconds);
  // Plays the loaded ride's times from `unscaledSeconds` on instead of from the start (a ride
  // recorded on a level's clock, played from that level's first frame).
  static void SetStart(double unscaledSeconds);
  // Stops and forgets the ride.
  static void Stop();
  // Installs the ride player in its row of the engine's system table (idempotent); it does
  // nothing while no ride is loaded.
  static void Init();

  // Adds a press or release of the UI object `name` at `seconds` to the ride being played, after
  // every event due by then (a closed-loop driver decides its input as the run goes, and the
  // ride keeps exactly what was played). The time may not be earlier than the last event
  // played. False, with a one-line `error`, when no ride is loaded, the action is not "press"
  // or "release", the name is empty or the time is out of order.
  [[nodiscard]] static bool Append(double seconds, const std::string& action,
                                   const std::string& name, std::string& error);
  // The ride as a file Load reads back: every event in play order, and `description`.
  static std::string ToJson(const std::string& description);

  // Whether a touch's finger id is one of a ride's (a player's fingers never are).
  static bool IsRideFinger(int fingerId);

  static bool active();
  static bool finished();
  static int eventsPlayed();
  static const std::vector<std::string>& errors();
};

}  // namespace mb

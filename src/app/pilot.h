// A human-like rider on the autopilot's paths (app/ride_path.h), for measuring how hard a level
// is for a person and for proof rides a person could play: `--autopilot PATH --pilot SKILL`.
//
// Like a person at the on-screen buttons, it
//   - looks at the road at most ten times a second, and sees what a player sees: where the bike
//     is on the course and which way it heads, the course ahead, its own speed; nothing of the
//     physics to come;
//   - acts a reaction time after it looked (allowing for that delay as a person does, by
//     extrapolating the bike's present turn and travel);
//   - holds every press at least 0.15 s and waits a moment before pressing a button again;
//   - watches a moving obstacle ahead as a player does on screen: whether it is in the way
//     where its line meets it, look by look; reads its rhythm from that (app/rhythm.h) and
//     slows, or waits, to arrive while the way is open (never from the obstacle's own clock);
//   - misjudges its line (a drift about the path's line, metres) and its speed (a share of the
//     path's target speeds), and the timing of a moving obstacle's gap, by amounts drawn from
//     `--seed` that grow as the skill falls.
// Its presses go through the ride player as the autopilot's do, so `--record-ride OUT` saves
// exactly the input of the run and `--ride OUT` replays it frame for frame. Its own random
// numbers come from the seed alone, never from the game's generator.
//
// A path may carry a "pilot" object whose fields (the names of PilotSkill below) replace the
// skill's for that course, and whose "novice", "casual" or "expert" objects replace them for one
// skill.
//
// The outcome line gets "pilot": {"skill", "seed", "decisions", "ridingSeconds", "distance"
// (metres along the path), "maxOffLine" (metres), "lost": null or {"cause": "water", "hurdle",
// "time" or "crash", "hazard": the level piece hit (a hurdle), "distance"}}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mb {

struct PilotSkill {
  std::string name;
  double reactionSeconds = 0.25;  // from looking to the finger moving
  double decisionSeconds = 0.1;   // between looks at the road: at least 0.1 (ten a second)
  double minHoldSeconds = 0.15;   // every press lasts at least this long
  double minGapSeconds = 0.1;     // from a release to the next press of the same button
  double lineWanderMetres = 1.0;  // the line it rides drifts this far either side of the path's
  double speedShareLow = 0.9, speedShareHigh = 0.97;  // of the path's target speeds (per run)
  double comfortSpeedHud = 999;                       // never faster than this, HUD units
  double gateErrorSeconds = 0.25;    // misjudges a moving obstacle's gap by up to this, either way
  double gateMarginSeconds = 0.22;   // wants this much time to spare either side of a gap
  double headingNoiseDegrees = 1.5;  // misreads where the bike points by up to this at each look
  double speedBandHud = 5.0;         // lets its speed wander this much about the target
  // Steering: it aims at the line ahead (the path's look-ahead times `lookScale`, at least
  // `minLookMetres`), allowing for the turn going on over `leadSeconds` past its reaction, and
  // steers in taps sized to the heading change it wants there, from `steerOnDegrees` of error,
  // each at most `maxTapSeconds`; it misjudges how far a tap turns the bike by up to
  // `tapGainError` (a share). In a bend it asks `bendShare` of the turn the line makes while a
  // tap is under way on top. Below `minSteerSpeedHud` it lets the bike roll straight.
  double lookScale = 1.0, minLookMetres = 8.0, leadSeconds = 0.0;
  double steerOnDegrees = 1.5, maxTapSeconds = 0.5, tapGainError = 0.1, bendShare = 1.0;
  double tapEverySeconds = 0.0;  // a thumb's rhythm: from one tap's start to the next's
  double minSteerSpeedHud = 20;
};

// The presets "novice", "casual" and "expert"; false for any other name.
[[nodiscard]] bool PilotSkillByName(const std::string& name, PilotSkill& out);
// The preset names, for messages.
std::vector<std::string> PilotSkillNames();

class Pilot {
 public:
  // Reads the path and rides by it from the next frame with `skill`, its misjudgements drawn
  // from `seed` (each call adds a path; the first whose level is played is ridden). A ride must
  // already be loaded (the one the decisions go into). False, with a one-line `error` naming
  // the file and field, for a path that cannot be used.
  // Installs the pilot's system in its row of the frame's table (the program does at start-up).
  static void Init();
  [[nodiscard]] static bool Start(const std::string& pathFile, const PilotSkill& skill,
                                  uint64_t seed, std::string& error);
  // Forgets every path.
  static void Stop();
};

}  // namespace mb

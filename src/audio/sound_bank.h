// The game's sound set, synthesized with the platform's building blocks (platform/audio/synth.h;
// the game ships no sound files). RegisterClips() makes every name findable: each clip is made
// on its first request (AudioClip::Find) and kept; all of them take a fraction of a second. The
// same name always gives the same samples. A new sound is a function and a line in the table of
// sound_bank.cpp.
//
//   vehicle loops   EngineIdle, EngineLow, EngineHigh (pitched 1 ... 3 by the bike), Boost,
//                   Skid, RollStreet, RollDirt, RollGrass, RollSand, Siren1, Siren2, Siren3
//   vehicle hits    GearShift, Crash
//   interface       ButtonClick, PlayButton, Coin, Coin2, HealthDown, Hurt
//   stingers        LevelClear, Sparkle, LevelFail, FailDrop (each under two seconds)
//   music           Music (64 s stereo loop)
//
// Loops are built around a circular buffer (tails wrap to the start, filters run a lap ahead)
// and hold whole periods of their tones, so they repeat without a seam at any pitch.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace mb {

class SoundBank {
 public:
  static const std::vector<std::string>& Names();
  // A new clip for a built-in name, or null for any other name. Use AudioClip::Find, which
  // caches; this makes the samples every time.
  static AudioClipPtr Make(const std::string& name);
  // Makes every name findable through AudioClip::Find (the program calls it at start-up,
  // before scene files name clips).
  static void RegisterClips();
  // Makes every built-in clip now, so that no frame later pays for it.
  static void LoadAll();
  // Whether the clip is meant to loop.
  static bool IsLoop(const std::string& name);
};

namespace synth {
// The music track (music.cpp).
AudioClipPtr MakeMusic(const std::string& name);
}  // namespace synth

}  // namespace mb

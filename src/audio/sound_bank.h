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

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace mb {

class SoundBank {
 public:
  static const std::vector<std::string>& Names();
  // A new clip for a built-in name with its samples synthesized now, or null for any other
  // name (the report, the export and tests measure these).
  static AudioClipPtr Make(const std::string& name);
  // The clip for a built-in name as the game uses it: its length at once, its samples made
  // when first played on a device or read (the music from the cache when it holds this
  // recipe's), let go once the device holds them.
  static AudioClipPtr MakeOnDemand(const std::string& name);
  // Makes every name findable through AudioClip::Find as MakeOnDemand gives it (the program
  // calls it at start-up, before scene files name clips).
  static void RegisterClips();
  // Starts making the music's samples on a worker thread, for the first play to take them once
  // they are ready (the browser has no worker: there the music is made after the first frame
  // is drawn). Call once, after RegisterClips.
  static void PrefetchMusic();
  // Starts making every other clip's samples on a worker thread, taken by their first plays once
  // ready (before that a first play makes its own): no frame pays for a sound's first play. The
  // browser makes them on first play. Call once, after RegisterClips.
  static void PrefetchEffects();
  // Waits for that worker (tests).
  static void WaitForEffects();
  // Makes the samples of every built-in clip now, so that no frame later pays for them.
  static void LoadAll();
  // Whether the clip is meant to loop.
  static bool IsLoop(const std::string& name);
  // Whether the music ducks while it sounds (the level clear, fail and crash stingers).
  static bool IsStinger(const std::string& name);
  // The clip's length in sample frames, known without making it; 0 for an unknown name.
  static int Frames(const std::string& name);
};

namespace synth {
// The music track (music.cpp): its length in frames, a clip of it synthesized now, and its
// samples from the cache of the recipe (sound_cache.cpp), synthesized and cached on a miss.
extern const int kMusicFrames;
std::vector<int16_t> SynthesizeMusic();
AudioClipPtr MakeMusic(const std::string& name);
std::vector<int16_t> MusicSamples();
}  // namespace synth

}  // namespace mb

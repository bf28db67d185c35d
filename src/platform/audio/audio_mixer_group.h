// Output groups of the mixer: every source plays through one ("Master" when none is named), and
// each group has its own volume. "Master" scales every group.
//
//   Master   everything
//   Music    the music track
//   SFX      effects: interface, pickups, stingers
//   Vehicle  engine, boost, siren, tyres
//
// In files a source names its group: "outputAudioMixerGroup": "SFX"; null or "" is Master.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/reflection.h"

namespace mb {

class AudioMixerGroup {
 public:
  const std::string& name() const { return name_; }
  float volume() const { return volume_; }  // linear, 0 ... 1
  // Takes effect on playing sounds at once.
  void setVolume(float linear);
  // This group's volume times its duck and Master's.
  float effectiveVolume() const;

  // Ducking: while a clip that ducks (AudioClip::ducks) sounds, the group goes down to
  // `duckedVolume` (linear, e.g. 0.5 for -6 dB), eased over `easeSeconds` of real time evenly in
  // decibels, and back up as evenly once none sounds. 1 (the default) never ducks.
  void setDucking(float duckedVolume, float easeSeconds);
  float duck() const { return duck_; }  // the current duck factor, linear
  // Audio system use: eases the duck by `seconds` towards down (`ducking`) or up.
  void StepDuck(bool ducking, float seconds);

  // The group of that name, or null. Groups live for the process.
  static AudioMixerGroup* Find(const std::string& name);
  static AudioMixerGroup& Master();
  static const std::vector<std::string>& Names();

 private:
  explicit AudioMixerGroup(std::string name) : name_(std::move(name)) {}
  friend struct MixerGroupTable;
  std::string name_;
  float volume_ = 1;
  float duckedDb_ = 0;  // decibels at full duck (<= 0)
  float easeSeconds_ = 0.2f;
  float duckDb_ = 0;  // decibels now
  float duck_ = 1;
};

// Null means Master.
template <>
struct FieldCodec<AudioMixerGroup*> {
  static void Read(const Json& j, AudioMixerGroup*& out, ReadContext& ctx);
  static Json Write(AudioMixerGroup* const& group);
};

}  // namespace mb

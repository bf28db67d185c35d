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
  // This group's volume times Master's.
  float effectiveVolume() const;

  // The group of that name, or null. Groups live for the process.
  static AudioMixerGroup* Find(const std::string& name);
  static AudioMixerGroup& Master();
  static const std::vector<std::string>& Names();

 private:
  explicit AudioMixerGroup(std::string name) : name_(std::move(name)) {}
  friend struct MixerGroupTable;
  std::string name_;
  float volume_ = 1;
};

// Null means Master.
template <>
struct FieldCodec<AudioMixerGroup*> {
  static void Read(const Json& j, AudioMixerGroup*& out, ReadContext& ctx);
  static Json Write(AudioMixerGroup* const& group);
};

}  // namespace mb

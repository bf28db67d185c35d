/*
 * Keeps a fixed set of output groups and works out the linear factor each one puts on its sources.
 * Volume and duck are separate factors, and Master's pair multiplies into the other groups.
 * setVolume pushes the result to the sources itself, while StepDuck only updates the factor, so a
 * source sync has to follow it.
 */
#include "platform/audio/audio_mixer_group.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/audio/audio_system.h"

namespace mb {

struct MixerGroupTable {
  std::vector<std::unique_ptr<AudioMixerGroup>> groups;
  // Master() returns the first group, so "Master" must stay first.
  std::vector<std::string> names{"Master", "Music", "SFX", "Vehicle"};
  MixerGroupTable() {
    for (const std::string& n : names) groups.emplace_back(new AudioMixerGroup(n));
  }
  static MixerGroupTable& Get() {
    static MixerGroupTable table;
    return table;
  }
};

void AudioMixerGroup::setVolume(float linear) {
  volume_ = std::clamp(linear, 0.0f, 1.0f);
  AudioSystem::Get().SyncSources();
}

float AudioMixerGroup::effectiveVolume() const {
  const AudioMixerGroup& master = Master();
  return this == &master ? volume_ * duck_ : volume_ * duck_ * master.volume_ * master.duck_;
}

void AudioMixerGroup::setDucking(float duckedVolume, float easeSeconds) {
  // 0.5 becomes about -6 dB; the floor of 1e-4 keeps a volume of 0 at -80 dB, as log10(0) is not
  // finite.
  duckedDb_ = duckedVolume >= 1 ? 0.0f : 20.0f * std::log10(std::max(duckedVolume, 1e-4f));
  easeSeconds_ = std::max(easeSeconds, 1e-3f);
  if (duckedDb_ == 0) {
    duckDb_ = 0;
    duck_ = 1;
  }
}

void AudioMixerGroup::StepDuck(bool ducking, float seconds) {
  if (duckedDb_ == 0 && duckDb_ == 0) return;
  const float target = ducking ? duckedDb_ : 0.0f;
  // With -6 dB at full duck and 0.2 s of ease, a 0.1 s step moves 3 dB; the clamp below stops it
  // at the target.
  const float step = -duckedDb_ / easeSeconds_ * std::max(seconds, 0.0f);
  duckDb_ = duckDb_ > target ? std::max(target, duckDb_ - step) : std::min(target, duckDb_ + step);
  duck_ = std::pow(10.0f, duckDb_ / 20.0f);
}

AudioMixerGroup* AudioMixerGroup::Find(const std::string& name) {
  for (auto& g : MixerGroupTable::Get().groups) {
    if (g->name() == name) return g.get();
  }
  return nullptr;
}

AudioMixerGroup& AudioMixerGroup::Master() { return *MixerGroupTable::Get().groups.front(); }

const std::vector<std::string>& AudioMixerGroup::Names() { return MixerGroupTable::Get().names; }

void FieldCodec<AudioMixerGroup*>::Read(const Json& j, AudioMixerGroup*& out, ReadContext& ctx) {
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    out = nullptr;
    return;
  }
  AudioMixerGroup* group = j.is_string() ? AudioMixerGroup::Find(j.get<std::string>()) : nullptr;
  // A failed read leaves `out` as it was.
  if (!group) {
    std::string all;
    for (const std::string& n : AudioMixerGroup::Names()) all += (all.empty() ? "" : ", ") + n;
    return ctx.Fail("a mixer group name (one of " + all + ")");
  }
  out = group;
}

Json FieldCodec<AudioMixerGroup*>::Write(AudioMixerGroup* const& group) {
  if (!group) return nullptr;
  return group->name();
}

}  // namespace mb

/*
 * Keeps a fixed set of named volume groups and converts between group names in files and pointers
 * to them. The table is built on first use, and its first entry serves as Master. A volume change
 * runs through AudioSystem::SyncSources, where sources read effectiveVolume again for their gain.
 */
#include "platform/audio/audio_mixer_group.h"

#include <algorithm>
#include <memory>

#include "platform/audio/audio_system.h"

namespace mb {

struct MixerGroupTable {
  std::vector<std::unique_ptr<AudioMixerGroup>> groups;
  // Master must stay first, since Master() returns the front of groups.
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
  // Master is not multiplied by itself: at 0.5 it gives 0.5, not 0.25, while SFX at 0.8 under it
  // gives 0.4.
  return this == &master ? volume_ : volume_ * master.volume_;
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
  // An empty string becomes null, so Write later gives null for it, not the text.
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    out = nullptr;
    return;
  }
  AudioMixerGroup* group = j.is_string() ? AudioMixerGroup::Find(j.get<std::string>()) : nullptr;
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

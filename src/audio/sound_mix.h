// The game's mix by loudness: the volumes of the mixer groups (set by ApplySoundMix when the
// audio manager wakes) and the sounds that set them, as the table in src/audio/README.md gives
// them. The sound report prints the mix as played from these lines.
#pragma once

#include <string>
#include <vector>

namespace mb {

struct GroupVolume {
  const char* group;
  float volume;  // linear, 0 ... 1
};
// Music, SFX and Vehicle (Master stays at 1: it is the player's).
const std::vector<GroupVolume>& SoundMixGroups();
// The music under a stinger: -6 dB, eased over 0.2 s.
inline constexpr float kMusicDuckVolume = 0.5f;
inline constexpr float kMusicDuckSeconds = 0.2f;
// Sets the mixer groups from SoundMixGroups() and the music's ducking.
void ApplySoundMix();

}  // namespace mb

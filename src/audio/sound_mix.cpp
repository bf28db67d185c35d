#include "audio/sound_mix.h"

#include "audio/sound_report.h"
#include "platform/audio/audio_mixer_group.h"

namespace mb {

const std::vector<GroupVolume>& SoundMixGroups() {
  static const std::vector<GroupVolume> groups{
      {"Music", 0.64f},
      {"SFX", 1.00f},
      {"Vehicle", 0.40f},
  };
  return groups;
}

void ApplySoundMix() {
  for (const GroupVolume& g : SoundMixGroups()) {
    if (AudioMixerGroup* group = AudioMixerGroup::Find(g.group)) group->setVolume(g.volume);
  }
  // The music steps back (-6 dB, eased over 0.2 s) while a stinger sounds.
  if (AudioMixerGroup* music = AudioMixerGroup::Find("Music")) {
    music->setDucking(kMusicDuckVolume, kMusicDuckSeconds);
  }
}

// Volumes as the game sets them: the audio manager's entries (assets/templates/AudioManager.json,
// a test keeps them equal), the bike's sources (assets/templates/bikes/bike_rig.json) and the
// engine layers at the volume the drivetrain drives them to.
const std::vector<MixLine>& MixLines() {
  static const std::vector<MixLine> lines{
      {"music", "Music", "Music", 0.45f},
      {"engine idling", "EngineIdle", "Vehicle", 1.0f},
      {"engine coasting", "EngineLow", "Vehicle", 1.0f},
      {"engine at full throttle", "EngineHigh", "Vehicle", 1.0f},
      {"boost", "Boost", "Vehicle", 1.0f},
      {"rolling on the street", "RollStreet", "Vehicle", 0.5f},
      {"skid at full speed", "Skid", "Vehicle", 1.0f},
      {"siren", "Siren1", "Vehicle", 0.5f},
      {"gear shift", "GearShift", "Vehicle", 0.7f},
      {"crash (stinger)", "Crash", "SFX", 1.0f},
      {"coin (CoinCollectedSound)", "Coin", "SFX", 0.9f},
      {"button (DefaultButtonSfx)", "ButtonClick", "SFX", 0.8f},
      {"play button (PlayButtonSfx)", "PlayButton", "SFX", 0.9f},
      {"life lost (PlayerHealthDownSfx)", "HealthDown", "SFX", 0.9f},
      {"hurt (PlayerHurt)", "Hurt", "SFX", 0.9f},
      {"level clear (LevelClearSound)", "LevelClear", "SFX", 1.0f},
      {"level fail (LevelFailSound)", "LevelFail", "SFX", 1.0f},
      {"clear menu (LevelClearSfx)", "Sparkle", "SFX", 0.7f},
      {"fail menu (LevelFailedSfx)", "FailDrop", "SFX", 0.7f},
  };
  return lines;
}

}  // namespace mb

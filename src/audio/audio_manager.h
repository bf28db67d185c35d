// AudioManager: plays the game's sound effects and music by id ("DefaultButtonSfx",
// "CoinCollectedSound", "Music"...), scaled by the player's sound settings.
//
// One per process: made from the template "AudioManager" (tag "AudioManager") by the boot
// component, kept across scene loads, reached through Instance. Effects share the manager's
// own audio source as one-shots; positional effects get an object each, removed by
// TimeToLive when their clip ends; music plays on a new object named "Music" in the current
// scene. Turning a sound setting off works by volume 0: nothing is muted or stopped.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"

// One named sound of AudioList.
struct AudioItem {
  static void Reflect(mb::Reflector& r);
  std::string name;              // the sound id, matched exactly
  float volume = 1;              // 0 ... 1
  float MinTimeBetweenCall = 0;  // seconds of game time between positional plays
  bool loop = false;
  std::vector<mb::AudioClipPtr> clip;  // alternatives, one chosen at random per play
  float lastTimePlayed = 0;            // game time of the last positional play (seconds)
};

class AudioManager : public mb::Component {
  MB_COMPONENT(AudioManager)
 public:
  static void Reflect(mb::Reflector& r);

  static mb::Ref<AudioManager> Instance;
  std::vector<AudioItem> AudioList;

  void Awake() override;

  // Re-reads the music and effects settings from the progress store and applies them.
  void UpdateAudioStatus();
  // Every entry named `name` plays once on the shared source (an unknown id is logged).
  void playSFX(const std::string& name);
  // The same as a 3D sound from a new object at `worldPosition` under `parent`, throttled by
  // each entry's MinTimeBetweenCall.
  void playSFXAtPosition(const std::string& name, const mb::Vector3& worldPosition,
                         mb::Transform* parent);
  // ... under the top-level object of the manager's own hierarchy.
  void playSFXAtPosition(const std::string& name, const mb::Vector3& worldPosition);
  // Starts the named music on a new object "Music" in the current scene.
  void playMusic(const std::string& name);

  // Read-outs for tests and the debug inspector.
  float musicVolumeFactor() const { return musicVolume; }
  float sfxVolumeFactor() const { return sfxVolume; }
  mb::AudioSource* sharedSource() const { return source.get(); }
  mb::GameObject* musicObject() const { return music.get(); }

 private:
  static void LogUnknown(const std::string& name);
  // The entry's clip at a random index, or null (logged) when it has none.
  static mb::AudioClipPtr PickClip(const AudioItem& item);

  mb::Ref<mb::AudioSource> source;
  float musicVolume = 1;
  float sfxVolume = 1;
  mb::Ref<mb::GameObject> music;
};

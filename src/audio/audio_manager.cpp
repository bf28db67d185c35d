#include "audio/audio_manager.h"

#include "audio/sound_mix.h"
#include "audio/sound_recorder.h"
#include "audio/time_to_live.h"
#include "platform/audio/audio_mixer_group.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "state/player_prefs_manager.h"

using mb::AudioClipPtr;
using mb::AudioSource;
using mb::GameObject;

mb::Ref<AudioManager> AudioManager::Instance;

void AudioItem::Reflect(mb::Reflector& r) {
  r.Field("name", &AudioItem::name);
  r.Field("volume", &AudioItem::volume);
  r.Field("MinTimeBetweenCall", &AudioItem::MinTimeBetweenCall);
  r.Field("loop", &AudioItem::loop);
  r.Field("clip", &AudioItem::clip);
  r.Field("lastTimePlayed", &AudioItem::lastTimePlayed);
}

void AudioManager::Reflect(mb::Reflector& r) {
  r.Field("AudioList", &AudioManager::AudioList);
  r.Method("UpdateAudioStatus", &AudioManager::UpdateAudioStatus);
  r.Method("playSFX", &AudioManager::playSFX);
  r.Method("playMusic", &AudioManager::playMusic);
}

void AudioManager::Awake() {
  mb::DontDestroyOnLoad(&gameObject());
  Instance = this;
  mb::ApplySoundMix();
  source = GetComponent<AudioSource>();
  if (!source) mb::Log::Error("AudioManager '" + name() + "': no AudioSource on its object");
  UpdateAudioStatus();
}

void AudioManager::UpdateAudioStatus() {
  AudioSource* musicSource = music ? music->GetComponent<AudioSource>() : nullptr;
  if (PlayerPrefsManager::GetMusicStatus()) {
    musicVolume = 1;
    if (musicSource) {
      // Every entry named "Music", in list order: the last one wins.
      for (const AudioItem& item : AudioList) {
        if (item.name == "Music") musicSource->setVolume(item.volume);
      }
    }
  } else {
    musicVolume = 0;
    if (musicSource) musicSource->setVolume(0);
  }
  sfxVolume = PlayerPrefsManager::GetSfxStatus() ? 1.0f : 0.0f;
}

void AudioManager::LogUnknown(const std::string& name) {
  mb::Log::Warn("no sfx found with name: " + name);
}

AudioClipPtr AudioManager::PickClip(const AudioItem& item) {
  if (item.clip.empty()) {
    mb::Log::Error("AudioManager: sound '" + item.name + "' has no clips");
    return nullptr;
  }
  return item.clip[size_t(mb::Random::Range(0, int(item.clip.size())))];
}

void AudioManager::playSFX(const std::string& name) {
  SoundRecorder::Note(name);
  bool found = false;
  for (const AudioItem& item : AudioList) {
    if (item.name != name) continue;
    found = true;
    AudioClipPtr clip = PickClip(item);
    AudioSource* shared = source.get();
    if (!clip || !shared) continue;
    shared->PlayOneShot(clip);
    // The shared source's volume and loop flag: the latest call sets them for everything that
    // plays on it (one-shots follow the volume live).
    shared->setVolume(item.volume * sfxVolume);
    shared->setLoop(item.loop);
  }
  if (!found) LogUnknown(name);
}

void AudioManager::playSFXAtPosition(const std::string& name, const mb::Vector3& worldPosition,
                                     mb::Transform* parent) {
  SoundRecorder::Note(name);
  bool found = false;
  for (AudioItem& item : AudioList) {
    if (item.name != name) continue;
    found = true;
    const float now = mb::Time::time();
    // Too soon after this entry's last positional play: the whole call is dropped.
    if (now - item.lastTimePlayed < item.MinTimeBetweenCall) return;
    item.lastTimePlayed = now;
    AudioClipPtr clip = PickClip(item);
    if (item.clip.empty()) continue;  // a data error, logged by PickClip

    GameObject* player = GameObject::Create(name);
    player->transform().SetParent(parent);
    player->transform().setPosition(worldPosition);
    auto* s = player->AddComponent<AudioSource>();
    s->setClip(clip);
    s->setSpatialBlend(1);
    s->setMinDistance(4);
    s->setVolume(item.volume * sfxVolume);
    s->setOutputAudioMixerGroup(source ? source->outputAudioMixerGroup() : nullptr);
    s->setLoop(item.loop);
    s->Play();
    if (!item.loop && clip) {
      // Removes the object once the clip has played; looping ones stay with their parent.
      player->AddComponent<TimeToLive>()->LifeTime = clip->length();
    }
  }
  if (!found) LogUnknown(name);
}

void AudioManager::playSFXAtPosition(const std::string& name, const mb::Vector3& worldPosition) {
  playSFXAtPosition(name, worldPosition, &transform().root());
}

void AudioManager::playMusic(const std::string& name) {
  SoundRecorder::Note(name);
  // A plain object of the current scene: it goes with the scene, and callers start music only
  // when no object named "Music" exists.
  GameObject* player = GameObject::Create("Music");
  music = player;
  auto* s = player->AddComponent<AudioSource>();
  s->setOutputAudioMixerGroup(mb::AudioMixerGroup::Find("Music"));
  for (const AudioItem& item : AudioList) {
    if (item.name != name) continue;
    if (item.clip.empty()) {
      mb::Log::Error("AudioManager: sound '" + item.name + "' has no clips");
      continue;
    }
    s->setClip(item.clip.front());
    s->setLoop(true);
    s->setVolume(item.volume * musicVolume);
    s->Play();
  }
}

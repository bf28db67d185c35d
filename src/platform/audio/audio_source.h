// AudioSource: plays clips from its object.
//
// Rules the game relies on:
// - A new source is 2D (spatialBlend 0), volume 1, pitch 1, no loop, stopped.
// - Setting a clip on a playing source stops it; Play on a playing source restarts it.
// - PlayOneShot overlaps other one-shots and the source's own clip. One-shots play at the
//   source's current volume (times their scale), followed live: volume 0 or mute silences them
//   at once. The loop flag applies to the source's own clip, never to one-shots.
// - Disabling the component (or its object) stops it; enabling it plays the clip again when
//   playOnAwake is set.
//
// 3D sound (spatialBlend > 0): the volume falls off as minDistance / distance beyond
// minDistance (world units), held from maxDistance on; at spatialBlend 1 the whole falloff
// applies, below it a share of it. Sounds with spatialBlend >= 0.5 pan by direction from the
// listener; others play centred. There is no Doppler shift.
//
// Without an output device every call works and isPlaying follows the clip's length in real
// time (AudioSystem::clock, which stands still while the output is paused), so game logic
// behaves the same in silent runs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer_group.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {

class AudioSource : public Component {
  MB_COMPONENT(AudioSource)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);
  AudioSource();
  ~AudioSource() override;

  const AudioClipPtr& clip() const { return clip_; }
  void setClip(AudioClipPtr clip);
  float volume() const { return volume_; }  // 0 ... 1
  void setVolume(float volume);
  float pitch() const { return pitch_; }  // playback rate, 1 = as recorded
  void setPitch(float pitch);
  bool loop() const { return loop_; }
  void setLoop(bool loop);
  bool mute() const { return mute_; }
  void setMute(bool mute);
  bool playOnAwake() const { return playOnAwake_; }
  void setPlayOnAwake(bool on) { playOnAwake_ = on; }
  float spatialBlend() const { return spatialBlend_; }  // 0 = 2D ... 1 = fully 3D
  void setSpatialBlend(float blend);
  float minDistance() const { return minDistance_; }  // world units
  void setMinDistance(float distance);
  float maxDistance() const { return maxDistance_; }  // world units
  void setMaxDistance(float distance);
  AudioMixerGroup* outputAudioMixerGroup() const { return group_; }  // null = Master
  void setOutputAudioMixerGroup(AudioMixerGroup* group);

  void Play();
  void Stop();  // the own clip and every one-shot
  void Pause();
  void UnPause();
  void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1);
  // The own clip is playing (not paused). One-shots do not count.
  bool isPlaying() const;
  // Seconds into the own clip.
  float time() const;
  // One-shots still sounding.
  int oneShotCount() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Audio system use.
  // Sends the device what changed of gains, pitch, loop flag and direction; reaps finished
  // one-shots.
  void SyncOutput();
  void ReleaseVoices();  // the device is closing
  // The whole output stands paused (a full-screen ad, a hidden window): voices that sound
  // pause where they are and go on from there when it resumes; sounds started meanwhile wait
  // for it. The source's own state (isPlaying, time) is as if nothing had paused.
  void HoldOutput(bool hold);
  // Whether a clip that ducks other groups (AudioClip::ducks) sounds on this source.
  bool soundsDucking() const;

 private:
  // What a voice was last sent, so that a sync sends only what changed.
  struct Sent {
    float gain = -1;
    float pitch = -1;
    int loop = -1;
    Vector3 direction{2};  // no direction is 2 long: the first sync always sends one
  };
  struct OneShot {
    uint32_t voice = 0;
    AudioClipPtr clip;
    float volumeScale = 1;
    double endTime = 0;  // audio clock seconds, for runs without a device
    Sent sent;
    bool held = false;  // paused by HoldOutput, to go on when it ends
  };
  bool EnsureVoice();
  void StartOwnVoice();  // binds the clip to the own voice and plays it (or holds it)
  float OutputGain(float scale) const;
  void ApplyVoice(uint32_t voice, float scale, bool ownClip, Sent& sent) const;
  void StopVoice();
  void ReapOneShots();

  // Fields (file names without the underscore).
  AudioClipPtr clip_;
  float volume_ = 1;
  float pitch_ = 1;
  bool loop_ = false;
  bool mute_ = false;
  bool playOnAwake_ = false;
  float spatialBlend_ = 0;
  float minDistance_ = 1;
  float maxDistance_ = 500;
  AudioMixerGroup* group_ = nullptr;

  // Runtime state.
  uint32_t voice_ = 0;
  uint32_t voiceGeneration_ = 0;
  bool playing_ = false;
  bool paused_ = false;
  double playStart_ = 0;  // unscaled seconds when the own clip started (silent runs)
  float pausedAt_ = 0;    // seconds into the clip when paused (silent runs)
  std::vector<OneShot> oneShots_;
  bool registered_ = false;
  Sent ownSent_;
  bool ownHeld_ = false;            // the own voice paused by HoldOutput (or started while held)
  bool waitingForSamples_ = false;  // played before the clip's samples were ready
};

}  // namespace mb

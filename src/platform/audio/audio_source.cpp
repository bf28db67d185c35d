/*
 * Plays a main clip and overlapping one-shots through OpenAL voices borrowed from AudioSystem.
 * Play and PlayOneShot bind a buffer, send gain, pitch, loop flag and direction, then start the
 * voice; later changes travel through SyncOutput, called by the setters and by the system. The
 * play state also lives in flags and in times on the audio clock, so that it can be answered
 * without a voice. A stored main voice counts only while its generation equals the system's.
 */
#include "platform/audio/audio_source.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/scene/game_object.h"

namespace mb {

namespace {
constexpr float kMaxPitch = 16;             // OpenAL Soft resamples up to far more; keep it sane
constexpr float kPanBlendThreshold = 0.5f;  // spatialBlend from which sounds pan by direction

// The audio clock: unscaled time that stands still while the output is paused.
double Now() { return AudioSystem::Get().clock(); }

// A paused voice counts as playing, so one that was paused with the output is not taken for
// finished.
bool VoicePlaying(uint32_t voice) {
  ALint state = AL_STOPPED;
  alGetSourcei(voice, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING || state == AL_PAUSED;
}
}  // namespace

void AudioSource::Reflect(Reflector& r) {
  r.Field("clip", &AudioSource::clip_);
  r.Field("volume", &AudioSource::volume_);
  r.Field("pitch", &AudioSource::pitch_);
  r.Field("loop", &AudioSource::loop_);
  r.Field("mute", &AudioSource::mute_);
  r.Field("playOnAwake", &AudioSource::playOnAwake_);
  r.Field("spatialBlend", &AudioSource::spatialBlend_);
  r.Field("minDistance", &AudioSource::minDistance_);
  r.Field("maxDistance", &AudioSource::maxDistance_);
  r.Field("outputAudioMixerGroup", &AudioSource::group_);
  r.Method("Play", &AudioSource::Play);
  r.Method("Stop", &AudioSource::Stop);
  r.Method("Pause", &AudioSource::Pause);
  r.Method("UnPause", &AudioSource::UnPause);
}

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
  // OnDestroy clears registered_, so this runs only for a source that was awakened but never got
  // that call.
  if (registered_) {
    ReleaseVoices();
    AudioSystem::Get().RemoveSource(this);
  }
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void AudioSource::Awake() {
  AudioSystem& system = AudioSystem::Get();
  system.AddSource(this);
  registered_ = true;
  system.EnsureOutput();
}

void AudioSource::OnEnable() {
  if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  Stop();
  // Stop keeps the main voice for the next Play; here it goes back to the pool.
  ReleaseVoices();
  AudioSystem::Get().RemoveSource(this);
  registered_ = false;
}

// ---------------------------------------------------------------------------------------------
// Properties: each change reaches the playing voices at once.

void AudioSource::setClip(AudioClipPtr clip) {
  // The same clip again is no change (a playing source keeps playing).
  if (clip == clip_) return;
  // Must come before clip_ changes: OpenAL does not delete a buffer still attached to a voice, and
  // the old clip may go with the assignment.
  StopVoice();
  waitingForSamples_ = false;
  playing_ = false;
  paused_ = false;
  clip_ = std::move(clip);
}

void AudioSource::setVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  SyncOutput();
}

void AudioSource::setPitch(float pitch) {
  // Silent runs measure playback by pitch: keep the position continuous across the change.
  const float position = time();
  pitch_ = std::clamp(pitch, 0.0f, kMaxPitch);
  // Back-dates the start so that elapsed time times the new pitch gives the old position: 2 s in,
  // a new pitch of 0.5 puts the start 4 s ago.
  if (playing_ && !paused_ && pitch_ > 0) playStart_ = Now() - double(position) / double(pitch_);
  SyncOutput();
}

void AudioSource::setLoop(bool loop) {
  loop_ = loop;
  SyncOutput();
}

void AudioSource::setMute(bool mute) {
  mute_ = mute;
  SyncOutput();
}

void AudioSource::setSpatialBlend(float blend) {
  spatialBlend_ = std::clamp(blend, 0.0f, 1.0f);
  SyncOutput();
}

void AudioSource::setMinDistance(float distance) {
  minDistance_ = std::max(distance, 0.0f);
  SyncOutput();
}

void AudioSource::setMaxDistance(float distance) {
  maxDistance_ = std::max(distance, 0.0f);
  SyncOutput();
}

void AudioSource::setOutputAudioMixerGroup(AudioMixerGroup* group) {
  group_ = group;
  SyncOutput();
}

// ---------------------------------------------------------------------------------------------
// Playback

bool AudioSource::EnsureVoice() {
  AudioSystem& system = AudioSystem::Get();
  if (voice_ != 0 && voiceGeneration_ == system.generation()) return true;
  voice_ = 0;
  // A pooled voice still has the gain, pitch and position of its last user, so the record of sent
  // values starts afresh and ApplyVoice sends them all.
  ownSent_ = Sent{};
  ownHeld_ = false;
  if (!system.EnsureOutput()) return false;
  voice_ = system.AcquireVoice();
  voiceGeneration_ = system.generation();
  return voice_ != 0;
}

void AudioSource::StopVoice() {
  if (voice_ == 0 || voiceGeneration_ != AudioSystem::Get().generation()) return;
  alSourceStop(voice_);
  alSourcei(voice_, AL_BUFFER, 0);  // the clip may go away now
  ownHeld_ = false;
}

void AudioSource::Play() {
  if (!clip_ || !isActiveAndEnabled()) return;
  // Set before a voice is sought: without a device or a free voice the clip still counts as
  // playing, by the clock.
  playing_ = true;
  paused_ = false;
  playStart_ = Now();
  waitingForSamples_ = false;
  if (!EnsureVoice()) return;
  alSourceStop(voice_);  // a playing source restarts from the beginning
  if (!clip_->samplesReady()) {
    // Samples still being made elsewhere: the clip starts from a later sync, not by waiting.
    alSourcei(voice_, AL_BUFFER, 0);
    waitingForSamples_ = true;
    return;
  }
  StartOwnVoice();
}

// Needs a current voice that is stopped, as OpenAL refuses a buffer change on a playing or paused
// one. Play stops it first, and SyncOutput gets here only after Play has done so. Buffer 0, from a
// clip without frames or a failed upload, leaves the voice silent.
void AudioSource::StartOwnVoice() {
  const uint32_t buffer = AudioSystem::Get().BufferFor(*clip_);
  alSourcei(voice_, AL_BUFFER, ALint(buffer));
  // Sent before the start, so that the first samples already have the right gain and direction.
  ApplyVoice(voice_, 1, true, ownSent_);
  ownHeld_ = false;
  if (buffer == 0) return;
  if (AudioSystem::Get().outputHeld()) {
    ownHeld_ = true;  // starts when the output resumes
  } else {
    alSourcePlay(voice_);
  }
}

void AudioSource::Stop() {
  StopVoice();
  waitingForSamples_ = false;
  playing_ = false;
  paused_ = false;
  for (OneShot& s : oneShots_) AudioSystem::Get().ReleaseVoice(s.voice);
  oneShots_.clear();
}

void AudioSource::Pause() {
  if (!isPlaying()) return;
  // Read before paused_ is set, as time() returns pausedAt_ from then on.
  pausedAt_ = time();
  paused_ = true;
  ownHeld_ = false;
  if (voice_ != 0 && voiceGeneration_ == AudioSystem::Get().generation()) alSourcePause(voice_);
}

void AudioSource::UnPause() {
  if (!playing_ || !paused_) return;
  paused_ = false;
  // Paused 3 s in at pitch 2, the start becomes 1.5 s ago, so the clock gives 3 s again.
  if (pitch_ > 0) playStart_ = Now() - double(pausedAt_) / double(pitch_);
  if (voice_ == 0 || voiceGeneration_ != AudioSystem::Get().generation()) return;
  if (AudioSystem::Get().outputHeld()) {
    ownHeld_ = true;
  } else {
    alSourcePlay(voice_);
  }
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
  if (!clip || !isActiveAndEnabled()) return;
  ReapOneShots();
  OneShot shot;
  shot.clip = clip;
  shot.volumeScale = std::max(volumeScale, 0.0f);
  // A 2 s clip at pitch 0.5 ends in 4 s; at pitch 0 the end is put out of reach. Used only when
  // the shot has no live voice.
  shot.endTime = Now() + (pitch_ > 0 ? double(clip->length()) / double(pitch_) : 1e9);
  AudioSystem& system = AudioSystem::Get();
  if (system.EnsureOutput()) {
    const uint32_t buffer = system.BufferFor(*clip);
    shot.voice = buffer != 0 ? system.AcquireVoice() : 0;
    if (shot.voice != 0) {
      alSourcei(shot.voice, AL_BUFFER, ALint(buffer));
      ApplyVoice(shot.voice, shot.volumeScale, false, shot.sent);
      if (system.outputHeld()) {
        shot.held = true;  // starts when the output resumes
      } else {
        alSourcePlay(shot.voice);
      }
    }
  }
  // Kept even without a voice, so that oneShotCount and ducking follow endTime instead.
  oneShots_.push_back(std::move(shot));
}

bool AudioSource::isPlaying() const {
  if (!playing_ || paused_ || !clip_) return false;
  if (voice_ != 0 && voiceGeneration_ == AudioSystem::Get().generation()) {
    // Paused with the whole output, or waiting for its samples: playing as far as the game goes.
    if (ownHeld_ || waitingForSamples_) return true;
    ALint state = AL_STOPPED;
    alGetSourcei(voice_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }
  if (loop_) return true;
  // A 3 s clip at pitch 2 stops counting as playing after 1.5 s.
  return (Now() - playStart_) * double(pitch_) < double(clip_->length());
}

float AudioSource::time() const {
  if (!clip_ || !playing_) return 0;
  if (paused_) return pausedAt_;
  if (waitingForSamples_) return 0;
  if (voice_ != 0 && voiceGeneration_ == AudioSystem::Get().generation()) {
    ALfloat seconds = 0;
    alGetSourcef(voice_, AL_SEC_OFFSET, &seconds);
    return seconds;
  }
  const double length = double(clip_->length());
  const double position = (Now() - playStart_) * double(pitch_);
  if (length <= 0) return 0;
  // 7 s into a 3 s clip reads 1 s when looping and 3 s when not.
  return float(loop_ ? std::fmod(position, length) : std::min(position, length));
}

int AudioSource::oneShotCount() const {
  const bool live = AudioSystem::Get().hasOutput();
  int count = 0;
  for (const OneShot& s : oneShots_) {
    if ((s.voice != 0 && live) ? (s.held || VoicePlaying(s.voice)) : Now() < s.endTime) ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------------------------
// Output

float AudioSource::OutputGain(float scale) const {
  if (mute_) return 0;
  const AudioMixerGroup& group = group_ ? *group_ : AudioMixerGroup::Master();
  float gain = volume_ * scale * group.effectiveVolume();
  if (spatialBlend_ > 0) {
    // Logarithmic falloff: full volume within minDistance, then minDistance / distance, held
    // from maxDistance on.
    const float distance =
        glm::length(transform().position() - AudioSystem::Get().listenerPosition());
    const float minD = std::max(minDistance_, 1e-3f);
    // A maxDistance below minDistance is raised to it, which leaves no falloff at any distance.
    const float clamped = std::min(distance, std::max(maxDistance_, minD));
    const float falloff = clamped <= minD ? 1.0f : minD / clamped;
    // minDistance 2 at distance 8 gives a falloff of 0.25; at spatialBlend 0.5 the gain is scaled
    // by 0.625.
    gain *= 1.0f + (falloff - 1.0f) * spatialBlend_;
  }
  return std::max(gain, 0.0f);
}

void AudioSource::ApplyVoice(uint32_t voice, float scale, bool ownClip, Sent& sent) const {
  if (voice == 0) return;
  const float gain = OutputGain(scale);
  if (gain != sent.gain) alSourcef(voice, AL_GAIN, sent.gain = gain);
  // Pitch 0 goes out as a tiny positive rate, since OpenAL defines pitch as greater than 0.
  const float pitch = std::max(pitch_, 1e-4f);
  if (pitch != sent.pitch) alSourcef(voice, AL_PITCH, sent.pitch = pitch);
  const int loop = ownClip && loop_ ? 1 : 0;
  if (loop != sent.loop) alSourcei(voice, AL_LOOPING, (sent.loop = loop) ? AL_TRUE : AL_FALSE);
  Vector3 direction(0);
  if (spatialBlend_ >= kPanBlendThreshold) {
    const AudioSystem& system = AudioSystem::Get();
    // The inverse rotation turns the world offset into the listener's own axes. Only its direction
    // is sent, as the distance is already in the gain; a source almost at the listener keeps the
    // zero vector and plays centred.
    const Vector3 offset = glm::inverse(system.listenerRotation()) *
                           (transform().position() - system.listenerPosition());
    const float distance = glm::length(offset);
    if (distance > 1e-4f) direction = offset / distance;
  }
  if (direction != sent.direction) {
    sent.direction = direction;
    // Our axes are left-handed with z forward; OpenAL looks down -z.
    alSource3f(voice, AL_POSITION, direction.x, direction.y, -direction.z);
  }
}

void AudioSource::ReapOneShots() {
  AudioSystem& system = AudioSystem::Get();
  const bool live = system.hasOutput();
  const double now = Now();
  auto finished = [&](OneShot& s) {
    const bool over = (s.voice != 0 && live) ? !s.held && !VoicePlaying(s.voice) : now >= s.endTime;
    if (over && s.voice != 0) system.ReleaseVoice(s.voice);
    return over;
  };
  // remove_if calls the predicate once for each element, so a finished shot's voice is released
  // exactly once.
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), finished), oneShots_.end());
}

void AudioSource::SyncOutput() {
  if (!registered_) return;
  ReapOneShots();
  const uint32_t generation = AudioSystem::Get().generation();
  const bool own = voice_ != 0 && voiceGeneration_ == generation;
  // Second half of a Play that found the samples unready. While paused it stays pending, and a
  // sync after UnPause starts it.
  if (own && waitingForSamples_ && !paused_ && clip_ && clip_->samplesReady()) {
    waitingForSamples_ = false;
    StartOwnVoice();
  }
  if (own) ApplyVoice(voice_, 1, true, ownSent_);
  for (OneShot& s : oneShots_) ApplyVoice(s.voice, s.volumeScale, false, s.sent);
}

void AudioSource::HoldOutput(bool hold) {
  AudioSystem& system = AudioSystem::Get();
  if (!registered_ || !system.hasOutput()) return;
  const bool own = voice_ != 0 && voiceGeneration_ == system.generation();
  if (hold) {
    // A voice that has already finished is not marked held: alSourcePlay on resume would start it
    // from the beginning.
    if (own && !ownHeld_ && playing_ && !paused_ && VoicePlaying(voice_)) {
      alSourcePause(voice_);
      ownHeld_ = true;
    }
    for (OneShot& s : oneShots_) {
      if (s.voice != 0 && !s.held && VoicePlaying(s.voice)) {
        alSourcePause(s.voice);
        s.held = true;
      }
    }
    return;
  }
  if (own && ownHeld_) alSourcePlay(voice_);
  ownHeld_ = false;
  for (OneShot& s : oneShots_) {
    if (s.voice != 0 && s.held) alSourcePlay(s.voice);
    s.held = false;
  }
}

bool AudioSource::soundsDucking() const {
  // Volume and mute play no part: a silenced clip still ducks.
  if (clip_ && clip_->ducks && isPlaying()) return true;
  const bool live = AudioSystem::Get().hasOutput();
  for (const OneShot& s : oneShots_) {
    if (!s.clip || !s.clip->ducks) continue;
    if ((s.voice != 0 && live) ? (s.held || VoicePlaying(s.voice)) : Now() < s.endTime) return true;
  }
  return false;
}

// When the device closes, this must run before it goes, so that the voices can be stopped and
// pooled. The play flags and the one-shots stay, and the clock then stands in for the voices.
void AudioSource::ReleaseVoices() {
  AudioSystem& system = AudioSystem::Get();
  if (voice_ != 0 && voiceGeneration_ == system.generation()) system.ReleaseVoice(voice_);
  voice_ = 0;
  for (OneShot& s : oneShots_) {
    if (s.voice != 0) system.ReleaseVoice(s.voice);
    s.voice = 0;
    s.held = false;
  }
  ownHeld_ = false;
  waitingForSamples_ = false;
}

}  // namespace mb

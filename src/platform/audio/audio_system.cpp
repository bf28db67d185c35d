/*
 * Owns the OpenAL device, the pool of voices and the list of buffers, and drives the registered
 * sources. An output is opened on demand or by name, or as a loopback that renders into memory;
 * both ways end in Install. generation_ rises when a device is installed or closed, which makes
 * ids still held from an earlier device recognisable as stale. Render is the regular step: hold
 * state, ducking, listener, then sources, since the last needs the results of the others.
 */
#include "platform/audio/audio_system.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_mixer_group.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"

namespace mb {

namespace {
// OpenAL Soft mixes 256 mono sources by default; keep a margin for the library's own use.
constexpr int kMaxVoices = 224;
}  // namespace

struct AudioSystem::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  int frequency = 0;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  std::vector<ALuint> buffers;  // every buffer uploaded on this device
};

AudioSystem& AudioSystem::Get() {
  // Never destroyed: clips may release their buffers during static teardown at exit.
  static AudioSystem* system = new AudioSystem;
  return *system;
}

AudioSystem::AudioSystem() = default;
AudioSystem::~AudioSystem() { Close(); }

bool AudioSystem::hasOutput() const { return device_ != nullptr; }
bool AudioSystem::isLoopback() const { return device_ && device_->loopback; }
int AudioSystem::outputFrequency() const { return device_ ? device_->frequency : 0; }

bool AudioSystem::EnsureOutput() {
  if (device_) return true;
  // One attempt only: after a failure or RunSilent, further calls do not try the device again.
  if (triedDefault_) return false;
  return OpenDevice("");
}

// Takes over `device`: it ends up in device_, or is closed and deleted on failure, so the caller
// must not touch it after a false return. The context has to be current before the al calls that
// follow, alDistanceModel being the first.
bool AudioSystem::Install(Device* device, const std::string& label) {
  if (!device->context || alcMakeContextCurrent(device->context) != ALC_TRUE) {
    Log::Warn("audio: cannot start output on " + label + "; the game runs silent");
    if (device->context) alcDestroyContext(device->context);
    alcCloseDevice(device->device);
    delete device;
    return false;
  }
  // Distance falloff is computed per source (AudioSource), so the device only pans.
  alDistanceModel(AL_NONE);
  ALCint frequency = 0;
  alcGetIntegerv(device->device, ALC_FREQUENCY, 1, &frequency);
  device->frequency = frequency;
  device_ = device;
  ++generation_;
  voicesInUse_ = 0;
  warnedNoVoices_ = false;
  return true;
}

bool AudioSystem::OpenDevice(const std::string& deviceName) {
  Close();
  triedDefault_ = true;
  ALCdevice* dev = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  if (!dev) {
    Log::Warn("audio: no output device" +
              (deviceName.empty() ? std::string() : " '" + deviceName + "'") +
              "; the game runs silent");
    return false;
  }
  auto* device = new Device;
  device->device = dev;
  device->context = alcCreateContext(dev, nullptr);
  const ALCchar* specifier = nullptr;
  if (alcIsExtensionPresent(dev, "ALC_ENUMERATE_ALL_EXT")) {
    specifier = alcGetString(dev, ALC_ALL_DEVICES_SPECIFIER);
  }
  if (!specifier) specifier = alcGetString(dev, ALC_DEVICE_SPECIFIER);
  const std::string name = specifier ? specifier : "?";
  if (!Install(device, "'" + name + "'")) return false;
  // OpenAL Soft's null backend (ALSOFT_DRIVERS=null) names itself "No Output".
  if (name == "No Output") {
    Log::Info("audio: null output (headless); the game runs silent");
  } else {
    Log::Info("audio: output on '" + name + "' at " + std::to_string(device_->frequency) + " Hz");
  }
  return true;
}

bool AudioSystem::OpenLoopback(int frequencyHz) {
  Close();
  triedDefault_ = true;
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    Log::Warn("audio: no loopback output in this OpenAL; the game runs silent");
    return false;
  }
  // Extension functions are looked up at run time, and both must be found: a device that cannot
  // render is closed again.
  auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto render =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  ALCdevice* dev = openLoopback ? openLoopback(nullptr) : nullptr;
  if (!dev || !render) {
    Log::Warn("audio: cannot open a loopback output; the game runs silent");
    if (dev) alcCloseDevice(dev);
    return false;
  }
  // Key and value pairs ended by 0. Stereo float is what RenderFrames sizes its buffer for.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               frequencyHz,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               0};
  auto* device = new Device;
  device->device = dev;
  device->loopback = true;
  device->renderSamples = render;
  device->context = alcCreateContext(dev, attributes);
  return Install(device, "a loopback output");
}

std::vector<float> AudioSystem::RenderFrames(int frames) {
  if (!device_ || !device_->loopback || frames <= 0) return {};
  // Two floats a frame: 480 frames fill 960 floats.
  std::vector<float> out(size_t(frames) * 2);
  device_->renderSamples(device_->device, out.data(), frames);
  return out;
}

// The order matters. Sources first hand their voices back to freeVoices_, which are then deleted;
// only after that can the buffers go, as OpenAL keeps a buffer that is attached to a source. The
// context must stop being current before it is destroyed, and the device closes last.
void AudioSystem::Close() {
  if (!device_) return;
  for (AudioSource* s : sources_) s->ReleaseVoices();
  if (!freeVoices_.empty()) alDeleteSources(ALsizei(freeVoices_.size()), freeVoices_.data());
  freeVoices_.clear();
  if (!device_->buffers.empty()) {
    alDeleteBuffers(ALsizei(device_->buffers.size()), device_->buffers.data());
  }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(device_->context);
  alcCloseDevice(device_->device);
  delete device_;
  device_ = nullptr;
  ++generation_;  // buffers and voices of the old device are stale
  voicesInUse_ = 0;
}

void AudioSystem::RunSilent() {
  Close();
  triedDefault_ = true;
  Log::Info("audio: nobody listens (no window); the game runs silent");
}

uint32_t AudioSystem::AcquireVoice() {
  if (!device_) return 0;
  ALuint voice = 0;
  // Pooled voices come first and new ones are made only when the pool is empty, so no more than
  // kMaxVoices exist on a device.
  if (!freeVoices_.empty()) {
    voice = freeVoices_.back();
    freeVoices_.pop_back();
  } else if (voicesInUse_ < kMaxVoices) {
    // Clears an older error, so that the check below speaks for alGenSources alone.
    alGetError();
    alGenSources(1, &voice);
    if (alGetError() != AL_NO_ERROR) voice = 0;
    // Every voice plays relative to the listener: sources send only a direction.
    if (voice != 0) alSourcei(voice, AL_SOURCE_RELATIVE, AL_TRUE);
  }
  if (voice == 0) {
    if (!warnedNoVoices_) Log::Warn("audio: all voices busy; further sounds are dropped");
    warnedNoVoices_ = true;
    return 0;
  }
  ++voicesInUse_;
  return voice;
}

// Detaches the clip's buffer so that it can be deleted, and clears looping. Gain, pitch and
// position stay as they were; the next user sends its own.
void AudioSystem::ReleaseVoice(uint32_t voice) {
  if (!device_ || voice == 0) return;
  alSourceStop(voice);
  alSourcei(voice, AL_BUFFER, 0);
  alSourcei(voice, AL_LOOPING, AL_FALSE);
  freeVoices_.push_back(voice);
  --voicesInUse_;
}

uint32_t AudioSystem::BufferFor(AudioClip& clip) {
  if (!device_ || clip.samples() == 0) return 0;
  // The id is good only on the device it was made for; after a reopen the clip is uploaded again.
  if (clip.deviceBuffer != 0 && clip.deviceGeneration == generation_) return clip.deviceBuffer;
  ALuint buffer = 0;
  alGetError();
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) return 0;
  // For a clip made on demand this runs its maker unless the samples are loaded, and
  // ReleaseSamples below empties the referenced vector, so the upload must come first.
  const std::vector<int16_t>& pcm = clip.pcm();
  alBufferData(buffer, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
               ALsizei(pcm.size() * sizeof(int16_t)), clip.frequency());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    Log::Error("audio: cannot load clip '" + clip.name() + "'");
    return 0;
  }
  device_->buffers.push_back(buffer);
  clip.deviceBuffer = buffer;
  clip.deviceGeneration = generation_;
  // OpenAL keeps its own copy: a clip that can make its samples again lets them go.
  clip.ReleaseSamples();
  return buffer;
}

void AudioSystem::ReleaseBuffer(uint32_t buffer, uint32_t generation) {
  // An id of an earlier device may by now name another clip's buffer, so a generation mismatch
  // leaves it alone.
  if (!device_ || generation != generation_ || buffer == 0) return;
  auto& list = device_->buffers;
  auto it = std::find(list.begin(), list.end(), buffer);
  if (it == list.end()) return;
  list.erase(it);
  alDeleteBuffers(1, &buffer);
}

void AudioSystem::AddSource(AudioSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
    sources_.push_back(source);
  }
}

void AudioSystem::RemoveSource(AudioSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void AudioSystem::AddListener(AudioListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.push_back(listener);
  }
}

void AudioSystem::RemoveListener(AudioListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void AudioSystem::UpdateListener() {
  const Transform* hearing = nullptr;
  // listeners_ is in the order of enabling, so among the active ones the longest enabled wins.
  for (AudioListener* l : listeners_) {
    if (l->isActiveAndEnabled()) {
      hearing = &l->transform();
      break;
    }
  }
  if (!hearing) {
    if (GameObject* camera = GameObject::FindWithTag("MainCamera")) hearing = &camera->transform();
  }
  listenerPosition_ = hearing ? hearing->position() : Vector3(0);
  listenerRotation_ = hearing ? hearing->rotation() : Quaternion(1, 0, 0, 0);
}

void AudioSystem::SyncSources() {
  // A copy: syncing never adds or removes sources, but stay safe against it.
  std::vector<AudioSource*> sources = sources_;
  for (AudioSource* s : sources) s->SyncOutput();
}

double AudioSystem::clock() const {
  const double now = double(Time::unscaledTime());
  // Held from 10 s to 14 s, the clock stays at 10; at 15 s it reads 11, with 4 s in heldTotal_.
  return now - heldTotal_ - (held_ ? now - heldSince_ : 0.0);
}

void AudioSystem::SetHidden(bool hidden) {
  hidden_ = hidden;
  ApplyHold();
}

void AudioSystem::ApplyHold() {
  // Two reasons can overlap: the hold ends only when both are gone, and the check below keeps a
  // second reason from restarting heldSince_.
  const bool hold = hidden_ || Time::appPaused();
  if (hold == held_) return;
  const double now = double(Time::unscaledTime());
  if (hold) {
    heldSince_ = now;
  } else {
    heldTotal_ += now - heldSince_;
  }
  held_ = hold;
  std::vector<AudioSource*> sources = sources_;
  for (AudioSource* s : sources) s->HoldOutput(hold);
}

// One ducking sound on any source eases the groups down together; groups without ducking set
// return from StepDuck at once.
void AudioSystem::StepDucking(float seconds) {
  bool ducking = false;
  for (AudioSource* s : sources_) {
    if (s->soundsDucking()) {
      ducking = true;
      break;
    }
  }
  for (const std::string& name : AudioMixerGroup::Names()) {
    if (AudioMixerGroup* g = AudioMixerGroup::Find(name)) g->StepDuck(ducking, seconds);
  }
}

void AudioSystem::Render() {
  ApplyHold();
  const double now = double(Time::unscaledTime());
  // The first call has no earlier one to measure from and steps by 0.
  const float seconds = lastRender_ < 0 ? 0.0f : float(now - lastRender_);
  // Updated during a hold too, so that the held time does not land in the first duck step
  // afterwards.
  lastRender_ = now;
  if (!held_) StepDucking(seconds);
  UpdateListener();
  SyncSources();
}

// Listeners join on enabling and leave on disabling, so re-enabling one puts it at the end of the
// queue.
void AudioListener::OnEnable() { AudioSystem::Get().AddListener(this); }
void AudioListener::OnDisable() { AudioSystem::Get().RemoveListener(this); }

void RegisterAudioTypes() {
  AudioSource::StaticType();
  AudioListener::StaticType();
}

void InitAudio() { Engine::Get().Install(SystemId::Audio, &AudioSystem::Get()); }

}  // namespace mb

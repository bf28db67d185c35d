// The audio output: one OpenAL Soft device and context for the process, and the per-frame
// sync that moves sources with their objects (after LateUpdate and destroys, in the render
// phase of the tick).
//
// The default device opens when the first source wakes. If there is none (or it is the null
// output of a headless run), the game runs silent and says so in one log line; every source
// call keeps working. Programs that nobody hears (headless, offscreen) open none (RunSilent). Tests
// and tools open a loopback device instead, which mixes only when asked, so rendered samples can be
// checked exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/loop/engine.h"

namespace mb {

class AudioClip;
class AudioSource;
class AudioListener;

class AudioSystem final : public EngineSystem {
 public:
  static AudioSystem& Get();

  // Opens the default device unless a device is open or opening one already failed.
  bool EnsureOutput();
  // Opens the named device ("" = the default), closing the current one. False, with one log
  // line, when it cannot be opened: sounds then play silently.
  bool OpenDevice(const std::string& deviceName = "");
  // A loopback device mixing stereo float frames at `frequencyHz` only when RenderFrames asks.
  bool OpenLoopback(int frequencyHz = 44100);
  // Mixes `frames` frames of a loopback device: interleaved left/right, -1 ... 1. Empty when
  // the device is not a loopback device.
  std::vector<float> RenderFrames(int frames);
  // Closes the device; sources keep their state and play silently until one opens again.
  void Close();
  // Runs without a device for the rest of the process (headless and offscreen runs: nobody
  // listens), saying so in one log line. Clips that are made on demand are then never made.
  void RunSilent();

  bool hasOutput() const;
  bool isLoopback() const;
  int outputFrequency() const;  // Hz, 0 without a device

  // Listener pose used for 3D sound (updated every frame and when a source starts).
  Vector3 listenerPosition() const { return listenerPosition_; }
  Quaternion listenerRotation() const { return listenerRotation_; }
  void UpdateListener();

  // The whole output pauses while a full-screen ad is up (Time::appPaused) and while the window
  // or page is hidden, and goes on where it was when both are over: every voice pauses, sounds
  // started meanwhile wait, and the audio clock (silent runs' playback) stands still.
  void SetHidden(bool hidden);
  bool outputHeld() const { return held_; }
  // Seconds of unscaled time that the output has not stood paused.
  double clock() const;

  // Engine hook: per-frame sync of sources, the pause, and groups ducking under stingers.
  void Render() override;
  // Pushes every source's gains, pitch and position to the device now.
  void SyncSources();

  // Audio component use.
  uint32_t generation() const { return generation_; }  // changes with every device
  uint32_t AcquireVoice();                             // 0 when none is left
  void ReleaseVoice(uint32_t voice);
  uint32_t BufferFor(AudioClip& clip);  // uploads on first use; 0 without output
  void ReleaseBuffer(uint32_t buffer, uint32_t generation);
  void AddSource(AudioSource* source);
  void RemoveSource(AudioSource* source);
  void AddListener(AudioListener* listener);
  void RemoveListener(AudioListener* listener);

  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

 private:
  AudioSystem();
  ~AudioSystem() override;
  struct Device;
  bool Install(Device* device, const std::string& label);
  void ApplyHold();
  void StepDucking(float seconds);

  Device* device_ = nullptr;
  bool triedDefault_ = false;
  uint32_t generation_ = 1;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  std::vector<uint32_t> freeVoices_;
  int voicesInUse_ = 0;
  bool warnedNoVoices_ = false;
  Vector3 listenerPosition_{0};
  Quaternion listenerRotation_{1, 0, 0, 0};
  bool hidden_ = false;
  bool held_ = false;
  double heldSince_ = 0;    // unscaled seconds
  double heldTotal_ = 0;    // unscaled seconds the output stood paused before the current pause
  double lastRender_ = -1;  // unscaled seconds of the last Render
};

// Registers the audio component types (scene files can name them).
void RegisterAudioTypes();
// Installs the audio system in its row of the engine's system table (idempotent).
void InitAudio();

}  // namespace mb

// AudioClip: a sound in memory (16-bit PCM, mono or interleaved stereo) and the clip registry
// that scene files name clips through: {"clip": "EngineIdle"}.
//
// Names resolve to clips registered at run time (tests, tools) first, then to clips registered
// as makers (the game's synthesized sound set registers so), made on first use and kept for the
// process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/reflection.h"

namespace mb {

class AudioClip {
 public:
  // `pcm` holds frames * channels samples, interleaved. Channels is 1 or 2.
  AudioClip(std::string name, int frequencyHz, int channels, std::vector<int16_t> pcm);
  // A clip of known length whose samples are made by `make` when first needed (played on a
  // device, or pcm() read), and let go again once the device holds them: a run that nobody
  // hears never makes them. `make` must give frames * channels samples (shorter is padded with
  // silence, longer cut), the same every time.
  // `ready`, when given, says whether `make` would return at once (samples made on another
  // thread): a source played before then starts once they are, instead of waiting for them.
  AudioClip(std::string name, int frequencyHz, int channels, int frames,
            std::function<std::vector<int16_t>()> make, std::function<bool()> ready = nullptr);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }  // sample frames per second
  int channels() const { return channels_; }
  int samples() const { return frames_; }  // sample frames (per channel)
  float length() const {
    return frequency_ > 0 ? float(frames_) / float(frequency_) : 0.0f;
  }  // seconds
  // The samples (made now for a clip made on demand).
  const std::vector<int16_t>& pcm() const;
  // Whether the samples are in memory now.
  bool samplesLoaded() const { return loaded_; }
  // Whether pcm() would return without waiting for another thread.
  bool samplesReady() const { return loaded_ || !ready_ || ready_(); }
  // A clip made on demand lets its samples go (the device has them); others keep theirs.
  void ReleaseSamples();

  // The clip named `name`, or null. A name with a maker is made on its first request.
  static std::shared_ptr<AudioClip> Find(const std::string& name);
  // Makes `clip` findable by its name (replacing an earlier clip of that name).
  static void Register(std::shared_ptr<AudioClip> clip);
  static void Unregister(const std::string& name);
  // Makes `name` findable as the clip `make` returns, called on the first request only (the
  // clip is kept for the process). Registering a name again replaces its maker; a clip made
  // by the earlier one is kept.
  static void RegisterMaker(const std::string& name,
                            std::function<std::shared_ptr<AudioClip>()> make);

  // While it sounds, mixer groups that duck (AudioMixerGroup::setDucking) go down: stingers.
  bool ducks = false;

  // Audio system use: the output buffer of this clip for the current device.
  uint32_t deviceBuffer = 0;
  uint32_t deviceGeneration = 0;

 private:
  std::string name_;
  int frequency_;
  int channels_;
  int frames_;
  mutable std::vector<int16_t> pcm_;
  mutable bool loaded_ = true;
  std::function<std::vector<int16_t>()> make_;
  std::function<bool()> ready_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// In files a clip is {"clip": "Name"} (or null for none); an unknown name rejects the file.
template <>
struct FieldCodec<AudioClipPtr> {
  static void Read(const Json& j, AudioClipPtr& out, ReadContext& ctx);
  static Json Write(const AudioClipPtr& clip);
};

}  // namespace mb

/*
 * Holds the samples of a sound and resolves the clip names that scene files use. Samples are
 * either given up front or made by a callback on the first pcm() call, and the latter can be
 * dropped and made again. Find searches three tables in order: registered clips, clips already
 * made, then makers. FieldCodec reads through Find, so a name must be known before a file that
 * uses it is read.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <map>

#include "platform/audio/audio_system.h"

namespace mb {

namespace {

// Clips by name: those registered at run time, and those of makers once made.
struct ClipLibrary {
  std::map<std::string, AudioClipPtr> registered;
  std::map<std::string, std::function<AudioClipPtr()>> makers;
  std::map<std::string, AudioClipPtr> made;
  static ClipLibrary& Get() {
    // Never destroyed: clips release device buffers when they go, which must not race the
    // audio system's own teardown at exit.
    static ClipLibrary* library = new ClipLibrary;
    return *library;
  }
};

}  // namespace

AudioClip::AudioClip(std::string name, int frequencyHz, int channels, std::vector<int16_t> pcm)
    : name_(std::move(name)),
      frequency_(frequencyHz),
      channels_(channels == 2 ? 2 : 1),
      frames_(int(pcm.size() / size_t(channels == 2 ? 2 : 1))),
      pcm_(std::move(pcm)) {
  // Cuts a trailing partial frame: 5 stereo samples give 2 frames, so 4 samples stay.
  pcm_.resize(size_t(frames_) * size_t(channels_));
}

AudioClip::AudioClip(std::string name, int frequencyHz, int channels, int frames,
                     std::function<std::vector<int16_t>()> make, std::function<bool()> ready)
    : name_(std::move(name)),
      frequency_(frequencyHz),
      channels_(channels == 2 ? 2 : 1),
      frames_(std::max(frames, 0)),
      loaded_(false),
      make_(std::move(make)),
      ready_(std::move(ready)) {}

const std::vector<int16_t>& AudioClip::pcm() const {
  if (!loaded_) {
    pcm_ = make_ ? make_() : std::vector<int16_t>();
    // frames_ is fixed at construction, so the made samples are fitted to it; without a maker this
    // gives silence.
    pcm_.resize(size_t(frames_) * size_t(channels_));
    loaded_ = true;
  }
  return pcm_;
}

void AudioClip::ReleaseSamples() {
  if (!make_ || !loaded_) return;
  // Swapping with an empty vector gives the memory back, while clear() would keep the capacity.
  // References from pcm() see an empty vector afterwards.
  std::vector<int16_t>().swap(pcm_);
  loaded_ = false;
}

AudioClip::~AudioClip() {
  if (deviceBuffer != 0) AudioSystem::Get().ReleaseBuffer(deviceBuffer, deviceGeneration);
}

AudioClipPtr AudioClip::Find(const std::string& name) {
  ClipLibrary& lib = ClipLibrary::Get();
  if (auto it = lib.registered.find(name); it != lib.registered.end()) return it->second;
  if (auto it = lib.made.find(name); it != lib.made.end()) return it->second;
  auto maker = lib.makers.find(name);
  if (maker == lib.makers.end()) return nullptr;
  AudioClipPtr made = maker->second();
  // A null result is not kept, so the next Find of the name calls the maker again.
  if (made) lib.made[name] = made;
  return made;
}

void AudioClip::RegisterMaker(const std::string& name, std::function<AudioClipPtr()> make) {
  if (!make) return;
  ClipLibrary::Get().makers[name] = std::move(make);
}

void AudioClip::Register(AudioClipPtr clip) {
  if (!clip) return;
  ClipLibrary::Get().registered[clip->name()] = std::move(clip);
}

// A made clip or maker of the same name is found again afterwards; holders of the removed clip
// keep it alive.
void AudioClip::Unregister(const std::string& name) { ClipLibrary::Get().registered.erase(name); }

void FieldCodec<AudioClipPtr>::Read(const Json& j, AudioClipPtr& out, ReadContext& ctx) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  if (!j.is_object() || j.size() != 1 || !j.contains("clip") || !j["clip"].is_string()) {
    return ctx.Fail("a clip {\"clip\": \"Name\"} or null");
  }
  const std::string name = j["clip"].get<std::string>();
  AudioClipPtr clip = AudioClip::Find(name);
  if (!clip) return ctx.Fail("a known clip name (no clip named '" + name + "')");
  out = std::move(clip);
}

Json FieldCodec<AudioClipPtr>::Write(const AudioClipPtr& clip) {
  if (!clip) return nullptr;
  return Json{{"clip", clip->name()}};
}

}  // namespace mb

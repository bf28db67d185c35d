#include "audio/sound_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/core/log.h"
#include "platform/core/paths.h"

#ifndef MB_SOUND_RECIPE_KEY
#define MB_SOUND_RECIPE_KEY "unkeyed"
#endif

namespace mb {

namespace {

constexpr char kMagic[8] = {'M', 'B', 'S', 'N', 'D', '1', '\n', '\0'};

// Header: magic, the recipe key (64 hex characters, zero-padded), frames, channels, checksum.
struct Header {
  char magic[8];
  char key[64];
  uint32_t frames;
  uint32_t channels;
  uint64_t checksum;  // FNV-1a over the samples' bytes
};

uint64_t Checksum(const char* bytes, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= uint8_t(bytes[i]);
    h *= 1099511628211ull;
  }
  return h;
}

void KeyField(char (&field)[64]) {
  std::memset(field, 0, sizeof field);
  const char* key = SoundRecipeKey();
  std::memcpy(field, key, std::min(sizeof field, std::strlen(key)));
}

}  // namespace

const char* SoundRecipeKey() { return MB_SOUND_RECIPE_KEY; }

std::string SoundCacheDir() {
#ifdef __EMSCRIPTEN__
  return {};
#else
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/motorbike";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.cache/motorbike";
  return {};
#endif
}

std::vector<int16_t> CachedSamples(const std::string& dir, const std::string& name, int frames,
                                   int channels,
                                   const std::function<std::vector<int16_t>()>& make) {
  const size_t count = size_t(frames) * size_t(channels);
  const std::string path = dir.empty() ? "" : dir + "/" + name + ".pcm";
  if (!path.empty() && Paths::Exists(path)) {
    if (std::optional<std::string> bytes = Paths::ReadText(path);
        bytes && bytes->size() == sizeof(Header) + count * sizeof(int16_t)) {
      Header h;
      std::memcpy(&h, bytes->data(), sizeof h);
      Header want{};
      KeyField(want.key);
      const char* data = bytes->data() + sizeof h;
      if (std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 &&
          std::memcmp(h.key, want.key, sizeof want.key) == 0 && h.frames == uint32_t(frames) &&
          h.channels == uint32_t(channels) &&
          h.checksum == Checksum(data, count * sizeof(int16_t))) {
        std::vector<int16_t> samples(count);
        std::memcpy(samples.data(), data, count * sizeof(int16_t));
        return samples;
      }
    }
  }
  std::vector<int16_t> samples = make();
  samples.resize(count);
  if (path.empty()) return samples;
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  KeyField(h.key);
  h.frames = uint32_t(frames);
  h.channels = uint32_t(channels);
  const char* data = reinterpret_cast<const char*>(samples.data());
  h.checksum = Checksum(data, count * sizeof(int16_t));
  std::string file(sizeof h + count * sizeof(int16_t), '\0');
  std::memcpy(file.data(), &h, sizeof h);
  std::memcpy(file.data() + sizeof h, data, count * sizeof(int16_t));
  if (!Paths::MakeDirs(dir) || !Paths::WriteText(path, file)) {
    Log::Info("sound cache: cannot write " + path + "; the music is made again next run");
  }
  return samples;
}

}  // namespace mb

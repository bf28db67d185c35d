/*
 * Hands back 16-bit samples from a binary cache file when one matches, and otherwise calls the
 * supplied maker and stores what it made. CachedSamples builds the Header it expects; ReadCache
 * accepts a file only if its size, header fields and checksum all agree, and WriteCache saves new
 * samples under that same header. Any read that fails ends in synthesis. An empty directory
 * switches off both reading and writing.
 */
#include "audio/sound_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"

#ifndef MB_SOUND_RECIPE_KEY
#define MB_SOUND_RECIPE_KEY "unkeyed"
#endif

namespace mb {

namespace {

constexpr char kMagic[8] = {'M', 'B', 'S', 'N', 'D', '1', '\n', '\0'};

// Header: magic, the recipe key (64 hex characters, zero-padded), frames, channels, checksum.
struct Header {
  // The struct goes to disk as raw bytes, so changing a field's order or size changes the file
  // format. The fields fall at offsets 0, 8, 72, 76 and 80, which leaves no padding and makes 88
  // bytes.
  char magic[8];
  char key[64];
  uint32_t frames;
  uint32_t channels;
  uint64_t checksum;  // FNV-1a over the samples' bytes
};

uint64_t Checksum(const char* bytes, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) {
    // The cast keeps a negative char from sign-extending into the upper bits of the hash.
    h ^= uint8_t(bytes[i]);
    h *= 1099511628211ull;
  }
  return h;
}

void KeyField(char (&field)[64]) {
  // Zeroing first makes equal short keys compare equal over the whole field. A 64-character key
  // fills it with no terminator, so compare it with memcmp, not as a string.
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
  // Only an absolute path counts; an unset, empty or relative one falls through to HOME, which
  // must pass the same test.
  if (xdg && *xdg == '/') return std::string(xdg) + "/motorbike";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.cache/motorbike";
  return {};
#endif
}

namespace {

// The samples of a cache file that holds exactly what `want` describes, read straight into
// their vector (no copy of the file beside them); empty otherwise.
std::vector<int16_t> ReadCache(const std::string& path, const Header& want, size_t count) {
  std::error_code error;
  // The size is checked before anything is allocated: 1000 samples need exactly 88 + 2000 = 2088
  // bytes.
  if (!std::filesystem::is_regular_file(path, error) ||
      std::filesystem::file_size(path, error) != sizeof(Header) + count * sizeof(int16_t)) {
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  Header h;
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return {};
  if (std::memcmp(h.magic, want.magic, sizeof h.magic) != 0 ||
      std::memcmp(h.key, want.key, sizeof h.key) != 0 || h.frames != want.frames ||
      h.channels != want.channels) {
    return {};
  }
  std::vector<int16_t> samples(count);
  const size_t bytes = count * sizeof(int16_t);
  if (!in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(bytes))) return {};
  // The sum is checked against the file's own header, because the checksum in `want` is still zero
  // here.
  if (h.checksum != Checksum(reinterpret_cast<const char*>(samples.data()), bytes)) return {};
  return samples;
}

// Written beside the file and renamed over it, so that a reader (another copy of the game)
// never sees half a file.
bool WriteCache(const std::string& dir, const std::string& path, const Header& h,
                const std::vector<int16_t>& samples) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  // The process id keeps two running copies from writing to the same temporary file.
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(reinterpret_cast<const char*>(samples.data()),
              std::streamsize(samples.size() * sizeof(int16_t)));
    // Stream errors stick, so this one test also catches a failed open or an earlier failed write.
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  std::filesystem::rename(temporary, path, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

}  // namespace

std::vector<int16_t> CachedSamples(const std::string& dir, const std::string& name, int frames,
                                   int channels,
                                   const std::function<std::vector<int16_t>()>& make) {
  const size_t count = size_t(std::max(frames, 0)) * size_t(std::max(channels, 0));
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  KeyField(h.key);
  h.frames = uint32_t(frames);
  h.channels = uint32_t(channels);
  const std::string path = dir.empty() ? "" : dir + "/" + name + ".pcm";
  if (!path.empty() && count > 0) {
    std::vector<int16_t> cached = ReadCache(path, h, count);
    if (!cached.empty()) return cached;
  }
  std::vector<int16_t> samples = make();
  // Forces the length the header promises, padding with zeros or cutting, so that the size test
  // passes on the next read.
  samples.resize(count);
  if (path.empty()) return samples;
  h.checksum = Checksum(reinterpret_cast<const char*>(samples.data()), count * sizeof(int16_t));
  if (!WriteCache(dir, path, h, samples)) {
    Log::Info("sound cache: cannot write " + path + "; the music is made again next run");
  }
  return samples;
}

}  // namespace mb

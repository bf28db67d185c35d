/*
 * Converts clips to and from WAV byte strings. EncodeWav builds the header and samples in memory
 * and WriteWav saves that string, while DecodeWav walks the chunks of a string until it has a
 * format and samples. Values are split into bytes by shifting, so the little-endian layout does
 * not depend on the host.
 */
#include "platform/audio/wav_file.h"

#include <cstring>

#include "platform/core/paths.h"

namespace mb {

namespace {

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void Put16(std::string& out, uint16_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char(v >> 8));
}
uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  // The uint8_t cast stops bytes from 0x80 up from being sign-extended into the higher bits.
  // Callers check the bounds.
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
  return v;
}
uint16_t Get16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | (uint16_t(uint8_t(b[at + 1])) << 8));
}

}  // namespace

std::string EncodeWav(const AudioClip& clip) {
  const uint32_t dataBytes = uint32_t(clip.pcm().size() * 2);
  const uint16_t channels = uint16_t(clip.channels());
  const uint32_t rate = uint32_t(clip.frequency());
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // The RIFF size leaves out its own 8 bytes of id and size: 44 - 8 = 36, plus the samples.
  Put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, channels);
  Put32(out, rate);
  // Bytes per second: 44100 Hz stereo gives 176400.
  Put32(out, rate * channels * 2);
  Put16(out, uint16_t(channels * 2));
  Put16(out, 16);
  out += "data";
  Put32(out, dataBytes);
  for (int16_t s : clip.pcm()) Put16(out, uint16_t(s));
  return out;
}

AudioClipPtr DecodeWav(const std::string& bytes, const std::string& name, std::string& error) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    error = "not a RIFF WAVE file";
    return nullptr;
  }
  int channels = 0, rate = 0, bits = 0, format = 0;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = Get32(bytes, at + 4);
    const size_t body = at + 8;
    // The loop condition guarantees body <= bytes.size(), so this subtraction cannot wrap, whereas
    // body + size could where size_t is 32 bits.
    if (size > bytes.size() - body) {
      error = "chunk '" + id + "' runs past the end of the file";
      return nullptr;
    }
    // Longer format chunks are accepted and their extra fields ignored.
    if (id == "fmt " && size >= 16) {
      format = Get16(bytes, body);
      channels = Get16(bytes, body + 2);
      rate = int(Get32(bytes, body + 4));
      bits = Get16(bytes, body + 14);
    } else if (id == "data") {
      // The fields start at 0, so samples that arrive before a format chunk fail here too.
      if (format != 1 || bits != 16 || (channels != 1 && channels != 2) || rate <= 0) {
        error = "not 16-bit PCM mono or stereo (or data before fmt)";
        return nullptr;
      }
      std::vector<int16_t> pcm(size / 2);
      for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(Get16(bytes, body + 2 * i));
      return std::make_shared<AudioClip>(name, rate, channels, std::move(pcm));
    }
    // Chunks are padded to an even length: a size of 5 moves on by 6.
    at = body + size + (size & 1);
  }
  error = "no data chunk";
  return nullptr;
}

std::string WriteWav(const AudioClip& clip, const std::string& path) {
  if (!Paths::WriteText(path, EncodeWav(clip))) return "cannot write " + path;
  return {};
}

}  // namespace mb

// WAV files (16-bit PCM RIFF) for listening to the synthesized sounds outside the game.
#pragma once

#include <string>

#include "platform/audio/audio_clip.h"

namespace mb {

// The bytes of a canonical 44-byte-header PCM WAV file.
std::string EncodeWav(const AudioClip& clip);
// Reads a 16-bit PCM WAV; null with `error` set (what was wrong) otherwise.
AudioClipPtr DecodeWav(const std::string& bytes, const std::string& name, std::string& error);
// Writes `clip` to `path`; returns an error text naming the file, empty on success.
[[nodiscard]] std::string WriteWav(const AudioClip& clip, const std::string& path);

}  // namespace mb

// Audio tests run on a loopback device: nothing mixes until a test renders frames, so what a
// source did can be measured exactly.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"

namespace mb::test {

inline AudioClipPtr ToneClip(const std::string& name, float hz, float seconds,
                             float amplitude = 0.5f) {
  const int frames = int(seconds * 44100.0f);
  std::vector<int16_t> pcm(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    pcm[size_t(i)] = int16_t(amplitude * 32767.0f * std::sin(6.28318530718 * hz * i / 44100.0));
  }
  return std::make_shared<AudioClip>(name, 44100, 1, std::move(pcm));
}

// Root mean square of interleaved stereo frames; `channel` -1 for both.
inline float Rms(const std::vector<float>& frames, int channel = -1) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (channel >= 0 && int(i % 2) != channel) continue;
    sum += double(frames[i]) * frames[i];
    ++count;
  }
  return count ? float(std::sqrt(sum / double(count))) : 0.0f;
}

class AudioTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAudioTypes();
    InitAudio();
    ASSERT_TRUE(AudioSystem::Get().OpenLoopback(44100));
    tone = ToneClip("TestTone441", 441.0f, 1.0f);
    AudioClip::Register(tone);
  }
  void TearDown() override {
    EngineTest::TearDown();
    AudioSystem::Get().Close();
    AudioClip::Unregister("TestTone441");
  }
  static AudioSource* NewSource(const std::string& name = "Speaker") {
    return GameObject::Create(name)->AddComponent<AudioSource>();
  }
  // Mixes `frames` frames after letting a gain change settle over one mixer block.
  static std::vector<float> Settled(int frames = 4096) {
    AudioSystem::Get().RenderFrames(1024);
    return AudioSystem::Get().RenderFrames(frames);
  }
  AudioClipPtr tone;
};

}  // namespace mb::test

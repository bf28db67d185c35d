// The sound report: loudness as BS.1770 reads it, and every clip of the set held to the limits
// that stand in for the ear (no DC, no clicks at the ends of one-shots or at loop seams, no
// clipping), and the mix by loudness the README's table gives.
#include "audio/sound_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "audio/audio_manager.h"
#include "audio/audio_types.h"
#include "audio/sound_bank.h"
#include "audio/sound_mix.h"
#include "engine_fixture.h"
#include "platform/audio/audio_mixer_group.h"
#include "platform/audio/audio_system.h"
#include "platform/loop/resources.h"

namespace mb {
namespace {

std::vector<float> Sine(float hz, float amplitude, float seconds, int channels) {
  const int frames = int(seconds * 48000);
  std::vector<float> out(size_t(frames) * size_t(channels));
  for (int i = 0; i < frames; ++i) {
    const float v = amplitude * float(std::sin(6.283185307179586 * hz * i / 48000.0));
    for (int c = 0; c < channels; ++c) out[size_t(i * channels + c)] = v;
  }
  return out;
}

TEST(SoundReportTest, LoudnessReadsAsTheRecommendationSays) {
  struct Case {
    const char* what;
    std::vector<float> samples;
    int channels;
    float lufs;
  };
  std::vector<float> halfSilent = Sine(997, 0.1f, 4, 1);
  for (size_t i = halfSilent.size() / 2; i < halfSilent.size(); ++i) halfSilent[i] = 0;
  const Case cases[] = {
      // A 997 Hz sine at full scale on one channel reads -3.01 LUFS.
      {"997 Hz at -20 dBFS, mono", Sine(997, 0.1f, 4, 1), 1, -23.01f},
      {"the same on both channels", Sine(997, 0.1f, 4, 2), 2, -20.0f},
      // The K-weighting's shelf lifts 10 kHz by 3.35 dB over 997 Hz; its high-pass takes 9 dB
      // off 30 Hz.
      {"10 kHz at -20 dBFS", Sine(10000, 0.1f, 4, 1), 1, -19.66f},
      {"30 Hz at -20 dBFS", Sine(30, 0.1f, 4, 1), 1, -32.0f},
      // The absolute gate leaves the silent blocks out (ungated, -26 LUFS); the blocks across
      // the edge count.
      {"half of it silent", halfSilent, 1, -23.35f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(IntegratedLoudness(c.samples, c.channels, 48000, false), c.lufs, 0.1f) << c.what;
  }
  EXPECT_EQ(IntegratedLoudness(std::vector<float>(48000, 0.0f), 1, 48000, false), -200.0f);
}

TEST(SoundReportTest, MeasuresEdgesDcAndSeams) {
  // A loop of a 441 Hz sine cut off a quarter cycle early, offset by 0.01: its seam jumps.
  std::vector<int16_t> pcm(44100 - 25);
  for (size_t i = 0; i < pcm.size(); ++i) {
    pcm[i] = int16_t(
        std::lround(16384 * (0.01 + std::sin(6.283185307179586 * 441 * double(i) / 44100.0))));
  }
  const ClipLevels m = MeasureClip(AudioClip("Cut", 44100, 1, pcm), true);
  EXPECT_NEAR(m.dc, 0.005f, 0.001f);
  EXPECT_NEAR(m.peakDb, -6.0f, 0.2f);
  EXPECT_NEAR(m.rmsDb, -9.0f, 0.2f);
  EXPECT_GT(m.seamStep, 0.4f);
  EXPECT_LT(m.medianStep, 0.05f);
  const std::vector<std::string> faults = LimitFaults(m);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_NE(faults[0].find("DC offset"), std::string::npos);
  EXPECT_NE(faults[1].find("seam step"), std::string::npos);
  // As a one-shot its first sample is fine (0.005) and its last is not.
  const std::vector<std::string> oneShot =
      LimitFaults(MeasureClip(AudioClip("Cut", 44100, 1, pcm), false));
  ASSERT_EQ(oneShot.size(), 2u);
  EXPECT_NE(oneShot[1].find("last sample"), std::string::npos);
}

class SoundSetTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SoundBank::RegisterClips();
  }
  // Every clip measured once for the suite.
  static const std::map<std::string, ClipLevels>& Levels() {
    static const std::map<std::string, ClipLevels> levels = [] {
      std::map<std::string, ClipLevels> m;
      for (const std::string& n : SoundBank::Names()) {
        m[n] = MeasureClip(*SoundBank::Make(n), SoundBank::IsLoop(n));
      }
      return m;
    }();
    return levels;
  }
};

TEST_F(SoundSetTest, EveryClipKeepsToTheLimits) {
  for (const auto& [name, m] : Levels()) {
    std::string faults;
    for (const std::string& f : LimitFaults(m)) faults += f + "; ";
    EXPECT_TRUE(faults.empty()) << name << ": " << faults;
  }
}

TEST_F(SoundSetTest, TheMixKeepsItsRoles) {
  ApplySoundMix();
  std::map<std::string, float> played;
  for (const MixLine& line : MixLines()) {
    ASSERT_TRUE(Levels().count(line.clip)) << line.clip;
    ASSERT_NE(AudioMixerGroup::Find(line.group), nullptr) << line.group;
    played[line.clip] = PlayedLufs(Levels().at(line.clip), line);
  }
  EXPECT_NEAR(played["Music"], -23.0f, 1.0f);
  // Clear and fail stingers equally loud; both over the engine at full throttle.
  EXPECT_NEAR(played["LevelClear"], played["LevelFail"], 1.0f);
  for (const char* stinger : {"LevelClear", "LevelFail", "Crash"}) {
    EXPECT_GT(played[stinger], played["EngineHigh"] + 2.0f) << stinger;
  }
  // Coins audible over the engine; the music under the effects.
  EXPECT_GT(played["Coin"], played["EngineHigh"] + 2.0f);
  for (const char* effect : {"Coin", "LevelClear", "EngineHigh", "HealthDown"}) {
    EXPECT_GT(played[effect], played["Music"]) << effect;
  }
  // Interface sounds soft: under the stingers.
  EXPECT_LT(played["ButtonClick"], played["LevelClear"] - 3.0f);
  for (const GroupVolume& g : SoundMixGroups()) AudioMixerGroup::Find(g.group)->setVolume(1);
}

// The report's source volumes are the audio manager's.
TEST_F(SoundSetTest, TheMixLinesUseTheAudioManagersVolumes) {
  RegisterAudioTypes();
  RegisterGameAudioTypes();
  std::string error;
  GameObject* manager = Resources::LoadTemplate("AudioManager", error);
  ASSERT_NE(manager, nullptr) << error;
  int checked = 0;
  for (const MixLine& line : MixLines()) {
    for (const AudioItem& item : manager->GetComponent<AudioManager>()->AudioList) {
      if (item.clip.empty() || !item.clip.front() || item.clip.front()->name() != line.clip) {
        continue;
      }
      EXPECT_FLOAT_EQ(item.volume, line.sourceVolume) << line.role;
      ++checked;
    }
  }
  EXPECT_GE(checked, 10);
}

}  // namespace
}  // namespace mb

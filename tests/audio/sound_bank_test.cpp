// The synthesized sound set: audible, unclipped, seamless loops, band-limited engine layers.
#include "audio/sound_bank.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "audio/sound_cache.h"
#include "platform/core/paths.h"

namespace mb {
namespace {

// Every test here finds the sound set by name, as scene files do.
class SoundSet : public ::testing::Environment {
 public:
  void SetUp() override {
    // The music reads and writes its cache: a folder of the test run, not the user's.
    setenv("XDG_CACHE_HOME", (testing::TempDir() + "mb_sound_bank_cache").c_str(), 1);
    SoundBank::RegisterClips();
  }
};
::testing::Environment* const kSoundSet = ::testing::AddGlobalTestEnvironment(new SoundSet);

std::vector<float> MonoOf(const AudioClip& c) {
  std::vector<float> m(size_t(c.samples()));
  for (int i = 0; i < c.samples(); ++i) {
    float s = 0;
    for (int k = 0; k < c.channels(); ++k) s += c.pcm()[size_t(i * c.channels() + k)];
    m[size_t(i)] = s / float(c.channels()) / 32768.0f;
  }
  return m;
}

// Every built-in clip, made once for the whole suite.
const std::vector<AudioClipPtr>& AllClips() {
  static const std::vector<AudioClipPtr> clips = [] {
    std::vector<AudioClipPtr> v;
    for (const std::string& n : SoundBank::Names()) v.push_back(AudioClip::Find(n));
    return v;
  }();
  return clips;
}

TEST(SoundBankTest, EveryClipIsAudibleUnclippedAndNamedAfterItsId) {
  std::set<std::string> names;
  for (const AudioClipPtr& c : AllClips()) {
    ASSERT_NE(c, nullptr);
    names.insert(c->name());
    const std::vector<float> m = MonoOf(*c);
    double sum = 0;
    float peak = 0;
    for (float v : m) {
      sum += double(v) * v;
      peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(std::sqrt(sum / double(m.size())), 0.02) << c->name();
    EXPECT_LT(peak, 0.99f) << c->name();
    EXPECT_EQ(c->frequency(), 44100) << c->name();
  }
  EXPECT_EQ(names.size(), SoundBank::Names().size());
  EXPECT_EQ(AudioClip::Find("NoSuchSound"), nullptr);
}

// A loop is seamless when the step across its seam looks like any step inside it: the
// curvature across the seam is no larger than the clip's usual largest curvatures.
TEST(SoundBankTest, LoopsRepeatWithoutASeam) {
  for (const AudioClipPtr& c : AllClips()) {
    if (!SoundBank::IsLoop(c->name())) continue;
    const std::vector<float> m = MonoOf(*c);
    const size_t n = m.size();
    std::vector<float> curvature(n);
    for (size_t i = 0; i < n; ++i) {
      curvature[i] = std::fabs(m[(i + 1) % n] - 2 * m[i] + m[(i + n - 1) % n]);
    }
    const float seam = std::max(curvature[0], curvature[n - 1]);
    std::vector<float> sorted(curvature.begin() + 1, curvature.end() - 1);
    std::sort(sorted.begin(), sorted.end());
    const float usual = sorted[size_t(double(sorted.size()) * 0.999)];
    EXPECT_LE(seam, usual) << c->name();
  }
}

TEST(SoundBankTest, OneShotsEndInSilenceAndKeepToTheirLengths) {
  struct Case {
    const char* name;
    float maxSeconds;
  } cases[] = {{"ButtonClick", 0.15f}, {"PlayButton", 0.5f}, {"GearShift", 0.3f},
               {"Coin", 1.0f},         {"HealthDown", 0.8f}, {"Hurt", 0.6f},
               {"LevelClear", 2.0f},   {"LevelFail", 2.0f},  {"Sparkle", 2.0f},
               {"FailDrop", 2.0f},     {"Crash", 2.0f}};
  for (const Case& c : cases) {
    AudioClipPtr clip = AudioClip::Find(c.name);
    ASSERT_NE(clip, nullptr) << c.name;
    EXPECT_FALSE(SoundBank::IsLoop(c.name));
    EXPECT_LT(clip->length(), c.maxSeconds) << c.name;
    EXPECT_EQ(clip->pcm().back(), 0) << c.name;
  }
}

// The bike pitches its engine layers up to about 3: content above a third of the Nyquist
// frequency would fold back as harsh aliasing there.
TEST(SoundBankTest, EngineLayersStayBandLimitedForPitchThree) {
  for (const char* name : {"EngineIdle", "EngineLow", "EngineHigh"}) {
    const std::vector<float> m = MonoOf(*AudioClip::Find(name));
    // Energy of the signal's step-to-step difference weights high frequencies by (2 sin(w/2))^2;
    // a band limit at 7.35 kHz keeps it well below the signal's own energy.
    double energy = 0, diffEnergy = 0;
    for (size_t i = 1; i < m.size(); ++i) {
      energy += double(m[i]) * m[i];
      diffEnergy += double(m[i] - m[i - 1]) * (m[i] - m[i - 1]);
    }
    // (2 sin(pi * 7350 / 44100))^2 = 0.25: a signal wholly below 7.35 kHz stays under that.
    EXPECT_LT(diffEnergy / energy, 0.1) << name;
  }
}

// Runs that nobody hears never make the samples, so the lengths the game sees must be the
// recipes' own without making them.
TEST(SoundBankTest, ClipsMadeOnDemandHaveTheirRecipesLengthBeforeTheirSamples) {
  for (const std::string& n : SoundBank::Names()) {
    AudioClipPtr onDemand = SoundBank::MakeOnDemand(n);
    ASSERT_NE(onDemand, nullptr) << n;
    EXPECT_FALSE(onDemand->samplesLoaded()) << n;
    const AudioClipPtr& made = *std::find_if(AllClips().begin(), AllClips().end(),
                                             [&](const AudioClipPtr& c) { return c->name() == n; });
    EXPECT_EQ(onDemand->samples(), made->samples()) << n;
    EXPECT_EQ(onDemand->channels(), made->channels()) << n;
    EXPECT_EQ(onDemand->ducks, SoundBank::IsStinger(n)) << n;
  }
  // The stingers the music ducks under.
  for (const char* n : {"LevelClear", "LevelFail", "Crash"}) EXPECT_TRUE(SoundBank::IsStinger(n));
  for (const char* n : {"Coin", "EngineHigh", "Music"}) EXPECT_FALSE(SoundBank::IsStinger(n));
  // Made on demand, a clip's samples are the recipe's.
  AudioClipPtr coin = SoundBank::MakeOnDemand("Coin");
  EXPECT_EQ(coin->pcm(), AudioClip::Find("Coin")->pcm());
}

// Made ahead on a worker (as a window does at start), a clip's first play takes the worker's
// samples: they must be its recipe's, under its own name.
TEST(SoundBankTest, EffectsMadeAheadAreTheirRecipesSamples) {
  SoundBank::PrefetchEffects();
  SoundBank::WaitForEffects();
  for (const AudioClipPtr& made : AllClips()) {
    if (made->name() == "Music") continue;
    AudioClipPtr ahead = SoundBank::MakeOnDemand(made->name());
    EXPECT_EQ(ahead->pcm(), made->pcm()) << made->name();
  }
}

TEST(SoundCacheTest, KeepsSamplesOfThisRecipeAndRemakesAnythingElse) {
  const std::string dir = testing::TempDir() + "mb_sound_cache_" + std::to_string(::getpid());
  int made = 0;
  auto make = [&made] {
    ++made;
    std::vector<int16_t> v(200);
    for (size_t i = 0; i < v.size(); ++i) v[i] = int16_t(i * 7);
    return v;
  };
  const std::vector<int16_t> first = CachedSamples(dir, "Tune", 100, 2, make);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(CachedSamples(dir, "Tune", 100, 2, make), first);
  EXPECT_EQ(made, 1);  // read back
  // Another length, or a damaged file, is made again.
  EXPECT_EQ(CachedSamples(dir, "Tune", 50, 2, make).size(), 100u);
  EXPECT_EQ(made, 2);
  std::string bytes = *Paths::ReadText(dir + "/Tune.pcm");
  bytes[bytes.size() - 3] ^= 0x55;
  ASSERT_TRUE(Paths::WriteText(dir + "/Tune.pcm", bytes));
  EXPECT_EQ(CachedSamples(dir, "Tune", 50, 2, make).size(), 100u);
  EXPECT_EQ(made, 3);
  ASSERT_TRUE(Paths::WriteText(dir + "/Tune.pcm", bytes.substr(0, 40)));
  CachedSamples(dir, "Tune", 50, 2, make);
  EXPECT_EQ(made, 4);
  // No folder: no cache.
  CachedSamples("", "Tune", 50, 2, make);
  CachedSamples("", "Tune", 50, 2, make);
  EXPECT_EQ(made, 6);
  EXPECT_EQ(std::string(SoundRecipeKey()).size(), 64u);
}

TEST(SoundBankTest, MusicIsAStereoLoopOfAMinuteOrMore) {
  AudioClipPtr music = AudioClip::Find("Music");
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(SoundBank::IsLoop("Music"));
  EXPECT_EQ(music->channels(), 2);
  EXPECT_GE(music->length(), 60.0f);
  // Found twice, made once.
  EXPECT_EQ(AudioClip::Find("Music"), music);
}

}  // namespace
}  // namespace mb

// The audio rules the game relies on, scene-file fields, and silent runs.
#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "platform/audio/audio_mixer_group.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"

namespace mb {
namespace {

using test::AudioTest;

// Checks what AudioSource promises the game: when a clip starts, stops, restarts or loops, how
// one-shots mix with it, and what a scene file may set. The AudioTest cases use the loopback
// device, where playback advances by rendering frames, so 44100 frames are one second, the exact
// length of `tone`. The SilentAudioTest cases open no loopback device and let time pass with Run
// or Tick instead.
TEST_F(AudioTest, NewSourceIs2dFullVolumeUnpitchedNotLoopingStopped) {
  AudioSource* s = NewSource();
  EXPECT_EQ(s->spatialBlend(), 0.0f);
  EXPECT_EQ(s->volume(), 1.0f);
  EXPECT_EQ(s->pitch(), 1.0f);
  EXPECT_FALSE(s->loop());
  EXPECT_FALSE(s->mute());
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->clip(), nullptr);
  EXPECT_EQ(s->outputAudioMixerGroup(), nullptr);
}

TEST_F(AudioTest, SettingAnotherClipStopsThePlayingSourceTheSameClipDoesNot) {
  AudioSource* s = NewSource();
  s->setClip(tone);
  s->Play();
  ASSERT_TRUE(s->isPlaying());
  s->setClip(tone);  // the bike re-assigns its surface clip every step
  EXPECT_TRUE(s->isPlaying());
  // A different clip object is what stops the source.
  s->setClip(test::ToneClip("Other", 300, 0.5f));
  EXPECT_FALSE(s->isPlaying());
  // Settled throws away 1024 frames first, so the fade of the stopped sound is not measured as
  // sound.
  EXPECT_LT(test::Rms(test::AudioTest::Settled()), 1e-4f);
}

TEST_F(AudioTest, PlayOnAPlayingSourceRestartsIt) {
  AudioSource* s = NewSource();
  s->setClip(tone);
  s->Play();
  // 22050 of 44100 frames a second: half way through the one-second tone.
  AudioSystem::Get().RenderFrames(22050);
  EXPECT_NEAR(s->time(), 0.5f, 0.05f);
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  // Nothing was rendered since the second Play, so the position must be back at the start.
  EXPECT_LT(s->time(), 0.01f);
}

TEST_F(AudioTest, LoopFlagAppliesToTheOwnClipNotToOneShots) {
  AudioSource* s = NewSource();
  s->setLoop(true);
  s->PlayOneShot(tone);
  EXPECT_EQ(s->oneShotCount(), 1);
  EXPECT_FALSE(s->isPlaying());  // one-shots are not the source's own clip
  // The tone's whole length plus some slack. Had the loop flag reached the one-shot, it would
  // still be counted and heard.
  AudioSystem::Get().RenderFrames(44100 + 4096);
  EXPECT_EQ(s->oneShotCount(), 0);
  EXPECT_LT(test::Rms(AudioSystem::Get().RenderFrames(2048)), 1e-4f);

  s->setClip(tone);
  s->Play();
  // More than two lengths of the tone, so only a looping clip can still be playing.
  AudioSystem::Get().RenderFrames(2 * 44100 + 4096);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_GT(test::Rms(AudioSystem::Get().RenderFrames(2048)), 0.05f);
}

TEST_F(AudioTest, OneShotsOverlapEachOtherAndTheOwnClip) {
  AudioSource* s = NewSource();
  s->setClip(tone);
  s->Play();
  s->PlayOneShot(tone);
  s->PlayOneShot(tone);
  EXPECT_EQ(s->oneShotCount(), 2);
  EXPECT_TRUE(s->isPlaying());
  // Three copies of one tone in phase: three times the level of one.
  const float three = test::Rms(AudioSystem::Get().RenderFrames(4096));
  // Stop has to end the one-shots too. If they played on, the second measurement would also hold
  // three copies and the ratio would be near 1 instead of 3.
  s->Stop();
  s->Play();
  const float one = test::Rms(AudioSystem::Get().RenderFrames(4096));
  EXPECT_NEAR(three / one, 3.0f, 0.3f);
}

TEST_F(AudioTest, DisablingStopsAndPlayOnAwakePlaysWhenEnabledAgain) {
  AudioSource* s = NewSource();
  s->setClip(tone);
  s->setPlayOnAwake(true);
  s->Play();
  s->gameObject().SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  // No Play call follows: enabling the object is enough to start the clip again, because
  // playOnAwake is set.
  s->gameObject().SetActive(true);
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, SceneFileNamesClipsAndGroupsAndPlaysOnAwake) {
  LoadScene(R"({"objects": [{"name": "Radio", "components": [{"type": "AudioSource",
      "clip": {"clip": "TestTone441"}, "volume": 0.5, "pitch": 1.5, "loop": true,
      "playOnAwake": true, "spatialBlend": 1, "minDistance": 4, "maxDistance": 50,
      "outputAudioMixerGroup": "Music"}]}]})");
  auto* s = GameObject::Find("Radio")->GetComponent<AudioSource>();
  ASSERT_NE(s, nullptr);
  // The name resolves to the very clip object the fixture registered, not to a copy.
  EXPECT_EQ(s->clip(), tone);
  EXPECT_EQ(s->volume(), 0.5f);
  EXPECT_EQ(s->pitch(), 1.5f);
  EXPECT_TRUE(s->loop());
  EXPECT_EQ(s->spatialBlend(), 1.0f);
  EXPECT_EQ(s->minDistance(), 4.0f);
  EXPECT_EQ(s->maxDistance(), 50.0f);
  EXPECT_EQ(s->outputAudioMixerGroup(), AudioMixerGroup::Find("Music"));
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, SceneFileRejectsUnknownClipsAndGroupsWithThePlace) {
  // In turn: a clip name nobody registered, a bare string where an object is required, and a
  // misspelt group, whose error lists the valid names.
  struct Case {
    const char* field;
    const char* expected;
  } cases[] = {{R"("clip": {"clip": "NoSuchClip"})", "no clip named 'NoSuchClip'"},
               {R"("clip": "TestTone441")", "{\"clip\": \"Name\"}"},
               {R"("outputAudioMixerGroup": "Musik")", "one of Master, Music, SFX, Vehicle"}};
  for (const Case& c : cases) {
    // Each field is spliced in as raw JSON after the type, so the cases differ only in that one
    // bad member.
    const std::string text = std::string(R"({"objects": [{"name": "A", "components": [{"type": )"
                                         R"("AudioSource", )") +
                             c.field + "}]}]}";
    std::string error;
    EXPECT_FALSE(SceneFile::LoadIntoSceneFromText(text, "bad-scene", error)) << c.field;
    // The error gives the place as a path with indices from zero: first object, first component.
    EXPECT_NE(error.find("/objects/0/components/0"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // A rejected scene leaves no half-built object behind.
    EXPECT_EQ(GameObject::Find("A"), nullptr);
  }
}

// No device at all: one log line, and every call keeps working with playback timed in real
// time, so game code that polls isPlaying behaves as with sound.
class SilentAudioTest : public test::EngineTest {
 protected:
  // Unlike AudioTest, this opens no device and registers no tone; each test opens the output it is
  // about.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAudioTypes();
    InitAudio();
  }
  void TearDown() override {
    EngineTest::TearDown();
    AudioSystem::Get().Close();
  }
};

TEST_F(SilentAudioTest, MissingDeviceRunsSilentWithOneLogLine) {
  // Capturing starts before the device is opened, so that what opening logs is counted.
  LogCapture log;
  EXPECT_FALSE(AudioSystem::Get().OpenDevice("No Such Audio Device"));
  auto clip = test::ToneClip("Short", 441, 0.5f);
  AudioSource* a = GameObject::Create("A")->AddComponent<AudioSource>();
  AudioSource* b = GameObject::Create("B")->AddComponent<AudioSource>();
  a->setClip(clip);
  a->Play();
  b->PlayOneShot(clip);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_EQ(b->oneShotCount(), 1);
  // The clip lasts 0.5 s: it is still playing after 0.3 s and over after 0.6 s, for the own clip
  // and the one-shot alike.
  Run(0.3f);
  EXPECT_TRUE(a->isPlaying());
  Run(0.3f);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_EQ(b->oneShotCount(), 0);
  a->setLoop(true);
  a->Play();
  // Twice the clip's length, so the loop flag must hold without a device as well.
  Run(1.0f);
  EXPECT_TRUE(a->isPlaying());

  int audioLines = 0;
  for (const LogLine& line : log.Lines())
    audioLines += line.text.find("audio") != std::string::npos;
  EXPECT_EQ(audioLines, 1);
  EXPECT_TRUE(log.Contains("runs silent"));
}

TEST_F(SilentAudioTest, HeadlessNullOutputSaysSoInOneLine) {
  const char* drivers = std::getenv("ALSOFT_DRIVERS");
  // The null check comes first because building a std::string from a null pointer is undefined.
  // With another driver the output would not be the null one this test expects.
  if (!drivers || std::string(drivers) != "null") GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
  LogCapture log;
  ASSERT_TRUE(AudioSystem::Get().OpenDevice());
  AudioSource* a = GameObject::Create("A")->AddComponent<AudioSource>();
  a->setClip(test::ToneClip("Short", 441, 0.5f));
  a->Play();
  Tick(3);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "null output"));
  // Stricter than the test above: this counts every captured line, not just those mentioning
  // audio, and playing for three ticks must add none.
  EXPECT_EQ(log.Lines().size(), 1u);
}

}  // namespace
}  // namespace mb

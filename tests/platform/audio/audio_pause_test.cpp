// The output as a whole: paused under a full-screen ad and while the window is hidden (and going
// on where it was), groups ducking under stingers, and clips whose samples are made on demand.
#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "platform/audio/audio_mixer_group.h"
#include "platform/loop/time.h"

namespace mb {
namespace {

using test::AudioTest;
using test::Rms;

class AudioPauseTest : public AudioTest {
 protected:
  void TearDown() override {
    Time::setAppPaused(false);
    AudioSystem::Get().SetHidden(false);
    if (AudioMixerGroup* music = AudioMixerGroup::Find("Music")) music->setDucking(1, 0.2f);
    AudioTest::TearDown();
  }
};

TEST_F(AudioPauseTest, AdsAndAHiddenWindowPauseEverySoundWhichGoesOnWhereItWas) {
  struct Case {
    const char* what;
    void (*pause)(bool);
  };
  const Case cases[] = {
      {"a full-screen ad", [](bool on) { Time::setAppPaused(on); }},
      {"a hidden window", [](bool on) { AudioSystem::Get().SetHidden(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioSource* loop = NewSource("Loop");
    loop->setClip(tone);
    loop->setLoop(true);
    loop->Play();
    AudioSource* shots = NewSource("Shots");
    shots->PlayOneShot(tone);
    Tick();
    EXPECT_GT(Rms(Settled()), 0.1f);

    c.pause(true);
    Tick(2);  // the ad's pause acts from the next tick
    EXPECT_TRUE(AudioSystem::Get().outputHeld());
    EXPECT_LT(Rms(Settled()), 1e-4f);
    const float at = loop->time();
    // The game sees its sounds as playing; a sound started now waits for the output.
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_EQ(shots->oneShotCount(), 1);
    AudioSource* late = NewSource("Late");
    late->setClip(tone);
    late->Play();
    EXPECT_TRUE(late->isPlaying());
    EXPECT_LT(Rms(Settled()), 1e-4f);
    EXPECT_FLOAT_EQ(loop->time(), at);

    c.pause(false);
    Tick(2);
    EXPECT_FALSE(AudioSystem::Get().outputHeld());
    EXPECT_GT(Rms(Settled()), 0.1f);
    EXPECT_NEAR(loop->time(), at + 5120.0f / 44100.0f, 0.01f);  // on from where it was
    Destroy(&loop->gameObject());
    Destroy(&shots->gameObject());
    Destroy(&late->gameObject());
    Tick();
  }
}

TEST_F(AudioPauseTest, WithoutADeviceTheClockStandsStillWhileHeld) {
  AudioSystem::Get().RunSilent();
  AudioSource* s = NewSource();
  s->setClip(test::ToneClip("Half", 441, 0.5f));
  s->Play();
  Run(0.3f);
  AudioSystem::Get().SetHidden(true);
  Run(1.0f);
  EXPECT_TRUE(s->isPlaying());  // 0.3 s of 0.5 s played
  AudioSystem::Get().SetHidden(false);
  Run(0.3f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioPauseTest, TheMusicDucksEvenlyUnderAStingerAndComesBack) {
  AudioMixerGroup* music = AudioMixerGroup::Find("Music");
  music->setDucking(0.5f, 0.2f);
  AudioSource* track = NewSource("Track");
  track->setOutputAudioMixerGroup(music);
  track->setClip(tone);
  track->setLoop(true);
  track->Play();
  Tick();
  EXPECT_FLOAT_EQ(music->duck(), 1.0f);

  auto stinger = test::ToneClip("Stinger", 661, 0.5f);
  stinger->ducks = true;
  NewSource("Stingers")->PlayOneShot(stinger);
  Run(0.1f);
  // Halfway in decibels: -3 dB.
  EXPECT_NEAR(20 * std::log10(music->duck()), -3.0f, 0.6f);
  Run(0.2f);
  EXPECT_FLOAT_EQ(music->duck(), 0.5f);
  EXPECT_NEAR(music->effectiveVolume(), 0.5f, 1e-4f);
  // The loopback device plays only what is rendered: past the stinger's end, then the ease up.
  AudioSystem::Get().RenderFrames(26460);
  Run(0.3f);
  EXPECT_FLOAT_EQ(music->duck(), 1.0f);
  // A group without ducking never moves.
  EXPECT_FLOAT_EQ(AudioMixerGroup::Find("SFX")->duck(), 1.0f);
}

TEST_F(AudioPauseTest, AClipMadeOnDemandIsMadeWhenPlayedAndLetGoOnceTheDeviceHasIt) {
  int made = 0;
  auto clip = std::make_shared<AudioClip>("Lazy", 44100, 1, 22050, [&made] {
    ++made;
    return test::ToneClip("x", 441, 0.5f)->pcm();
  });
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);
  EXPECT_FALSE(clip->samplesLoaded());
  AudioSource* s = NewSource();
  s->setClip(clip);
  s->setLoop(true);
  s->Play();
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(clip->samplesLoaded());  // OpenAL holds them
  EXPECT_GT(Rms(Settled()), 0.1f);
  EXPECT_EQ(clip->pcm().size(), 22050u);  // made again when read
  EXPECT_EQ(made, 2);
  // Samples made on another thread: a source played before they are ready starts once they
  // are, from its start, and the game sees it playing meanwhile.
  bool ready = false;
  auto later = std::make_shared<AudioClip>(
      "Later", 44100, 1, 22050, [] { return test::ToneClip("y", 441, 0.5f)->pcm(); },
      [&ready] { return ready; });
  AudioSource* waiting = NewSource("Waiting");
  waiting->setClip(later);
  waiting->setLoop(true);
  s->Stop();
  waiting->Play();
  EXPECT_TRUE(waiting->isPlaying());
  Tick();
  EXPECT_LT(Rms(Settled()), 1e-4f);
  ready = true;
  Tick();
  EXPECT_GT(Rms(Settled()), 0.1f);
  EXPECT_TRUE(waiting->isPlaying());
  // Without a device nothing is ever made.
  AudioSystem::Get().RunSilent();
  auto silent = std::make_shared<AudioClip>("Unheard", 44100, 1, 4410, [&made] {
    ++made;
    return std::vector<int16_t>(4410, 1);
  });
  NewSource("Quiet")->PlayOneShot(silent);
  Run(0.2f);
  EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace mb

// What reaches the speakers, captured from a loopback device.
#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_mixer_group.h"

namespace mb {
namespace {

using test::AudioTest;
using test::Rms;

// Upward zero crossings per second of the left channel.
float CrossingRate(const std::vector<float>& frames) {
  int crossings = 0;
  // Frames are interleaved left and right, so steps of two stay on the left channel. A step from
  // below zero to zero or above happens once per period of a sine.
  for (size_t i = 2; i < frames.size(); i += 2) crossings += frames[i - 2] < 0 && frames[i] >= 0;
  return float(crossings) / (float(frames.size() / 2) / 44100.0f);
}

TEST_F(AudioTest, PlayedClipSoundsVolumeZeroIsSilentPitchTwoHalvesThePeriod) {
  AudioSource* s = NewSource();
  s->setClip(tone);
  s->setLoop(true);
  s->Play();
  // 8192 frames are about 0.19 s, so one crossing more or less shifts the rate by about 5.4 Hz,
  // inside the tolerances used here.
  const std::vector<float> normal = Settled(8192);
  EXPECT_GT(Rms(normal), 0.1f);
  EXPECT_NEAR(CrossingRate(normal), 441.0f, 10.0f);

  s->setPitch(2.0f);
  EXPECT_NEAR(CrossingRate(Settled(8192)), 882.0f, 15.0f);

  s->setVolume(0.0f);
  EXPECT_LT(Rms(Settled()), 1e-4f);
}

TEST_F(AudioTest, OneShotsFollowTheSourceVolumeLive) {
  AudioSource* s = NewSource();
  s->PlayOneShot(tone, 1.0f);
  // The tone lasts 44100 frames and each Settled call uses 5120, so all four measurements fall
  // within this single one-shot. Later levels are compared with this one, which cancels the
  // mixer's own gain.
  const float full = Rms(Settled());
  EXPECT_GT(full, 0.1f);
  s->setVolume(0.0f);  // sound switched off mid-sound
  EXPECT_LT(Rms(Settled()), 1e-4f);
  s->setVolume(0.5f);
  EXPECT_NEAR(Rms(Settled()) / full, 0.5f, 0.05f);
  s->setMute(true);
  EXPECT_LT(Rms(Settled()), 1e-4f);
}

TEST_F(AudioTest, OneShotVolumeScaleAndGroupVolumesMultiply) {
  AudioMixerGroup* sfx = AudioMixerGroup::Find("SFX");
  ASSERT_NE(sfx, nullptr);
  AudioSource* s = NewSource();
  s->setOutputAudioMixerGroup(sfx);
  s->setClip(tone);
  s->setLoop(true);
  s->Play();
  const float full = Rms(Settled());
  struct Case {
    float group, master, expected;
  } cases[] = {{0.5f, 1.0f, 0.5f}, {1.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.25f}, {0.0f, 1.0f, 0.0f}};
  // The group's volume and the master's multiply: 0.5 and 0.5 leave a quarter of the full level.
  for (const Case& c : cases) {
    sfx->setVolume(c.group);
    AudioMixerGroup::Master().setVolume(c.master);
    EXPECT_NEAR(Rms(Settled()) / full, c.expected, 0.03f) << c.group << " " << c.master;
  }
  // Both gains go back to 1 and the looping clip is stopped, so the last level shows the
  // one-shot's own scale alone.
  sfx->setVolume(1);
  AudioMixerGroup::Master().setVolume(1);
  s->Stop();
  s->PlayOneShot(tone, 0.25f);
  EXPECT_NEAR(Rms(Settled()) / full, 0.25f, 0.03f);
}

TEST_F(AudioTest, ThreeDimensionalSourcesFallOffAndPanFromTheListener) {
  GameObject* ear = GameObject::Create("Ear");
  ear->AddComponent<AudioListener>();
  AudioSource* s = NewSource();
  s->setClip(tone);
  s->setLoop(true);
  s->setMinDistance(2);
  s->setMaxDistance(100);
  s->Play();
  // The level as a 2D source, taken before any distance applies.
  const float flat = Rms(Settled());

  s->setSpatialBlend(1);
  s->transform().setPosition({0, 0, 2});  // within minDistance: full volume
  // Moves reach the mixer through Render. This test never ticks, so it must be called after each
  // move or turn and before measuring.
  AudioSystem::Get().Render();
  const float near = Rms(Settled());
  s->transform().setPosition({0, 0, 8});  // four times minDistance: a quarter
  AudioSystem::Get().Render();
  // The level falls as minDistance / distance: 2 / 8 = 0.25.
  EXPECT_NEAR(Rms(Settled()) / near, 0.25f, 0.03f);
  s->transform().setPosition({0, 0, 400});  // held from maxDistance on
  AudioSystem::Get().Render();
  // Held at 2 / 100 = 0.02. If the fall went on to 400 it would be 0.005, outside the tolerance.
  EXPECT_NEAR(Rms(Settled()) / near, 0.02f, 0.01f);
  EXPECT_NEAR(near / flat, 1.0f, 0.1f);

  // To the listener's right (x is right): louder in the right channel; the listener turning
  // to face it centres it.
  s->transform().setPosition({2, 0, 0});
  AudioSystem::Get().Render();
  std::vector<float> right = Settled();
  EXPECT_GT(Rms(right, 1), 2.0f * Rms(right, 0));
  // A yaw of 90 degrees turns the ear from z to x, towards the source.
  ear->transform().setRotation(math::Euler(0, 90, 0));
  AudioSystem::Get().Render();
  std::vector<float> ahead = Settled();
  EXPECT_NEAR(Rms(ahead, 0) / Rms(ahead, 1), 1.0f, 0.1f);
}

TEST_F(AudioTest, WithoutAListenerTheMainCameraHears) {
  GameObject* camera = GameObject::Create("Camera");
  camera->setTag("MainCamera");
  camera->transform().setPosition({0, 0, 100});
  AudioSource* s = NewSource();
  s->setClip(tone);
  s->setLoop(true);
  s->setSpatialBlend(1);
  s->transform().setPosition({0, 0, 101});
  s->Play();
  // The tick is what moves the listener to the camera.
  Tick();
  // No AudioListener exists in this scene, so the position can only come from the object tagged
  // MainCamera.
  EXPECT_NEAR(AudioSystem::Get().listenerPosition().z, 100.0f, 1e-4f);
  EXPECT_GT(Rms(Settled()), 0.1f);  // 1 unit away, within minDistance
}

}  // namespace
}  // namespace mb

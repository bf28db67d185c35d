/*
 * Drives the lamps and the siren from one per-frame update. A countdown in `timer` advances
 * `lightNum`, and the lamps are then set from that number. While switched off, the update returns
 * before the countdown, so both values hold. The audio source's mute flag doubles as the record
 * that a switch-off has already been handled.
 */
#include "bike/police_lights.h"

#include "platform/audio/audio_source.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/loop/time.h"
#include "platform/render/light.h"

using namespace mb;

namespace {
constexpr int kSteps = 12;
}

void PoliceLights::Reflect(Reflector& r) {
  r.Field("activeLight", &PoliceLights::activeLight);
  r.Field("time", &PoliceLights::time);
  r.Field("policeAudioSource", &PoliceLights::policeAudioSource);
  r.Field("policeAudioClips", &PoliceLights::policeAudioClips);
  r.Field("RedLights", &PoliceLights::RedLights);
  r.Field("BlueLights", &PoliceLights::BlueLights);
}

void PoliceLights::PickClip() {
  AudioSource* source = policeAudioSource.get();
  if (!source || policeAudioClips.empty()) return;
  source->setClip(policeAudioClips[size_t(Random::Range(0, int(policeAudioClips.size())))]);
}

void PoliceLights::SetAll(std::vector<Ref<Light>>& lamps, bool on) {
  for (auto& l : lamps) {
    // Runs for every lamp list each frame, so setEnabled is called only on a real change; empty
    // references are skipped.
    if (Light* light = l.get(); light && light->enabled() != on) light->setEnabled(on);
  }
}

void PoliceLights::Awake() {
  if (policeAudioClips.empty()) return;
  PickClip();
  if (AudioSource* source = policeAudioSource.get()) source->Play();
}

void PoliceLights::Update() {
  AudioSource* source = policeAudioSource.get();
  if (!activeLight) {
    // Muting below closes this branch for later frames, so a switch-off picks one new clip rather
    // than one per frame.
    if (source && !source->mute()) {
      PickClip();
      source->setMute(true);
    }
    SetAll(RedLights, false);
    SetAll(BlueLights, false);
    return;
  }
  // 1. Step the pattern.
  timer = math::MoveTowards(timer, 0, time * Time::deltaTime());
  // MoveTowards stops exactly on its target, so the equality test is reliable. Overshoot is
  // dropped: at 20 steps per second a 0.1 s frame still advances one step, not two.
  if (timer == 0) {
    timer = 1;
    lightNum = lightNum + 1 > kSteps ? 1 : lightNum + 1;
  }
  // 2. Siren.
  if (source) {
    source->setMute(false);
    if (!source->isPlaying()) source->Play();
  }
  // 3. Lamps.
  switch (lightNum) {
    case 1:
    case 3:
      SetAll(RedLights, true);
      SetAll(BlueLights, false);
      break;
    case 5:
    case 7:
      SetAll(RedLights, false);
      SetAll(BlueLights, true);
      break;
    case 2:
    case 4:
    case 6:
    case 8:
      SetAll(RedLights, false);
      SetAll(BlueLights, false);
      break;
    default:  // 9 ... 12 keep the dark of step 8
      break;
  }
}

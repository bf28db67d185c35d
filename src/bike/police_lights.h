// PoliceLights: the police bike's flashing red and blue lamps and its siren. While
// `activeLight` is set the pattern steps `time` times per second through 12 steps (red on at
// steps 1 and 3, blue at 5 and 7, all dark at 2, 4, 6 and 8; steps 9 to 12 keep the dark) and the
// siren plays; while it is clear every lamp is off and the siren muted, with a new siren sound
// chosen for the next switch-on. The pattern resumes where it stopped.
#pragma once

#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/scene/component.h"

namespace mb {
class AudioSource;
class Light;
}  // namespace mb

class PoliceLights : public mb::Component {
  MB_COMPONENT(PoliceLights)
 public:
  static void Reflect(mb::Reflector& r);

  bool activeLight = true;
  float time = 20;  // pattern steps per second
  mb::Ref<mb::AudioSource> policeAudioSource;
  std::vector<mb::AudioClipPtr> policeAudioClips;
  std::vector<mb::Ref<mb::Light>> RedLights;
  std::vector<mb::Ref<mb::Light>> BlueLights;
  float timer = 0;   // time left in the current step, in steps
  int lightNum = 0;  // 1 ... 12 once running

  void Awake() override;
  void Update() override;

 private:
  void PickClip();
  static void SetAll(std::vector<mb::Ref<mb::Light>>& lamps, bool on);
};

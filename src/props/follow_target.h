// FollowTarget: the overhead follower. After all other per-frame updates it sits at the
// player's bike (the object tagged "Player") plus `offset`, never lower than 5 units above
// the world origin, until the run is won or lost; then it stays where it is.
#pragma once

#include "platform/audio/audio_source.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"

class FollowTarget : public mb::Component {
  MB_COMPONENT(FollowTarget)
 public:
  static void Reflect(mb::Reflector& r);

  static constexpr float kMinHeight = 5;  // world units

  mb::Ref<mb::Transform> target;       // found before the first frame: the "Player" object
  mb::Vector3 offset{0, 7.5f, 0};      // world units from the target
  mb::Ref<mb::AudioSource> hitSource;  // for the scene to use; not played by this component

  void Start() override;
  void LateUpdate() override;
  // Plays the sound id "PlayerHurt" through the audio manager.
  void PlayHitSound();
};

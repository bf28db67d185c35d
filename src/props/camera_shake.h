// CameraShake: a smooth random wander of its object about the world position it had before its
// first frame, on the world x and y axes: a slow wander of about bigRadius with a faster
// jitter of about smallRadius on top. World z never changes.
#pragma once

#include <optional>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "props/noise.h"

class CameraShake : public mb::Component {
  MB_COMPONENT(CameraShake)
 public:
  static void Reflect(mb::Reflector& r);

  float bigRadius = 3;       // world units
  float bigSpeed = 0.5f;     // noise units per second
  float smallRadius = 0.5f;  // world units
  float smallSpeed = 2;      // noise units per second

  void Start() override;
  void Update() override;

 private:
  mb::Transform* myTransform = nullptr;
  mb::Vector3 initPos{0};
  // Made before the first frame (each draws its seed from the random generator then).
  std::optional<Noise> noiseBigX, noiseBigY, noiseSmallX, noiseSmallY;
};

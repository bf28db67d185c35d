/*
 * Offsets the object from its starting position by two layers of noise per axis. Start must run
 * before Update, which dereferences the noise generators made there. Speeds are read once in
 * Start, radii on every update.
 */
#include "props/camera_shake.h"

#include "platform/scene/transform.h"

void CameraShake::Reflect(mb::Reflector& r) {
  r.Field("bigRadius", &CameraShake::bigRadius);
  r.Field("bigSpeed", &CameraShake::bigSpeed);
  r.Field("smallRadius", &CameraShake::smallRadius);
  r.Field("smallSpeed", &CameraShake::smallSpeed);
}

void CameraShake::Start() {
  myTransform = &transform();
  initPos = myTransform->position();
  noiseBigX.emplace(bigSpeed);
  noiseBigY.emplace(bigSpeed);
  noiseSmallX.emplace(smallSpeed);
  noiseSmallY.emplace(smallSpeed);
}

void CameraShake::Update() {
  // Sampled in this order: big x, small x, big y, small y.
  float bigX = noiseBigX->Update();
  float smallX = noiseSmallX->Update();
  float bigY = noiseBigY->Update();
  float smallY = noiseSmallY->Update();
  float dx = bigX * bigRadius + smallX * smallRadius;
  float dy = bigY * bigRadius + smallY * smallRadius;
  // Added to initPos, not to the current position, so offsets never accumulate.
  myTransform->setPosition(initPos + mb::Vector3(dx, dy, 0));
}

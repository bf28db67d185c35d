/*
 * Start launches a single ping-pong tween and there is no Update, so from then on the tween engine
 * alone turns the object.
 */
#include "props/rotate.h"

#include "platform/tween/hash_tween.h"

void Rotate::Reflect(mb::Reflector& r) {
  r.Field("rotationSpeed", &Rotate::rotationSpeed);
  r.Field("rotateDirection", &Rotate::rotateDirection);
}

void Rotate::Start() {
  mb::tween::RotateBy(gameObject(), {{"amount", rotateDirection},
                                     {"time", rotationSpeed},
                                     {"easetype", "linear"},
                                     {"looptype", "pingPong"}});
}

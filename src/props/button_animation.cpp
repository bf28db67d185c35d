/*
 * Exposes the tween's settings to reflection and starts one endless tween in Start; later changes
 * to the fields are not passed on.
 */
#include "props/button_animation.h"

#include "platform/tween/hash_tween.h"

void ButtonAnimation::Reflect(mb::Reflector& r) {
  r.Field("x", &ButtonAnimation::x);
  r.Field("y", &ButtonAnimation::y);
  r.Field("time", &ButtonAnimation::time);
}

void ButtonAnimation::Start() {
  mb::tween::ScaleFrom(
      gameObject(),
      {{"x", x}, {"y", y}, {"time", time}, {"easetype", "linear"}, {"looptype", "pingPong"}});
}

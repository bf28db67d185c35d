/*
 * Start hands the looping move to the tween engine once; the component does no work per frame
 * itself.
 */
#include "props/vertical_animation.h"

#include "platform/tween/hash_tween.h"

void VerticalAnimation::Reflect(mb::Reflector& r) {
  r.Field("y", &VerticalAnimation::y);
  r.Field("time", &VerticalAnimation::time);
}

void VerticalAnimation::Start() {
  mb::tween::MoveBy(gameObject(),
                    {{"y", y}, {"time", time}, {"easetype", "linear"}, {"looptype", "loop"}});
}

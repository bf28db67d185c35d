#include "props/hammer.h"

#include "platform/core/log.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween_engine.h"

void Hammer::Reflect(mb::Reflector& r) {
  r.Field("CubeTrans3", &Hammer::CubeTrans3);
  r.Field("speed", &Hammer::speed);
  r.Field("timeMultiplier", &Hammer::timeMultiplier);
  r.Field("timeDelay", &Hammer::timeDelay);
  r.Field("x", &Hammer::x);
  r.Field("y", &Hammer::y);
  r.Field("z", &Hammer::z);
  r.Method("JerkMovement", &Hammer::JerkMovement);
}

void Hammer::Start() {
  mb::tween::Init();
  Invoke("JerkMovement", timeDelay);
}

void Hammer::JerkMovement() {
  mb::Transform* head = CubeTrans3.get();
  if (!head) {
    mb::Log::Error("Hammer '" + name() + "': CubeTrans3 (the hammer head) is not set");
    return;
  }
  namespace tw = mb::tween;
  sequence_ = tw::NewSequence();
  sequence_.Append(
      tw::DOMove(*head, mb::Vector3(float(x), float(y), float(z)), speed).SetRelative());
  const float d = sequence_.Duration();
  // The colour track changes nothing visible; it is there to make the pass last
  // max(d, 2 d timeMultiplier) and so to set the rest between strikes.
  const float at = d * timeMultiplier;
  sequence_.Insert(at, HeadColourTween(*head, at));
  sequence_.SetLoops(-1, tw::LoopType::Yoyo);
  sequence_.Play();
}

mb::tween::Tween Hammer::HeadColourTween(mb::Transform& head, float seconds) {
  namespace tw = mb::tween;
  if (auto* renderer = head.gameObject().GetComponent<mb::MeshRenderer>()) {
    mb::Color c = renderer->material.color;
    return tw::DOColor(
        *renderer, [renderer] { return renderer->material.color; },
        [renderer](mb::Color v) { renderer->material.color = v; }, c, seconds);
  }
  // Keep the timing anyway, so a head built without a renderer still strikes and rests.
  mb::Log::Error("Hammer '" + name() + "': the head '" + head.gameObject().name() +
                 "' has no MeshRenderer with a material");
  mb::Color c = headColour_;
  return tw::DOColor(
      *this, [this] { return headColour_; }, [this](mb::Color v) { headColour_ = v; }, c, seconds);
}

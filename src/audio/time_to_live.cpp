/*
 * Schedules the object's destruction by method name, so Start's string must match the one Reflect
 * registers.
 */
#include "audio/time_to_live.h"

#include "platform/scene/game_object.h"

void TimeToLive::Reflect(mb::Reflector& r) {
  r.Field("LifeTime", &TimeToLive::LifeTime);
  r.Method("DestroyGO", &TimeToLive::DestroyGO);
}

void TimeToLive::Start() { Invoke("DestroyGO", LifeTime); }

void TimeToLive::DestroyGO() { mb::Destroy(&gameObject()); }

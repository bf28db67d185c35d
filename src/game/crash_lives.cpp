/*
 * Turns increases in the rider's crash counter into lost lives. Start records the counter as a
 * baseline, and LateUpdate calls ReduceLife once for each count above it.
 */
#include "game/crash_lives.h"

#include "bike/bike_animation.h"
#include "game/health_hearts.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "state/constants.h"

void CrashLives::Reflect(mb::Reflector& r) { r.Field("rider", &CrashLives::rider); }

void CrashLives::Start() {
  // Found now, while he sits on the bike: thrown off, he is no longer below it.
  if (!rider) rider = GetComponentInChildren<BikeAnimation>();
  if (BikeAnimation* a = rider.get()) {
    seenCrashes_ = a->crashes;
  } else {
    mb::Log::Error("CrashLives: no rider (BikeAnimation) on '" + gameObject().name() + "'");
  }
}

void CrashLives::LateUpdate() {
  BikeAnimation* a = rider.get();
  if (!a || a->crashes == seenCrashes_) return;
  const int throws = a->crashes - seenCrashes_;
  // Moved forward before the loop, so throws skipped by an early return are forgotten rather than
  // charged in a later frame.
  seenCrashes_ = a->crashes;
  for (int i = 0; i < throws; ++i) {
    // Tested again before each life, because the ReduceLife just made may have ended the run.
    if (Constants::isGameOver || Constants::isParkingComplete) return;
    if (HealthHearts* lives = HealthHearts::Instance.get()) {
      lives->ReduceLife();
    } else {
      mb::Log::Error("CrashLives: no lives display (HealthHearts) to take a life from");
      return;
    }
  }
}

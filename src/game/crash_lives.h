// CrashLives: in a level, the rider being thrown off his bike costs a life
// (HealthHearts::ReduceLife), so with the two lives of a run the second crash loses it with
// reason 1 through the fail sequence (fail menu 1 s later), as a hurdle does.
//
// The lives display leaves to the scene what costs a life; this is that binding. It sits on
// each bike of the level scene, next to the bike's outcome rules (MyPlayerControl), and counts
// the throws of the bike's rider (BikeAnimation::crashes): one life per throw, however long he
// lies there or how often the probe hits again meanwhile. Throws while the run is not open
// (won, or already lost) cost nothing; ReduceLife itself would go on counting down.
#pragma once

#include "platform/scene/component.h"

class BikeAnimation;

class CrashLives : public mb::Component {
  MB_COMPONENT(CrashLives)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<BikeAnimation> rider;  // unset: the rider found on the bike at creation

  void Start() override;
  // After Update, so a throw costs its life in the frame it happens.
  void LateUpdate() override;

 private:
  int seenCrashes_ = 0;
};

// MyPlayerControl: the outcome rules, on the player's bike (the object with its collider and
// rigid body). Contacts with tagged level objects become the run's outcomes:
//   "coin" (trigger)        always: score +100, one coin more, coin effect, coin removed, sound;
//   "Checkpoint" (trigger)  while the run is open: the revive position moves there;
//   "ParkingLot" (trigger)  while the run is open: won (game frozen, clear menu);
//   "Sea" (trigger)         while the run is open: lost; fail sequence 0.5 s later;
//   "Hurdle" (collision)    while the run is open: lost; fail sequence 1 s later.
// "Open" means neither isParkingComplete nor isGameOver is set. It also owns the two closing
// sequences the other components use: PlayerNotRevive (fail menu 1 s later, never twice) and
// LevelClear. Delays are delayed calls by name in game time, so they stand still at time scale 0.
// RevivePlayerNow reopens a lost run: the bike goes back to the revive position, at rest, with
// the lost run's pending fail steps cancelled, its engine unmuted and the chase camera on it.
#pragma once

#include "platform/scene/component.h"

class MyPlayerControl : public mb::Component {
  MB_COMPONENT(MyPlayerControl)
 public:
  static void Reflect(mb::Reflector& r);

  static mb::Ref<MyPlayerControl> Instance;  // set at creation
  mb::Ref<mb::GameObject> coinEffect;
  mb::Ref<mb::GameObject> levelClearMenu;
  mb::Ref<mb::GameObject> levelFailMenu;
  mb::Ref<mb::GameObject> bonusLevelClearMenu;
  mb::Ref<mb::GameObject> bonuslevelFailMenu;
  mb::Ref<mb::GameObject> ReviveMenu;  // held for the scene; nothing here opens it
  mb::Ref<mb::GameObject> BangEffect;

  void Awake() override;
  void OnTriggerEnter(mb::Collider& other) override;
  void OnCollisionEnter(const mb::Collision& collision) override;

  void PlayerNotRevive();
  void GameOver();
  void LoadFailMenu();
  void ParkingComplete();
  void LevelClear();
  void RevivePlayerNow();

 private:
  static bool RunOpen();
};

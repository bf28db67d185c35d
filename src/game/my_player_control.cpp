#include "game/my_player_control.h"

#include "audio/audio_manager.h"
#include "bike/bike_camera.h"
#include "game/game_manager.h"
#include "game/hud_menu_handler.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "state/constants.h"

mb::Ref<MyPlayerControl> MyPlayerControl::Instance;

namespace {

// The replay's director (the level scene's object "Replay") puts back the menu the replay came
// from, at the moment this run's own menu would have opened.
void EndReplay() { mb::SendMessage(mb::GameObject::Find("Replay"), "Leave"); }

void PlaySfx(const char* id) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->playSFX(id);
}

GameManager* Level() {
  GameManager* gm = GameManager::Instance.get();
  if (!gm) mb::Log::Error("MyPlayerControl: no level controller (GameManager)");
  return gm;
}

void StopChaseCamera() {
  if (BikeCamera* camera = BikeCamera::instance.get()) camera->StopCamera();
}

// The HUD's score increment; its Instance stays set while the HUD is hidden, so a coin after
// the run ended still counts. Without a HUD in the scene the run's score still counts.
void IncrementHudScore(int score) {
  if (HudMenuHandler* hud = HudMenuHandler::Instance.get()) {
    hud->IncrementScore(score);
  } else {
    Constants::Score += score;
  }
}

mb::GameObject* Spawn(const mb::Ref<mb::GameObject>& original, const char* field,
                      const mb::Vector3& position, const mb::Quaternion& rotation) {
  if (!original) {
    mb::Log::Error(std::string("MyPlayerControl: no template in ") + field);
    return nullptr;
  }
  return mb::Instantiate(original.get(), position, rotation);
}

mb::GameObject* Spawn(const mb::Ref<mb::GameObject>& original, const char* field) {
  if (!original) {
    mb::Log::Error(std::string("MyPlayerControl: no template in ") + field);
    return nullptr;
  }
  return mb::Instantiate(original.get());
}

}  // namespace

void MyPlayerControl::Reflect(mb::Reflector& r) {
  r.Field("coinEffect", &MyPlayerControl::coinEffect);
  r.Field("levelClearMenu", &MyPlayerControl::levelClearMenu);
  r.Field("levelFailMenu", &MyPlayerControl::levelFailMenu);
  r.Field("bonusLevelClearMenu", &MyPlayerControl::bonusLevelClearMenu);
  r.Field("bonuslevelFailMenu", &MyPlayerControl::bonuslevelFailMenu);
  r.Field("ReviveMenu", &MyPlayerControl::ReviveMenu);
  r.Field("BangEffect", &MyPlayerControl::BangEffect);
  r.Method("PlayerNotRevive", &MyPlayerControl::PlayerNotRevive);
  r.Method("GameOver", &MyPlayerControl::GameOver);
  r.Method("LoadFailMenu", &MyPlayerControl::LoadFailMenu);
  r.Method("ParkingComplete", &MyPlayerControl::ParkingComplete);
  r.Method("LevelClear", &MyPlayerControl::LevelClear);
  r.Method("RevivePlayerNow", &MyPlayerControl::RevivePlayerNow);
}

void MyPlayerControl::Awake() { Instance = this; }

bool MyPlayerControl::RunOpen() { return !Constants::isParkingComplete && !Constants::isGameOver; }

void MyPlayerControl::OnTriggerEnter(mb::Collider& other) {
  mb::GameObject& obj = other.gameObject();
  if (obj.CompareTag("coin")) {
    IncrementHudScore(100);
    Constants::Coins += 1;
    Spawn(coinEffect, "coinEffect", obj.transform().position(), transform().rotation());
    mb::Destroy(&obj);
    PlaySfx("CoinCollectedSound");
  }
  if (obj.CompareTag("Checkpoint") && RunOpen()) {
    Constants::latestRevivePosition = obj.transform().position();
  }
  if (obj.CompareTag("ParkingLot") && RunOpen()) {
    if (GameManager* gm = Level()) gm->HideHudMenu();
    mb::Time::setTimeScale(0);
    Constants::isParkingComplete = true;
    ParkingComplete();
  }
  if (obj.CompareTag("Sea") && RunOpen()) {
    StopChaseCamera();
    Constants::isGameOver = true;
    Constants::gameOverReason = 1;
    Invoke("PlayerNotRevive", 0.5f);
  }
}

void MyPlayerControl::OnCollisionEnter(const mb::Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag("Hurdle") || !RunOpen()) return;
  StopChaseCamera();
  const mb::Transform& t = transform();
  Spawn(BangEffect, "BangEffect", t.position() + t.up() * 1.0f + t.right() * 1.0f, t.rotation());
  Constants::gameOverReason = 1;
  Constants::isGameOver = true;
  Invoke("GameOver", 1.0f);
}

void MyPlayerControl::GameOver() { PlayerNotRevive(); }

void MyPlayerControl::PlayerNotRevive() {
  Constants::isGameOver = true;
  if (mb::AudioSource* source = GetComponentInChildren<mb::AudioSource>()) source->setMute(true);
  if (GameManager* gm = Level()) gm->HideHudMenu();
  Invoke("LoadFailMenu", 1.0f);
}

void MyPlayerControl::LoadFailMenu() {
  // A fail menu is never opened twice (the timer, the lives and the revive countdown may all
  // end the run).
  if (mb::GameObject::FindWithTag("LevelFailMenu")) return;
  if (Constants::isReplay) {  // a replay ends by going back to the menu it came from
    EndReplay();
    return;
  }
  mb::SendMessage(mb::GameObject::FindWithTag("GameManager"), "HideHudMenu");
  if (Constants::BonusLevel) {
    Spawn(bonuslevelFailMenu, "bonuslevelFailMenu");
  } else {
    Spawn(levelFailMenu, "levelFailMenu");
  }
  PlaySfx("LevelFailSound");
}

void MyPlayerControl::ParkingComplete() {
  if (mb::RigidBody* body = GetComponent<mb::RigidBody>()) body->setIsKinematic(true);
  Constants::isParkingComplete = true;
  LevelClear();
}

void MyPlayerControl::LevelClear() {
  if (Constants::isReplay) {  // as LoadFailMenu
    EndReplay();
    return;
  }
  mb::SendMessage(mb::GameObject::FindWithTag("GameManager"), "HideHudMenu");
  if (Constants::BonusLevel) {
    Spawn(bonusLevelClearMenu, "bonusLevelClearMenu");
  } else {
    Spawn(levelClearMenu, "levelClearMenu");
  }
  PlaySfx("LevelClearSound");
}

void MyPlayerControl::RevivePlayerNow() {
  Constants::isGamePause = false;
  Constants::isGameOver = false;
  Constants::isParkingComplete = false;
  // The top-level object of this component's hierarchy goes (the revive offer's holder), but
  // never the bike that is placed again next: destroying it would leave nothing to revive.
  mb::Transform* top = &transform();
  while (top->parent()) top = top->parent();
  GameManager* gm = Level();
  mb::GameObject* bike = nullptr;
  if (gm && Constants::CurrentCharacter >= 0 &&
      Constants::CurrentCharacter < int(gm->playersList.size())) {
    bike = gm->playersList[size_t(Constants::CurrentCharacter)].get();
  }
  bool holdsBike = false;
  for (mb::Transform* t = bike ? &bike->transform() : nullptr; t; t = t->parent()) {
    if (t == top) holdsBike = true;
  }
  if (!holdsBike) {
    mb::Destroy(&top->gameObject());
  } else {
    // Kept, this component would still carry the fail sequence of the lost run (the pending
    // GameOver, PlayerNotRevive or LoadFailMenu) and its muted engine: both would end or
    // silence the reopened run, so they go as they would with the destroyed hierarchy.
    CancelInvoke();
    if (mb::AudioSource* source = GetComponentInChildren<mb::AudioSource>()) source->setMute(false);
  }
  if (gm) gm->GeneratePlayer();
  // The sea and a hurdle stopped the chase camera where the bike went down; back in play, the
  // bike is followed again.
  if (BikeCamera* camera = BikeCamera::instance.get(); camera && bike && !camera->target) {
    camera->target = &bike->transform();
  }
  PlaySfx("CoinCollectedSound");
}

/*
 * Looks the player up once in Start, replacing any target the scene had set, and LateUpdate then
 * places this object from that reference each frame. PlayHitSound is independent of the following
 * and needs only the audio manager.
 */
#include "props/follow_target.h"

#include "audio/audio_manager.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "state/constants.h"

void FollowTarget::Reflect(mb::Reflector& r) {
  r.Field("target", &FollowTarget::target);
  r.Field("offset", &FollowTarget::offset);
  r.Field("hitSource", &FollowTarget::hitSource);
  r.Method("PlayHitSound", &FollowTarget::PlayHitSound);
}

void FollowTarget::Start() {
  mb::GameObject* player = mb::GameObject::FindWithTag("Player");
  target = player ? &player->transform() : nullptr;
  if (!player)
    mb::Log::Error("FollowTarget '" + name() + "': no object tagged \"Player\" to follow");
}

void FollowTarget::LateUpdate() {
  if (Constants::isParkingComplete || Constants::isGameOver) return;
  mb::Transform* t = target.get();
  if (!t) return;  // reported once at Start; the player's bike may also be gone
  mb::Vector3 p = t->position() + offset;
  // Only the height is limited: with the default offset a target at y = -4 gives 3.5, which is
  // raised to 5, while x and z follow freely.
  if (p.y < kMinHeight) p.y = kMinHeight;
  transform().setPosition(p);
}

void FollowTarget::PlayHitSound() {
  if (AudioManager* audio = AudioManager::Instance.get()) {
    audio->playSFX("PlayerHurt");
  } else {
    mb::Log::Error("FollowTarget '" + name() + "': no audio manager to play \"PlayerHurt\"");
  }
}

/*
 * Keeps the count of lives and the bar in step, and ends the run when the count reaches zero.
 */
#include "game/health_hearts.h"

#include <string>

#include "audio/audio_manager.h"
#include "game/my_player_control.h"
#include "platform/core/log.h"
#include "platform/ui/image.h"
#include "state/constants.h"

mb::Ref<HealthHearts> HealthHearts::Instance;

void HealthHearts::Reflect(mb::Reflector& r) {
  r.Field("Bar", &HealthHearts::Bar);
  r.Field("BloodEffect", &HealthHearts::BloodEffect);
  r.Method("ReduceLife", &HealthHearts::ReduceLife);
  r.Method("resetHealth", &HealthHearts::resetHealth);
}

void HealthHearts::Awake() { Instance = this; }

void HealthHearts::Start() { Constants::LivesLeft = Constants::TotalLives; }

void HealthHearts::ReduceLife() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->playSFX("PlayerHealthDownSfx");
  // With 2 lives in total, the first call leaves 1 and a fill of 0.5; the second leaves 0 and goes
  // on to end the run.
  Constants::LivesLeft -= 1;
  mb::Log::Info("Lives left: " + std::to_string(Constants::LivesLeft));
  // Percent in integer arithmetic first (2 of 3 lives shows 0.66, not 0.667).
  const int percent =
      Constants::TotalLives != 0 ? Constants::LivesLeft * 100 / Constants::TotalLives : 0;
  if (mb::Image* bar = Bar.get()) bar->fillAmount = float(percent) / 100.0f;
  if (Constants::LivesLeft <= 0 && !Constants::isGameOver) {
    // Set before PlayerNotRevive, so the reason is in place when the fail sequence begins. The
    // isGameOver test keeps a further loss from replacing the reason of a run already over.
    Constants::gameOverReason = 1;
    if (MyPlayerControl* player = MyPlayerControl::Instance.get()) {
      player->PlayerNotRevive();
    } else {
      mb::Log::Error("HealthHearts: no player (MyPlayerControl) to end the run");
    }
  }
}

// Refills the count and the bar only; isGameOver and gameOverReason stay as they are.
void HealthHearts::resetHealth() {
  if (mb::Image* bar = Bar.get()) bar->fillAmount = 1;
  Constants::LivesLeft = Constants::TotalLives;
}

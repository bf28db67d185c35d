/*
 * Adds to the run's score and opens the pause menu, both through the shared Constants.
 */
#include "game/hud_menu_handler.h"

#include <string>

#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"
#include "state/constants.h"
#include "toast/toast.h"

mb::Ref<HudMenuHandler> HudMenuHandler::Instance;

void HudMenuHandler::Reflect(mb::Reflector& r) {
  r.Field("PauseMenu", &HudMenuHandler::PauseMenu);
  r.Field("ScoreText", &HudMenuHandler::ScoreText);
  r.Method("IncrementScore", &HudMenuHandler::IncrementScore);
  r.Method("PauseGame", &HudMenuHandler::PauseGame);
}

void HudMenuHandler::Start() { Instance = this; }

void HudMenuHandler::IncrementScore(int score) {
  Constants::Score += score;
  // The total is kept in Constants, so it stays right without a text: 100 and then 50 shows
  // "$150".
  if (mb::Text* t = ScoreText.get()) t->text = "$" + std::to_string(Constants::Score);
}

void HudMenuHandler::PauseGame() {
  if (Constants::BonusLevel) {
    Toast::ShowMessage(kBonusPauseToast, Toast::Position::bottom, Toast::Time::halfSecond);
    // Leaves before the pause flag or the time scale is touched.
    return;
  }
  Constants::isGamePause = true;
  if (mb::GameObject* menu = PauseMenu.get()) {
    mb::Instantiate(menu);
  } else {
    mb::Log::Error("HudMenuHandler '" + name() + "': no PauseMenu template to open");
  }
  // Nothing in this class restores the time scale or clears isGamePause; that is left to whatever
  // resumes the game.
  mb::Time::setTimeScale(0);
}

/*
 * Runs the countdown of the revive offer and ends the run when it lapses. Start notes the opening
 * time, and each Update refreshes the display through CountDown before testing the result.
 */
#include "game/revive.h"

#include <cmath>
#include <cstdio>

#include "game/my_player_control.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "state/constants.h"
#include "toast/toast.h"

void Revive::Reflect(mb::Reflector& r) {
  r.Field("timerBar", &Revive::timerBar);
  r.Field("timerText", &Revive::timerText);
  r.Field("timerLabel", &Revive::timerLabel);
  r.Field("reviveTime", &Revive::reviveTime);
  r.Method("ReviveMe", &Revive::ReviveMe);
  r.Method("CountDown", &Revive::CountDown);
}

void Revive::Start() { menuLife = mb::Time::timeSinceLevelLoad(); }

// With 0.5 s elapsed the text shows floor(3.5) = 3 and the bar stands at 2.5 / 3. Just past 3 s
// the whole seconds reach 0.
void Revive::CountDown() {
  const float e = mb::Time::timeSinceLevelLoad() - menuLife;
  seconds = std::floor(std::fmod(std::fabs(4.0f - e), 60.0f));
  if (mb::Text* text = timerText.get()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", double(seconds));
    text->text = buf;
  }
  if (mb::Image* bar = timerBar.get()) bar->fillAmount = std::fabs(3.0f - e) / 3.0f;
}

void Revive::Update() {
  // Must precede the test: `seconds` starts at 0, which would close the offer at once.
  CountDown();
  if (seconds < 1 && !Constants::isGameOver) {
    mb::Destroy(&gameObject());
    if (MyPlayerControl* player = MyPlayerControl::Instance.get()) {
      player->PlayerNotRevive();
    } else {
      mb::Log::Error("Revive: no player (MyPlayerControl) to end the run");
    }
  }
}

void Revive::ReviveMe() {
  Toast::ShowMessage("Video Not Loaded", Toast::Position::bottom, Toast::Time::threeSecond);
}

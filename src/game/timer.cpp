/*
 * Derives the time left from the level clock on each frame of an open normal run, instead of
 * counting down a stored value, and publishes it in Constants::LevelPlayTime. Start looks up the
 * Text and clears the two flags that make the low-time warning and the time-up happen once; Update
 * draws the time, warns, and finally ends the run through the player.
 */
#include "game/timer.h"

#include <cmath>
#include <cstdio>

#include "game/my_player_control.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "state/constants.h"

void Timer::Reflect(mb::Reflector& r) {
  r.Field("timerBar", &Timer::timerBar);
  r.Field("timerLabel", &Timer::timerLabel);
  r.Field("lowTimeMessage", &Timer::lowTimeMessage);
}

// The format rounds to nearest, so the parts must arrive already floored: 59.7 seconds would
// otherwise print as 60.
std::string Timer::Format(float minutes, float seconds, float fraction) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02.0f:%02.0f:%02.0f", double(minutes), double(seconds),
                double(fraction));
  return buf;
}

void Timer::Start() {
  lowtimeStatus = false;
  isTimeUp = false;
  timerText = timerLabel ? timerLabel->GetComponent<mb::Text>() : nullptr;
  if (!timerText) mb::Log::Error("Timer: timerLabel has no Text");
}

void Timer::Update() {
  if (Constants::isGameOver || Constants::isParkingComplete || Constants::isGamePause || isTimeUp ||
      Constants::BonusLevel) {
    return;
  }
  const int level = Constants::CurrentLevel;
  if (!Constants::timePerLevel || level < 0 || level >= int(Constants::timePerLevel->size())) {
    // The condition can hold frame after frame, so the flag keeps it to one log entry.
    if (!reportedNoLimit) {
      mb::Log::Error("Timer: no time limit for level " + std::to_string(level));
      reportedNoLimit = true;
    }
    return;
  }
  const float t = mb::Time::timeSinceLevelLoad();
  const float limit = float((*Constants::timePerLevel)[size_t(level)]);
  Constants::LevelPlayTime = std::fabs(t - limit);
  // With 125.25 s left, 125.25 / 60 floors to 2, the remainder floors to 5, and 12525 mod 100
  // gives 25: 02:05:25.
  minutes = std::floor(Constants::LevelPlayTime / 60.0f);
  seconds = std::floor(std::fmod(Constants::LevelPlayTime, 60.0f));
  fraction = std::floor(std::fmod(Constants::LevelPlayTime * 100.0f, 100.0f));
  if (mb::Text* text = timerText.get()) text->text = Format(minutes, seconds, fraction);
  if (mb::Image* bar = timerBar.get())
    bar->fillAmount = limit > 0 ? Constants::LevelPlayTime / limit : 0;

  if (Constants::LevelPlayTime < 5 && !lowtimeStatus) {
    if (lowTimeMessage) {
      mb::Instantiate(lowTimeMessage.get());
    } else {
      mb::Log::Error("Timer: no lowTimeMessage template");
    }
    // Set even when the template is missing, so that error is logged once too.
    lowtimeStatus = true;
  }
  // The level's first frame is at 0 s since the load, so a 1-second level shows exactly 1 s
  // left then and runs out on the next frame, the first in which game time has passed; the
  // strict comparison is kept rather than bent for that one case.
  if (Constants::LevelPlayTime < 1) {
    if (!Constants::isGameOver) {
      Constants::gameOverReason = 0;
      if (MyPlayerControl* player = MyPlayerControl::Instance.get()) {
        player->PlayerNotRevive();
      } else {
        mb::Log::Error("Timer: no player (MyPlayerControl) to end the run");
      }
    }
    // Almost a second may still be on display, and isTimeUp stops further updates, so the zeros
    // are written here.
    if (mb::GameObject* label = timerLabel.get()) {
      if (mb::Text* text = label->GetComponent<mb::Text>()) text->text = Format(0, 0, 0);
    }
    if (mb::Image* bar = timerBar.get()) bar->fillAmount = 0;
    isTimeUp = true;
    Constants::gameOverReason = 0;
  }
}

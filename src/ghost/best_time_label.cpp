/*
 * Fills the clear menu's time row once, at start, from the scene's BestRun or, after a replay,
 * from the figures kept in LastRun. In both cases the best time itself is read from the store, and
 * the row hides when there is no finished run to show.
 */
#include "ghost/best_time_label.h"

#include <cmath>
#include <cstdio>

#include "ghost/best_run.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"
#include "state/constants.h"
#include "state/last_run.h"

void BestTimeLabel::Reflect(mb::Reflector& r) {
  r.Field("runText", &BestTimeLabel::runText);
  r.Field("bestText", &BestTimeLabel::bestText);
}

std::string BestTimeLabel::Format(std::optional<float> seconds) {
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0) return "-";
  // Rounding to whole hundredths before splitting carries properly: 59.996 becomes 6000 and prints
  // 1:00.00, not 0:60.00.
  const long hundredths = std::lround(double(*seconds) * 100.0);
  char text[32];
  std::snprintf(text, sizeof(text), "%ld:%02ld.%02ld", hundredths / 6000, (hundredths / 100) % 60,
                hundredths % 100);
  return text;
}

void BestTimeLabel::Start() {
  if (Constants::isReplay) {
    // The menu put back after a replay shows the run it came from, not the replay.
    const LastRun::Menu& m = LastRun::menu;
    // A negative runSeconds marks a run that has no time to show.
    if (!m.cleared || m.runSeconds < 0) {
      gameObject().SetActive(false);
      return;
    }
    if (mb::Text* t = runText.get()) t->text = Format(m.runSeconds);
    if (mb::Text* t = bestText.get()) {
      t->text = m.newBest ? std::string("NEW BEST!")
                          : "BEST " + Format(BestRun::StoredBestSeconds(LastRun::level()));
    }
    return;
  }
  BestRun* run = BestRun::Current();
  // Must come before the finished() test: the menu can start before BestRun's next LateUpdate, and
  // the row would then hide.
  if (run) run->FinishIfParked();
  if (!run || !run->finished()) {
    gameObject().SetActive(false);
    return;
  }
  if (mb::Text* t = runText.get()) t->text = Format(run->recorded().finishSeconds);
  if (mb::Text* t = bestText.get()) {
    t->text = run->newBest() ? std::string("NEW BEST!")
                             : "BEST " + Format(BestRun::StoredBestSeconds(run->recorded().level));
  }
}

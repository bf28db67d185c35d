/*
 * Gates the replay button on a usable recording and, when clicked, prepares the switch into the
 * level scene. Play finds which menu holds the button, NoteMenu copies what that menu shows into
 * LastRun, and the globals are then set for a replay before the scene loads. ReplayDirector::Leave
 * later reads the same LastRun::menu to put that state back.
 */
#include "replay/replay_button.h"

#include "ghost/best_run.h"
#include "platform/loop/scene_manager.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "state/constants.h"
#include "state/last_run.h"

using namespace mb;

namespace {
constexpr int kLevelScene = 1;
constexpr const char* kClearTag = "LevelClearMenu";
}  // namespace

void ReplayButton::Reflect(Reflector& r) { r.Method("Play", &ReplayButton::Play); }

bool ReplayButton::Available() const {
  return !Constants::BonusLevel && LastRun::replayable() &&
         LastRun::level() == Constants::CurrentLevel;
}

void ReplayButton::Start() {
  if (auto* b = gameObject().GetComponent<Button>(); b && !Available()) b->interactable = false;
}

void ReplayButton::NoteMenu(bool cleared) {
  if (LastRun::menuNoted) return;
  LastRun::Menu& m = LastRun::menu;
  m.cleared = cleared;
  m.coins = Constants::Coins;
  m.score = Constants::Score;
  m.flips = Constants::Flips;
  m.gameOverReason = Constants::gameOverReason;
  m.livesLeft = Constants::LivesLeft;
  m.levelPlayTime = Constants::LevelPlayTime;
  m.isParkingComplete = Constants::isParkingComplete;
  m.isGameOver = Constants::isGameOver;
  // These stay -1 and false unless the current best-run tracker has a finished run.
  m.runSeconds = -1;
  m.newBest = false;
  if (BestRun* run = BestRun::Current(); run && run->finished()) {
    m.runSeconds = run->recorded().finishSeconds;
    m.newBest = run->newBest();
  }
  LastRun::menuNoted = true;
}

void ReplayButton::Play() {
  if (!Available()) return;
  // The menu this button sits in: the clear menu or the fail menu.
  bool cleared = false;
  // The walk starts at the button itself and ends at the root; with no tagged ancestor, cleared
  // stays false, meaning the fail menu.
  for (Transform* t = &transform(); t; t = t->parent()) {
    if (t->gameObject().CompareTag(kClearTag)) cleared = true;
  }
  NoteMenu(cleared);
  // Must be set before LastRun::LevelLoading, which restores the run's random state when this is
  // true and saves a fresh one otherwise.
  Constants::isReplay = true;
  Constants::isGamePause = false;
  Constants::scenetoload = kLevelScene;
  Time::setTimeScale(1);
  LastRun::LevelLoading();
  SceneManager::LoadScene(kLevelScene);
}

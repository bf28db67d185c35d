// ReplayButton: the clear and fail menus' replay button. Its click (method "Play") plays the
// run just finished again: it notes the menu and the game state it shows (LastRun::menu), sets
// Constants::isReplay and loads the level scene, where ReplayDirector plays the run's inputs.
// Without a whole recording of this level's run (a bonus level, a run past LastRun::kMaxEvents)
// the button is greyed and does nothing.
#pragma once

#include "platform/scene/component.h"

class ReplayButton : public mb::Component {
  MB_COMPONENT(ReplayButton)
 public:
  static void Reflect(mb::Reflector& r);

  void Start() override;
  void Play();

  // Notes the menu `tag` shows ("LevelClearMenu" or "LevelFailMenu") and the state it shows,
  // once per run (a menu put back after a replay keeps the run's).
  static void NoteMenu(bool cleared);

 private:
  bool Available() const;
};

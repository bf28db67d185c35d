/*
 * Keeps no on/off flag of its own: the label and the image's alpha are rebuilt from BestRun's
 * state at start and after each accepted press.
 */
#include "ghost/ghost_toggle.h"

#include "ghost/best_run.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

void GhostToggle::Reflect(mb::Reflector& r) {
  r.Field("label", &GhostToggle::label);
  r.Method("Toggle", &GhostToggle::Toggle);
}

void GhostToggle::Start() { Show(); }

void GhostToggle::Toggle() {
  BestRun* run = BestRun::Current();
  if (!run || !run->ghostRun()) return;
  run->ToggleGhost();
  Show();
}

void GhostToggle::Show() {
  BestRun* run = BestRun::Current();
  const bool raced = run && run->ghostRun();
  // Reads "GHOST: OFF" also when there is no run.
  if (mb::Text* t = label.get()) t->text = raced && run->ghostShown() ? "GHOST: ON" : "GHOST: OFF";
  if (auto* image = gameObject().GetComponent<mb::Image>()) image->color.a = raced ? 1.0f : 0.45f;
}

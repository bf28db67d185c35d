#include "replay/run_recorder.h"

#include "input/input_controls.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "state/constants.h"
#include "state/last_run.h"

using namespace mb;

namespace {
constexpr const char* kPauseButton = "PauseGame";  // opens a menu; a replay never pauses
}

void RunRecorder::Reflect(Reflector&) {}

void RunRecorder::Start() {
  if (Constants::BonusLevel || Constants::isReplay) return;
  LastRun::Begin(Constants::CurrentLevel);
  for (InputControls* controls : GameObject::FindObjectsOfType<InputControls>()) {
    for (Button* b : controls->gameObject().GetComponentsInChildren<Button>()) {
      if (b->gameObject().name() != kPauseButton) buttons_.push_back({b, false});
    }
  }
}

void RunRecorder::LateUpdate() {
  const double at = double(Time::timeSinceLevelLoad()) - 0.5 * double(Time::deltaTime());
  for (Watched& w : buttons_) {
    Button* b = w.button.get();
    const bool down = b && b->isPressed() && b->gameObject().activeInHierarchy();
    if (down == w.down) continue;
    w.down = down;
    LastRun::Add(at < 0 ? 0 : at, down, b ? b->gameObject().name() : std::string());
  }
}

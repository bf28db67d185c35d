/*
 * Records a level run into LastRun as button events plus frame lengths. Start resets the
 * recording, notes the clocks and hooks listeners onto the driving buttons; those listeners call
 * Note, while LateUpdate adds the frame times.
 */
#include "replay/run_recorder.h"

#include "input/input_controls.h"
#include "platform/loop/engine.h"
#include "platform/loop/time.h"
#include "platform/loop/time_internal.h"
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
  // Begin comes first because it clears the step remainder and clock stored just below.
  LastRun::Begin(Constants::CurrentLevel);
  LastRun::SetStepRemainder(Engine::Get().stepRemainder());
  startClock_ = double(Time::timeSinceLevelLoad());
  const detail::TimeState& t = detail::TimeNow();
  LastRun::clock = {t.time, t.fixedTime, t.levelLoadTime, true};
  recording_ = true;
  Ref<RunRecorder> self = this;
  for (InputControls* controls : GameObject::FindObjectsOfType<InputControls>()) {
    for (Button* b : controls->gameObject().GetComponentsInChildren<Button>()) {
      if (b->gameObject().name() == kPauseButton) continue;
      // Listeners keep an index, not a pointer, since buttons_ may reallocate as it grows.
      const size_t index = buttons_.size();
      buttons_.push_back({b->gameObject().name(), false});
      b->onPointerDown.AddListener([self, index] {
        if (RunRecorder* r = self.get()) r->Note(index, true);
      });
      b->onPointerUp.AddListener([self, index] {
        if (RunRecorder* r = self.get()) r->Note(index, false);
      });
    }
  }
}

void RunRecorder::LateUpdate() {
  if (recording_) LastRun::AddFrame(Time::deltaTime());
}

void RunRecorder::Note(size_t button, bool down) {
  // Play sets isReplay before the level reloads, so later presses cannot enter the finished run.
  if (Constants::isReplay) return;
  // With a 0.02 s frame, a press 0.50 s in is noted at 0.49; one in the first frame would be
  // negative and becomes 0.
  double at = double(Time::timeSinceLevelLoad()) - startClock_ - 0.5 * double(Time::deltaTime());
  if (at < 0) at = 0;
  Watched& w = buttons_[button];
  if (down && w.down) LastRun::Add(at, false, w.name);  // lost its press while hidden
  LastRun::Add(at, down, w.name);
  w.down = down;
}

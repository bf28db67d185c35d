/*
 * Calls StaticType on each replay component, which is what registers it here.
 */
#include "replay/replay_types.h"

#include "replay/replay_button.h"
#include "replay/replay_director.h"
#include "replay/run_recorder.h"

void RegisterReplayTypes() {
  RunRecorder::StaticType();
  ReplayButton::StaticType();
  ReplayDirector::StaticType();
}

#include "state/last_run.h"

#include <nlohmann/json.hpp>

#include "platform/core/random.h"
#include "platform/loop/time_internal.h"
#include "state/constants.h"

namespace {

struct Recording {
  int level = -1;
  bool overflowed = false;
  std::string randomState;      // noted at the level's load
  std::string nextRandomState;  // noted for the level being loaded, taken by Begin
  std::vector<LastRun::Event> events;
  std::string givenRide;  // UseRide's, else empty
  std::vector<float> frames;
  double stepRemainder = 0;
  int replayFrame = -1;  // the next frame a replay takes, -1 before its level has loaded
};

Recording& R() {
  static Recording r;
  return r;
}

// A new recording of `level`: nothing of the run before is kept but the random state noted for
// the level's load.
void Restart(int level) {
  Recording& r = R();
  r.level = level;
  r.overflowed = false;
  r.events.clear();
  r.givenRide.clear();
  r.frames.clear();
  r.stepRemainder = 0;
  LastRun::clock = LastRun::Clock();
  LastRun::menuNoted = false;
}

}  // namespace

LastRun::Menu LastRun::menu;
LastRun::Clock LastRun::clock;
bool LastRun::menuNoted = false;

void LastRun::LevelLoading() {
  if (Constants::isReplay) {
    if (!R().randomState.empty()) mb::Random::RestoreState(R().randomState);
    // The level's first frame runs on the run's clock (before any Start schedules a thing).
    if (clock.noted) {
      mb::detail::TimeNow().clockAtLoad =
          mb::detail::TimeState::Clock{clock.time, clock.fixedTime, clock.levelLoadTime};
    }
  } else {
    R().nextRandomState = mb::Random::SaveState();
  }
}

void LastRun::Begin(int level) {
  Restart(level);
  R().randomState = R().nextRandomState;
}

void LastRun::UseRide(const std::string& rideJson, int level) {
  Restart(level);
  R().givenRide = rideJson;
}

void LastRun::Add(double seconds, bool down, const std::string& button) {
  Recording& r = R();
  if (r.level < 0 || r.overflowed) return;
  if (r.events.size() >= kMaxEvents) {
    r.overflowed = true;
    r.events.clear();
    return;
  }
  r.events.push_back({seconds, down, button});
}

std::string LastRun::RideJson() {
  if (!R().givenRide.empty()) return R().givenRide;
  // One event a line, time first, as recorded rides are written.
  std::string out =
      "{\"description\": " +
      nlohmann::json("the inputs of a run of level " + std::to_string(R().level + 1)).dump() +
      ",\n \"events\": [";
  const auto& events = R().events;
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    out += std::string(i ? ",\n  " : "\n  ") + "{\"t\": " + nlohmann::json(e.seconds).dump() +
           ", \"" + (e.down ? "press" : "release") + "\": " + nlohmann::json(e.button).dump() + "}";
  }
  out += "\n]}\n";
  return out;
}

void LastRun::AddFrame(float gameSeconds) {
  Recording& r = R();
  if (gameSeconds > 0 && r.frames.size() < kMaxFrames) r.frames.push_back(gameSeconds);
}

void LastRun::SetStepRemainder(double seconds) { R().stepRemainder = seconds; }
double LastRun::stepRemainder() { return R().stepRemainder; }

float LastRun::FrameSeconds(float realSeconds) {
  Recording& r = R();
  if (!Constants::isReplay) {
    r.replayFrame = -1;
    return realSeconds;
  }
  // The replay's level scene starts its clock with this frame.
  if (mb::detail::TimeNow().levelJustLoaded) r.replayFrame = 0;
  if (r.replayFrame >= 0 && size_t(r.replayFrame) < r.frames.size()) {
    return r.frames[size_t(r.replayFrame++)];
  }
  return realSeconds;
}

bool LastRun::ReplayFramesSpent() {
  const Recording& r = R();
  // A run longer than the frames kept goes on in real frames: no end can be told from them.
  return Constants::isReplay && r.replayFrame >= 0 && !r.frames.empty() &&
         r.frames.size() < kMaxFrames && size_t(r.replayFrame) >= r.frames.size();
}

bool LastRun::replayable() { return R().level >= 0 && !R().overflowed; }
int LastRun::level() { return R().level; }
const std::vector<LastRun::Event>& LastRun::events() { return R().events; }

void LastRun::Forget() {
  R() = Recording();
  menu = Menu();
  menuNoted = false;
}

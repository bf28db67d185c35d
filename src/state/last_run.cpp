#include "state/last_run.h"

#include <nlohmann/json.hpp>

#include "platform/core/random.h"
#include "state/constants.h"

namespace {

struct Recording {
  int level = -1;
  bool overflowed = false;
  std::string randomState;      // noted at the level's load
  std::string nextRandomState;  // noted for the level being loaded, taken by Begin
  std::vector<LastRun::Event> events;
  std::string givenRide;  // UseRide's, else empty
};

Recording& R() {
  static Recording r;
  return r;
}

}  // namespace

LastRun::Menu LastRun::menu;
bool LastRun::menuNoted = false;

void LastRun::LevelLoading() {
  if (Constants::isReplay) {
    if (!R().randomState.empty()) mb::Random::RestoreState(R().randomState);
  } else {
    R().nextRandomState = mb::Random::SaveState();
  }
}

void LastRun::Begin(int level) {
  Recording& r = R();
  r.level = level;
  r.overflowed = false;
  r.events.clear();
  r.randomState = r.nextRandomState;
  r.givenRide.clear();
  menuNoted = false;
}

void LastRun::UseRide(const std::string& rideJson, int level) {
  Recording& r = R();
  r.level = level;
  r.overflowed = false;
  r.events.clear();
  r.givenRide = rideJson;
  menuNoted = false;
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

bool LastRun::replayable() { return R().level >= 0 && !R().overflowed; }
int LastRun::level() { return R().level; }
const std::vector<LastRun::Event>& LastRun::events() { return R().events; }

void LastRun::Forget() {
  R() = Recording();
  menu = Menu();
  menuNoted = false;
}

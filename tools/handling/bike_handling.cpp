// Rides every shipped bike headless and prints its handling as Markdown tables, the figures
// src/bike/README.md records: first what a person must be able to do (each line must hold),
// then the throttle-on figures. Run it again after changing a bike's settings:
//   bike_handling [--check] [BIKE ...]   (template names under assets/templates/bikes; default
//                                         all five; --check: only the manoeuvre table, exit
//                                         status 1 if a line does not hold)
// Speeds are in the HUD's unit (m/s x 2.7), distances in metres, times in seconds, angles in
// degrees. Every ride starts from a fresh scene, so the figures are exactly repeatable.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "manoeuvres.h"

namespace {

// A value that is not a finite number becomes a dash, so the table keeps its shape. Otherwise it
// is rounded, so 12.34 with one decimal gives "12.3". The result is a string of its own, which
// lets one printf use many of them.
std::string Figure(float v, int decimals) {
  if (std::isnan(v) || std::isinf(v)) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, double(v));
  return buf;
}

// The leading space lets the mark follow the last figure of a cell directly; a line that holds
// adds nothing.
const char* Mark(bool ok) { return ok ? "" : " **no**"; }

// Writes the closing bar only, so the caller must have opened the row.
void Cell(float v, int decimals) { std::printf(" %s |", Figure(v, decimals).c_str()); }

}  // namespace

int main(int argc, char** argv) {
  handling::Init();
  bool checkOnly = false;
  std::vector<std::string> bikes;
  for (int i = 1; i < argc; ++i) {
    // The option may stand anywhere among the arguments; whatever else is given is taken as a bike
    // name.
    if (std::strcmp(argv[i], "--check") == 0) {
      checkOnly = true;
    } else {
      bikes.push_back(argv[i]);
    }
  }
  if (bikes.empty()) bikes = {"police_bike", "sport_bike", "dirt_bike", "chopper", "volt_bike"};

  std::printf(
      "| bike | tap at 100: heading / speed 1 s later / sideslip | full lock coasting from 100: "
      "sideslip / most heading in 1 s / upright | foot brake, half steering: heading / m | "
      "coasting from 100: peak g / m | 60 m bend from 120: entry speed / most off the line (m) | "
      "hand brake at 60: heading / m |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  bool allOk = true;
  for (const std::string& b : bikes) {
    handling::TapTurn tap = handling::RideTapTurn(b);
    handling::LockedCoast lock = handling::RideLockedCoast(b);
    handling::FootBrake foot = handling::RideFootBrake(b);
    handling::Coast coast = handling::RideCoast(b);
    handling::Bend bend = handling::RideBend(b);
    handling::HandBrake hand = handling::RideHandBrake(b);
    // All six rides are done before this line, so a line that does not hold skips only further
    // ok() calls, never a ride or a row. Once false, the result stays false for the remaining
    // bikes.
    allOk = allOk && tap.ok() && lock.ok() && foot.ok() && coast.ok() && bend.ok() && hand.ok();
    // The arguments follow the column order of the heading above. The temporary strings live until
    // the end of this statement, so their pointers are valid throughout the call.
    std::printf(
        "| %s | %s / %s / %s%s | %s / %s / %s%s | %s / %s%s | %s / %s%s | %s / %s%s | "
        "%s / %s%s |\n",
        b.c_str(), Figure(tap.heading, 1).c_str(), Figure(tap.speedAfter, 0).c_str(),
        Figure(tap.maxSideslip, 1).c_str(), Mark(tap.ok()), Figure(lock.maxSideslip, 1).c_str(),
        Figure(lock.maxHeadingPerSecond, 0).c_str(), lock.upright ? "yes" : "no", Mark(lock.ok()),
        Figure(foot.heading, 0).c_str(), Figure(foot.distance, 0).c_str(), Mark(foot.ok()),
        Figure(coast.peakG, 2).c_str(), Figure(coast.distance, 0).c_str(), Mark(coast.ok()),
        Figure(bend.entrySpeed, 0).c_str(), Figure(bend.maxOff, 1).c_str(), Mark(bend.ok()),
        Figure(hand.heading, 0).c_str(), Figure(hand.distance, 0).c_str(), Mark(hand.ok()));
    // Each row appears as soon as its bike is done, even when the output goes to a file or a pipe.
    std::fflush(stdout);
  }
  if (checkOnly) {
    handling::Finish();
    return allOk ? 0 : 1;
  }

  std::printf(
      "\n| bike | 0→50 / 0→100 (s) | speed after 10 s / 20 s | 100→0 letting go / foot "
      "brake / hand brake (m) | full-lock radius at 30 / 60 / 90 (m) |\n");
  std::printf("|---|---|---|---|---|\n");
  // These figures are only reported: nothing from here on changes allOk.
  for (const std::string& b : bikes) {
    handling::Acceleration a = handling::RideAcceleration(b);
    // The last argument picks the way of stopping, in column order: 0 letting go, 1 foot brake, 2
    // hand brake.
    float letGo = handling::StoppingDistance(b, 0), foot = handling::StoppingDistance(b, 1),
          hand = handling::StoppingDistance(b, 2);
    float r30 = handling::TurningRadius(b, 30), r60 = handling::TurningRadius(b, 60),
          r90 = handling::TurningRadius(b, 90);
    std::printf("| %s | %s / %s | %s / %s | %s / %s / %s | %s / %s / %s |\n", b.c_str(),
                Figure(a.to50, 1).c_str(), Figure(a.to100, 1).c_str(), Figure(a.after10, 0).c_str(),
                Figure(a.after20, 0).c_str(), Figure(letGo, 0).c_str(), Figure(foot, 0).c_str(),
                Figure(hand, 0).c_str(), Figure(r30, 0).c_str(), Figure(r60, 0).c_str(),
                Figure(r90, 0).c_str());
    std::fflush(stdout);
  }

  std::printf(
      "\nThe test track's kicker ramp (take-off speed, airtime s, take-off to landing m):\n\n");
  std::printf("| bike | approach |");
  // Speeds in the HUD's unit, so 135 is 50 m/s. The heading, the separator and the rides all loop
  // over this array, so a new speed adds its column everywhere.
  const float approaches[] = {50, 70, 85, 100, 115, 135, 150};
  for (float s : approaches) std::printf(" %.0f |", double(s));
  std::printf("\n|---|---|");
  for (size_t i = 0; i < std::size(approaches); ++i) std::printf("---|");
  std::printf("\n");
  for (const std::string& b : bikes) {
    // The rides come before the printing because the table has one row per figure, not per ride:
    // three rows read the same seven jumps.
    std::vector<handling::Jump> jumps;
    for (float s : approaches) jumps.push_back(handling::RideRampJump(b, s));
    const char* rows[] = {"take-off speed", "airtime (s)", "length (m)"};
    for (int row = 0; row < 3; ++row) {
      std::printf("| %s | %s |", row == 0 ? b.c_str() : "", rows[row]);
      for (const handling::Jump& j : jumps) {
        // The row picks both the figure and its decimals: speed 0, airtime 2, length 1. An airtime
        // of 1.234 prints as 1.23.
        Cell(row == 0   ? j.takeOffSpeed
             : row == 1 ? j.airtime
                        : j.length,
             row == 0   ? 0
             : row == 1 ? 2
                        : 1);
      }
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  handling::Finish();
  // The full report returns the same status as --check, decided by the manoeuvre table alone.
  return allOk ? 0 : 1;
}

// The manoeuvres a person rides, each on a large flat street slab from a fresh scene, with the
// keyboard (and the gamepad stick for half steering), and what each must hold. The handling
// report prints them for every bike; the tests ride a few of them for the police bike.
// Speeds are in the HUD's unit (m/s x 2.7), angles in degrees, distances in metres.
#pragma once

#include <string>

namespace handling {

// Registers every type the rides need and points the assets at the source tree. Once per
// process, before any ride.
void Init();

// A 0.15 s tap of D at speed 100, the throttle released 0.5 s before.
struct TapTurn {
  float heading = 0;      // heading change a second after the tap
  float speedAfter = 0;   // speed a second after the tap
  float maxSideslip = 0;  // largest angle between heading and velocity, release to the end
  bool ok() const;        // heading 2-15, speed >= 70, sideslip <= 10
};
TapTurn RideTapTurn(const std::string& bike);

// Full steering to the right held from speed 100 with the throttle released, until the bike
// has slowed to 20 (or 12 s).
struct LockedCoast {
  float maxSideslip = 0;
  float maxHeadingPerSecond = 0;  // largest heading change over any one second
  float heading = 0;              // total heading change (it turns on a curve)
  bool upright = true;            // never tilted over 30 degrees, never crashed
  bool ok() const;                // turns, upright, sideslip <= 20, at most 90 in any second
};
LockedCoast RideLockedCoast(const std::string& bike);

// The foot brake (S) from speed 100 with half steering to the right, to a stop.
struct FootBrake {
  float heading = 0;   // heading change over the stop
  float distance = 0;  // metres to the stop
  bool upright = true;
  bool ok() const;  // stops upright, heading change <= 45
};
FootBrake RideFootBrake(const std::string& bike);

// Letting go of the throttle at speed 100, straight on, to a stop.
struct Coast {
  float peakG = 0;     // hardest quarter second, in g
  float distance = 0;  // metres to the stop
  bool ok() const;     // peak <= 1.0 g, stops within 45-250 m
};
Coast RideCoast(const std::string& bike);

// A 60 m radius bend to the right, entered at speed 120 with the throttle released 1 s before
// it, the steering key held as a person holds it through a bend (pressed while the bike points
// outside the line, let go while it points inside).
struct Bend {
  float entrySpeed = 0;  // at the bend's start
  float maxOff = 0;      // largest distance from the road's centre line in the bend
  bool ok() const;       // stays on a 12 m road: within 6 m of the centre line
};
Bend RideBend(const std::string& bike);

// The hand brake (Space) held from speed 60 on a straight line, to a stop.
struct HandBrake {
  float heading = 0;  // heading change over the stop
  float distance = 0;
  bool ok() const;  // slides, but does not spin round: heading change under 90
};
HandBrake RideHandBrake(const std::string& bike);

// The throttle-on figures.
struct Acceleration {
  float to50 = 0, to100 = 0, after10 = 0, after20 = 0;
};
Acceleration RideAcceleration(const std::string& bike);
float StoppingDistance(const std::string& bike, int how);  // 0 let go, 1 foot, 2 hand brake
float TurningRadius(const std::string& bike, float speed);

struct Jump {
  float takeOffSpeed = 0, airtime = 0, length = 0;
};
Jump RideRampJump(const std::string& bike, float approach);

// Leaves the engine empty.
void Finish();

}  // namespace handling

/*
 * Turns the JSON text of a riding path into a Path, then works out from it where a rider is, where
 * to aim and how fast to go. ParsePath checks the fields and resamples the centre line into
 * `dense`, which PointAt, HeadingAt and Locate search by distance or position. Locate gives an
 * index, and the distance stored in that sample is the `s` that AimHeading and TargetSpeed work
 * from. The queries keep no state of their own, but they need a Path that ParsePath has filled,
 * since an empty `dense` has no front or back.
 */
#include "app/ride_path.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "bike/bike_control.h"
#include "platform/core/paths.h"
#include "platform/scene/game_object.h"
#include "state/constants.h"

namespace mb::ride {

namespace {

using Json = nlohmann::json;

// A missing key is no error and leaves `out` as it was. Pairs are appended in file order, without
// sorting, and StepValue and Interp rely on that order being by rising distance.
bool ReadTable(const Json& doc, const char* key, Table& out, const std::string& label,
               std::string& error) {
  if (!doc.contains(key)) return true;
  const Json& t = doc[key];
  if (!t.is_array()) {
    error = "autopilot path " + label + ": /" + key + ": expected [[number, number], ...]";
    return false;
  }
  for (size_t i = 0; i < t.size(); ++i) {
    const Json& e = t[i];
    // The shape is tested before the elements are indexed, and the type before get<double>(), so a
    // wrong entry ends in a message with its index and not in an exception.
    if (!e.is_array() || e.size() != 2 || !e[0].is_number() || !e[1].is_number() ||
        !std::isfinite(e[0].get<double>()) || !std::isfinite(e[1].get<double>())) {
      error = "autopilot path " + label + ": /" + key + "/" + std::to_string(i) +
              ": expected [number, number]";
      return false;
    }
    out.emplace_back(e[0].get<double>(), e[1].get<double>());
  }
  return true;
}

// A number from 0 to 60 (seconds or degrees, as `unit` says).
bool ReadNumber(const Json& doc, const char* key, const char* unit, double& out,
                const std::string& label, std::string& error) {
  if (!doc.contains(key)) return true;
  const Json& v = doc[key];
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 ||
      v.get<double>() > 60) {
    error = "autopilot path " + label + ": /" + key + ": expected " + unit + " from 0 to 60";
    return false;
  }
  out = v.get<double>();
  return true;
}

// 0 is refused because Path uses it for "no level given", which ChoosePath accepts for whatever is
// played.
bool ReadLevel(const Json& doc, int& out, const std::string& label, std::string& error) {
  if (!doc.contains("level")) return true;
  const Json& v = doc["level"];
  if (!v.is_number_integer() || v.get<int>() < 1 || v.get<int>() > 999) {
    error = "autopilot path " + label + ": /level: expected a level number from 1";
    return false;
  }
  out = v.get<int>();
  return true;
}

}  // namespace

// Needs a fresh Path: tables and dense samples are added to what it already holds, and a failure
// part-way leaves the fields read so far in place.
bool ParsePath(const std::string& text, const std::string& label, Path& path, std::string& error) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value for
  // the next test.
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "autopilot path " + label + ": not a JSON object";
    return false;
  }
  if (!doc.contains("samples") || !doc["samples"].is_array() || doc["samples"].size() < 2) {
    error = "autopilot path " + label + ": /samples: expected two or more [s, x, z, heading]";
    return false;
  }
  std::vector<Sample> samples;
  const Json& list = doc["samples"];
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& e = list[i];
    bool ok = e.is_array() && e.size() == 4;
    for (size_t k = 0; ok && k < 4; ++k) {
      ok = e[k].is_number() && std::isfinite(e[k].get<double>());
    }
    // Two samples may share a distance, but it must not fall: the binary searches in PointAt and
    // HeadingAt depend on sorted `s`.
    if (ok && !samples.empty() && e[0].get<double>() < samples.back().s) ok = false;
    if (!ok) {
      error = "autopilot path " + label + ": /samples/" + std::to_string(i) +
              ": expected [s, x, z, heading] numbers, s not falling";
      return false;
    }
    samples.push_back(
        {e[0].get<double>(), e[1].get<double>(), e[2].get<double>(), e[3].get<double>()});
  }
  // The chain stops at the first failure, so `error` names one field, the first bad one in this
  // order.
  if (!ReadTable(doc, "speeds", path.speeds, label, error) ||
      !ReadTable(doc, "sides", path.sides, label, error) ||
      !ReadTable(doc, "nos", path.nos, label, error) ||
      !ReadTable(doc, "brakes", path.brakes, label, error) ||
      !ReadTable(doc, "notBefore", path.notBefore, label, error) ||
      !ReadNumber(doc, "start", "seconds", path.start, label, error) ||
      !ReadLevel(doc, path.level, label, error) ||
      !ReadNumber(doc, "lookSeconds", "seconds", path.lookSeconds, label, error) ||
      !ReadNumber(doc, "leadSeconds", "seconds", path.leadSeconds, label, error) ||
      !ReadNumber(doc, "traceSeconds", "seconds", path.traceSeconds, label, error) ||
      !ReadNumber(doc, "steerOnDegrees", "degrees", path.steerOnDegrees, label, error) ||
      !ReadNumber(doc, "steerOffDegrees", "degrees", path.steerOffDegrees, label, error)) {
    return false;
  }
  if (doc.contains("end")) {
    if (!doc["end"].is_number() || !std::isfinite(doc["end"].get<double>())) {
      error = "autopilot path " + label + ": /end: expected a distance in metres";
      return false;
    }
    path.end = doc["end"].get<double>();
  }
  // About a metre apart, so the nearest sample is never far from the bike's true place.
  for (size_t i = 1; i < samples.size(); ++i) {
    const Sample& a = samples[i - 1];
    const Sample& b = samples[i];
    // Whole metres in the gap, at least one piece: 10 to 13.7 gives 3 pieces of about 1.23 m, and
    // 0.4 m stays one piece. Spacing therefore stays under 2 m.
    const int n = std::max(1, int(b.s - a.s));
    for (int k = 0; k < n; ++k) {
      const double t = double(k) / n;
      // Headings are blended as plain numbers, so a turn through north has to be written as 350,
      // 370; 350, 10 would swing back through 180.
      path.dense.push_back({a.s + (b.s - a.s) * t, a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t,
                            a.heading + (b.heading - a.heading) * t});
    }
  }
  // `t` stops short of 1 in each span, since the next span starts with that sample; the final one
  // has no next span and is added here.
  path.dense.push_back(samples.back());
  return true;
}

bool ReadPathFile(const std::string& file, Path& path, std::string& error) {
  std::string why;
  auto text = Paths::ReadText(file, &why);
  if (!text) {
    error = "autopilot path " + file + ": cannot be read (" + why + ")";
    return false;
  }
  return ParsePath(*text, file, path, error);
}

// CurrentLevel counts from zero and a path's level from one, so CurrentLevel 4 takes a path marked
// 5. In a bonus level only a path without a level fits.
int ChoosePath(const std::vector<Path>& paths) {
  for (size_t i = 0; i < paths.size(); ++i) {
    const int level = paths[i].level;
    if (level == 0 || (!Constants::BonusLevel && Constants::CurrentLevel + 1 == level)) {
      return int(i);
    }
  }
  return -1;
}

// Adding 540 and taking 180 off again centres the range on zero: 190 gives 730, then 10, then
// -170. Exactly 180 comes out as -180.
double Wrap(double degrees) {
  double d = std::fmod(degrees + 540.0, 360.0);
  // fmod keeps the sign of its input, so angles below -540 need this: -600 gives -60, then 300,
  // then 120.
  if (d < 0) d += 360.0;
  return d - 180.0;
}

// The last entry at or before `s` wins. With {0, 60} and {100, 40}, 99 gives 60 and 100 gives 40;
// before the first entry the fallback holds.
double StepValue(const Table& table, double s, double fallback) {
  double v = fallback;
  for (const auto& [at, value] : table) {
    if (s >= at) v = value;
  }
  return v;
}

double Interp(const Table& table, double s) {
  // A path without "sides" thus rides the centre line itself.
  if (table.empty()) return 0;
  if (s <= table.front().first) return table.front().second;
  for (size_t i = 1; i < table.size(); ++i) {
    const auto& a = table[i - 1];
    const auto& b = table[i];
    if (s <= b.first) {
      // Between {100, 0} and {120, 2}, distance 110 gives 1. Two entries at the same distance make
      // a jump, with the earlier value still holding exactly there.
      const double t = b.first > a.first ? (s - a.first) / (b.first - a.first) : 0;
      return a.second + (b.second - a.second) * t;
    }
  }
  return table.back().second;
}

// Both ends of a range count as inside, and the ranges may come in any order.
bool Within(const Table& ranges, double s) {
  for (const auto& [a, b] : ranges) {
    if (s >= a && s <= b) return true;
  }
  return false;
}

void PointAt(const Path& p, double s, double side, double& x, double& z) {
  const auto& d = p.dense;
  // Finds the first sample at or beyond `s`; the wanted point lies between it and the one before.
  size_t i = size_t(
      std::lower_bound(d.begin(), d.end(), s, [](const Sample& a, double v) { return a.s < v; }) -
      d.begin());
  Sample at;
  if (i == 0) {
    at = d.front();
  } else if (i >= d.size()) {
    at = d.back();
  } else {
    const Sample& a = d[i - 1];
    const Sample& b = d[i];
    const double t = b.s > a.s ? (s - a.s) / (b.s - a.s) : 0;
    at = {s, a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t, a.heading + (b.heading - a.heading) * t};
  }
  const double h = at.heading * M_PI / 180.0;
  // Zero between samples, where `at.s` is `s` itself. On a path ending at 500, distance 512 gives
  // 12 m straight on, and before the start it is negative.
  const double extra = s - at.s;  // past either end
  // Right of heading h is (cos h, -sin h): facing +z it is +x, and facing +x it is -z.
  x = at.x + std::sin(h) * extra + std::cos(h) * side;
  z = at.z + std::cos(h) * extra - std::sin(h) * side;
}

// Not wrapped: a path written with 370 returns 370, so a difference from another heading needs
// Wrap.
double HeadingAt(const Path& p, double s) {
  const auto& d = p.dense;
  const size_t i = size_t(
      std::lower_bound(d.begin(), d.end(), s, [](const Sample& a, double v) { return a.s < v; }) -
      d.begin());
  if (i == 0) return d.front().heading;
  if (i >= d.size()) return d.back().heading;
  const Sample& a = d[i - 1];
  const Sample& b = d[i];
  const double t = b.s > a.s ? (s - a.s) / (b.s - a.s) : 0;
  return a.heading + (b.heading - a.heading) * t;
}

size_t Locate(const Path& p, double x, double z, size_t hint, bool anywhere) {
  const auto& d = p.dense;
  // The test comes before the subtraction because size_t would wrap round below zero.
  const size_t lo = anywhere ? 0 : hint > 40 ? hint - 40 : 0;
  const size_t hi = anywhere ? d.size() : std::min(d.size(), hint + 200);
  double best = 1e300;
  // Stays the answer if the window holds no samples.
  size_t at = hint;
  for (size_t i = lo; i < hi; ++i) {
    const double dx = d[i].x - x, dz = d[i].z - z;
    const double dd = dx * dx + dz * dz;
    if (dd < best) {
      best = dd;
      at = i;
    }
  }
  return at;
}

// With the default 0.55 s, 20 m/s looks 17 m ahead. At 2 m/s the sum is 7.1 m and the lower bound
// raises it to 8.
double LookAhead(const Path& p, double metresPerSecond) {
  return std::clamp(6.0 + metresPerSecond * p.lookSeconds, 8.0, 45.0);
}

double AimHeading(const Path& p, double s, double look, double extraSide, double x, double z) {
  double tx, tz;
  // The side offset is read at the aim point, not at the rider, so the bike starts moving over
  // before it reaches the change.
  PointAt(p, s + look, Interp(p.sides, s + look) + extraSide, tx, tz);
  // x goes first so that 0 is +z and 90 is +x, as in the path's headings.
  return std::atan2(tx - x, tz - z) * 180.0 / M_PI;
}

double TargetSpeed(const Path& p, double s, double now, double speedScale,
                   double gateShiftSeconds) {
  // Flat out is left unscaled: a scale of 0.8 would turn 900 into 720, which would then act as a
  // real limit.
  const auto scaled = [&](double v) { return v < kNoLimit ? v * speedScale : v; };
  double target = scaled(StepValue(p.speeds, s, 1e9));
  for (const auto& [at, value] : p.speeds) {
    if (at <= s) continue;
    const double u = scaled(value) / kHudPerMetrePerSecond;
    // The speed from which coasting over the gap ends at `u`. For a limit of 54 (20 m/s) 50 m
    // ahead it is sqrt(400 + 500) = 30 m/s, or 81 on the HUD.
    const double reach = std::sqrt(u * u + 2.0 * kCoastDeceleration * (at - s));
    target = std::min(target, reach * kHudPerMetrePerSecond);
  }
  for (const auto& [at, gate] : p.notBefore) {
    const double when = gate + gateShiftSeconds;
    // A gate behind the rider or already due sets no limit; skipping it also keeps the divisor
    // below above zero.
    if (at <= s || when <= now) continue;
    // With 60 m to go and 3 s to wait, 20 m/s arrives on time, which is 54 on the HUD.
    target = std::min(target, (at - s) / (when - now) * kHudPerMetrePerSecond);
  }
  return target;
}

BikeControl* RunBike() {
  if (GameObject* player = GameObject::FindWithTag("Player")) {
    if (auto* bike = player->GetComponent<BikeControl>()) return bike;
  }
  return nullptr;
}

}  // namespace mb::ride

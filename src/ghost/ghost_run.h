// A best run: the bike's pose sampled at a fixed rate of game time from the start of a level
// run to its finish, small enough to keep one per level (at most kMaxBytes when encoded).
//
// Encoded (little-endian): the magic "MBGHOST", a format version byte, the level index (int32),
// the run's time (float seconds, the finish), the sample interval (float seconds), the sample
// count (uint32), then per sample: position (3 × float), rotation (4 × int16, the unit
// quaternion × 32767), the body's local rotation (the lean and wheelie, 4 × int16), the
// handlebar's steering angle (int16, hundredths of a degree) and both wheels' spin (2 × uint16,
// degrees × 65536 / 360). A file that is short, foreign, of another version, too big, or holds
// non-finite or absurd values does not decode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace ghost {

struct Pose {
  mb::Vector3 position{0};
  mb::Quaternion rotation{1, 0, 0, 0};
  mb::Quaternion body{1, 0, 0, 0};  // the body's rotation relative to the bike's root
  float steerDegrees = 0;           // the handlebar's turn about its own up axis
  float frontSpinDegrees = 0;       // the wheels' roll about their axles, 0 ... 360
  float rearSpinDegrees = 0;
};

struct Run {
  static constexpr uint8_t kVersion = 1;
  static constexpr size_t kMaxBytes = 64 * 1024;
  static constexpr float kSampleSeconds = 0.05f;  // 20 samples a second of game time

  int32_t level = 0;
  float finishSeconds = 0;  // the run's time from its start to the parking bay
  float intervalSeconds = kSampleSeconds;
  std::vector<Pose> samples;  // samples[i] is the pose at i × intervalSeconds

  // The pose at `seconds` from the run's start, between the two samples around it (positions
  // linearly, rotations along the shorter arc, spins the shorter way round); the last sample
  // from its time on; nullopt for a run without samples.
  std::optional<Pose> PoseAt(float seconds) const;

  // Encoded within kMaxBytes: a run too long for it keeps every second sample (and so on)
  // before it is written, so only the sample interval grows.
  std::string Encode() const;
  // The run in `bytes`, or nullopt with `error` saying what is wrong.
  static std::optional<Run> Decode(const std::string& bytes, std::string& error);
};

}  // namespace ghost

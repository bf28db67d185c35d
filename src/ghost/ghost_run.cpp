/*
 * Packs a recorded run into a compact byte string, unpacks it again, and blends between samples
 * for playback. Encode writes a fixed header followed by samples of one fixed size, and Decode
 * reads the same fields in the same order, so the two must change together. Decode checks sizes
 * and ranges as it goes and returns either a complete run or a reason. PoseAt relies on the
 * positive interval that Decode enforces.
 */
#include "ghost/ghost_run.h"

#include <cmath>
#include <cstring>

namespace ghost {

namespace {

constexpr char kMagic[7] = {'M', 'B', 'G', 'H', 'O', 'S', 'T'};
// 7 + 1 + 16 = 24 bytes: magic, version, level, finish time, interval and sample count.
constexpr size_t kHeaderBytes = sizeof(kMagic) + 1 + 4 + 4 + 4 + 4;
// 12 + 8 + 8 + 2 + 4 = 34 bytes: position, two rotations, steering and two wheel spins.
constexpr size_t kSampleBytes = 3 * 4 + 4 * 2 + 4 * 2 + 2 + 2 * 2;
// Positions of any course lie well within this; a larger one is damage, not a ride.
constexpr float kMaxCoordinate = 100000.0f;
constexpr float kMaxRunSeconds = 3600.0f;

void PutU32(std::string& out, uint32_t v) {
  // Lowest byte first, whatever the machine's own byte order.
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void PutF32(std::string& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}
void PutU16(std::string& out, uint16_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char(v >> 8));
}
void PutI16(std::string& out, int16_t v) { PutU16(out, uint16_t(v)); }

int16_t Unit(float x) {
  // Clamping keeps the product within 16 bits; 0.5 is stored as 16384.
  return int16_t(std::lround(std::fmax(-1.0f, std::fmin(1.0f, x)) * 32767.0f));
}

void PutQuat(std::string& out, mb::Quaternion q) {
  // Unit clamps each part to -1..1, which would distort a quaternion longer than 1.
  q = glm::normalize(q);
  PutI16(out, Unit(q.w));
  PutI16(out, Unit(q.x));
  PutI16(out, Unit(q.y));
  PutI16(out, Unit(q.z));
}

uint16_t Spin(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  // A full turn is 65536 steps: -90 becomes 270 and is stored as 49152. An angle just under 360
  // can round up to 65536, which the mask turns into 0.
  return uint16_t(uint32_t(std::lround(d * 65536.0 / 360.0)) & 0xffff);
}

// Does no bounds checks: the caller must have compared the size with the fields it will read. It
// keeps a reference, so the string must outlive it.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes_[at_ + size_t(i)])) << (8 * i);
    at_ += 4;
    return v;
  }
  float F32() {
    uint32_t v = U32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  uint16_t U16() {
    uint16_t v = uint16_t(uint8_t(bytes_[at_]) | (uint8_t(bytes_[at_ + 1]) << 8));
    at_ += 2;
    return v;
  }
  int16_t I16() { return int16_t(U16()); }
  mb::Quaternion Quat() {
    // Separate declarators are evaluated in order, so w, x, y and z match PutQuat; as arguments of
    // one call the reads could happen in any order.
    const float w = I16() / 32767.0f, x = I16() / 32767.0f, y = I16() / 32767.0f,
                z = I16() / 32767.0f;
    return mb::Quaternion(w, x, y, z);
  }
  void Skip(size_t n) { at_ += n; }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

// The angle from a to b the shorter way round, degrees.
float ShortDelta(float a, float b) {
  // From 350 to 10 the plain difference is -340, corrected to +20, so a wheel rolls on through 0
  // instead of spinning back.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

}  // namespace

std::optional<Pose> Run::PoseAt(float seconds) const {
  if (samples.empty()) return std::nullopt;
  // Written as a negation so that NaN, too, gives the first sample.
  if (!(seconds > 0)) return samples.front();
  const float at = seconds / intervalSeconds;
  // With a 0.05 s interval, 0.12 s gives at = 2.4: 40 % of the way from sample 2 to sample 3. From
  // the last sample on, that sample is held.
  const size_t i = size_t(std::floor(at));
  if (i + 1 >= samples.size()) return samples.back();
  const float f = at - float(i);
  const Pose& a = samples[i];
  const Pose& b = samples[i + 1];
  Pose p;
  p.position = glm::mix(a.position, b.position, f);
  p.rotation = glm::slerp(a.rotation, b.rotation, f);
  p.body = glm::slerp(a.body, b.body, f);
  p.steerDegrees = a.steerDegrees + (b.steerDegrees - a.steerDegrees) * f;
  p.frontSpinDegrees = a.frontSpinDegrees + ShortDelta(a.frontSpinDegrees, b.frontSpinDegrees) * f;
  p.rearSpinDegrees = a.rearSpinDegrees + ShortDelta(a.rearSpinDegrees, b.rearSpinDegrees) * f;
  return p;
}

std::string Run::Encode() const {
  // Thinned until it fits: every second sample, doubling the interval.
  const size_t fit = (kMaxBytes - kHeaderBytes) / kSampleBytes;
  // If 1000 samples fitted, 2500 would go to step 2 (1250) and then 4 (625). The count rounds up
  // because the loop below also takes sample 0: 5 samples at step 2 give 3.
  size_t step = 1;
  while (step < samples.size() && (samples.size() + step - 1) / step > fit) step *= 2;
  std::string out;
  out.reserve(kHeaderBytes + kSampleBytes * ((samples.size() + step - 1) / step));
  out.append(kMagic, sizeof(kMagic));
  out.push_back(char(kVersion));
  PutU32(out, uint32_t(level));
  PutF32(out, finishSeconds);
  // The interval grows with the step, so the kept samples stay at their times on the clock.
  PutF32(out, intervalSeconds * float(step));
  PutU32(out, uint32_t((samples.size() + step - 1) / step));
  for (size_t i = 0; i < samples.size(); i += step) {
    const Pose& p = samples[i];
    PutF32(out, p.position.x);
    PutF32(out, p.position.y);
    PutF32(out, p.position.z);
    PutQuat(out, p.rotation);
    PutQuat(out, p.body);
    // Hundredths of a degree; the clamp to 327 keeps the value at 32700, within 16 bits.
    PutI16(out,
           int16_t(std::lround(std::fmax(-327.0f, std::fmin(327.0f, p.steerDegrees)) * 100.0f)));
    PutU16(out, Spin(p.frontSpinDegrees));
    PutU16(out, Spin(p.rearSpinDegrees));
  }
  return out;
}

std::optional<Run> Run::Decode(const std::string& bytes, std::string& error) {
  if (bytes.size() > kMaxBytes) {
    error = "larger than " + std::to_string(kMaxBytes) + " bytes";
    return std::nullopt;
  }
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
    error = "not a best-run file";
    return std::nullopt;
  }
  if (uint8_t(bytes[sizeof(kMagic)]) != kVersion) {
    error = "version " + std::to_string(int(uint8_t(bytes[sizeof(kMagic)]))) +
            ", this game reads " + std::to_string(int(kVersion));
    return std::nullopt;
  }
  Reader r(bytes);
  r.Skip(sizeof(kMagic) + 1);
  Run run;
  run.level = int32_t(r.U32());
  run.finishSeconds = r.F32();
  run.intervalSeconds = r.F32();
  const uint32_t count = r.U32();
  if (!std::isfinite(run.finishSeconds) || run.finishSeconds <= 0 ||
      run.finishSeconds > kMaxRunSeconds) {
    error = "run time out of range";
    return std::nullopt;
  }
  // The lower bound also keeps PoseAt from dividing by zero.
  if (!std::isfinite(run.intervalSeconds) || run.intervalSeconds < 0.01f ||
      run.intervalSeconds > 10.0f) {
    error = "sample interval out of range";
    return std::nullopt;
  }
  // The exact match comes before the resize and the reads, so a false count neither allocates
  // memory nor runs past the end. Two samples need 24 + 68 = 92 bytes.
  if (count == 0 || bytes.size() != kHeaderBytes + size_t(count) * kSampleBytes) {
    error = "sample count " + std::to_string(count) + " does not match the file's size";
    return std::nullopt;
  }
  run.samples.resize(count);
  for (Pose& p : run.samples) {
    // A braced list is evaluated left to right, which keeps x, y and z in file order.
    p.position = {r.F32(), r.F32(), r.F32()};
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(p.position[k]) || std::fabs(p.position[k]) > kMaxCoordinate) {
        error = "a sample's position is not a place on a course";
        return std::nullopt;
      }
    }
    const mb::Quaternion q = r.Quat(), b = r.Quat();
    // Rounding to 16 bits leaves the length slightly off 1, which normalising repairs; a length
    // near 0 has no direction to recover.
    if (glm::length(q) < 0.5f || glm::length(b) < 0.5f) {
      error = "a sample's rotation is not a rotation";
      return std::nullopt;
    }
    p.rotation = glm::normalize(q);
    p.body = glm::normalize(b);
    p.steerDegrees = r.I16() / 100.0f;
    p.frontSpinDegrees = r.U16() * 360.0f / 65536.0f;
    p.rearSpinDegrees = r.U16() * 360.0f / 65536.0f;
  }
  return run;
}

}  // namespace ghost

// The synthesizer: the building blocks the game's synthesized sounds are made from
// (oscillators, filters, envelopes, circular buffers for seamless loops), and MakeClip to turn a
// buffer into a clip.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace mb::synth {

constexpr int kRate = 44100;  // Hz, every synthesized clip
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

using Buffer = std::vector<float>;

// Frames for a duration in seconds.
inline int Frames(double seconds) { return int(std::lround(seconds * kRate)); }
// Frequency of a MIDI note number (69 = A4 = 440 Hz).
inline float NoteHz(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }

// A small deterministic generator: the sound set must not draw from the game's Random, whose
// sequence rides and tests replay.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return uint32_t((state_ * 0x2545F4914F6CDD1Dull) >> 32);
  }
  float Unit() { return float(Next()) * (1.0f / 4294967296.0f); }  // [0, 1)
  float Bipolar() { return Unit() * 2.0f - 1.0f; }                 // [-1, 1)

 private:
  uint64_t state_;
};

// sin(2 pi x) from a table; x in cycles, any value.
float SinCycles(float x);

// Band-limited saw and square (PolyBLEP) driven by a phase in cycles.
class Osc {
 public:
  void SetHz(float hz) { inc_ = hz / float(kRate); }
  float increment() const { return inc_; }
  float Saw();
  float Square(float width = 0.5f);
  float Sine();
  float phase = 0;

 private:
  float inc_ = 0;
};

// RBJ biquad, direct form 1.
class Biquad {
 public:
  void LowPass(float hz, float q = 0.7071f);
  void HighPass(float hz, float q = 0.7071f);
  void BandPass(float hz, float q);  // peak gain 1
  float Process(float x) {
    const float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }
  void Reset() { x1_ = x2_ = y1_ = y2_ = 0; }

 private:
  void Set(float b0, float b1, float b2, float a0, float a1, float a2);
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Attack (linear), decay (exponential towards sustain), hold until `length` seconds, then a
// linear release. Next() steps one frame; no exp per sample.
class Adsr {
 public:
  Adsr(float length, float attack, float decay, float sustain, float release);
  float Next();

 private:
  int frame_ = 0;
  int attackFrames_, lengthFrames_, releaseFrames_;
  float decayFactor_, sustain_, decaying_ = 1.0f, releaseFrom_ = 0;
};

// Per-sample factor of an exponential decay with time constant `seconds`.
inline float DecayFactor(float seconds) { return std::exp(-1.0f / (seconds * float(kRate))); }

// Runs `filter` over a loop buffer twice around so that its state at the seam matches: the
// result is seamless for any filter whose memory is shorter than the loop.
template <class F>
void FilterLoop(Buffer& loop, F&& filter) {
  const size_t n = loop.size();
  for (size_t i = 0; i < n; ++i) filter(loop[i]);  // warm-up lap
  for (size_t i = 0; i < n; ++i) loop[i] = filter(loop[i]);
}

// Adds `source` into `target` at `offset`; samples past the end wrap to the start (loops) or
// are dropped (one-shots).
void MixInto(Buffer& target, const Buffer& source, int offset, float gain, bool wrap);

// Rotates a loop so that it starts at an upward zero crossing near its quietest point.
void StartLoopAtZeroCrossing(Buffer& loop);
// Where to enter a circular loop of one or more channels (same length) so that neither its
// first start nor its seam clicks or jumps: a point where every channel is near zero (within
// half its median step), steps no more than twice its median step, and is as loud over the
// 50 ms after as over the 50 ms before. Candidates are `first`, `first + stride`, ... (`count`
// of them, around the circle); the first whose level differs by under `goodEnoughDb` wins,
// else the most even one.
size_t LoopEntry(const std::vector<const Buffer*>& channels, size_t first, size_t count, int stride,
                 float goodEnoughDb);
// Rotates every channel so that the loop starts at `entry`.
void RotateLoop(Buffer& loop, size_t entry);
// Removes DC (loop-safe).
void RemoveDcLoop(Buffer& loop);
// Soft saturation that keeps small signals linear.
inline float Saturate(float x) { return x / (1.0f + std::fabs(x)); }

// Scales to `peak` (linear, of full scale) and makes a 16-bit clip.
AudioClipPtr MakeClip(const std::string& name, Buffer mono, float peak);
AudioClipPtr MakeStereoClip(const std::string& name, Buffer left, Buffer right, float peak);
// The 16-bit samples MakeClip and MakeStereoClip (interleaved) would hold.
std::vector<int16_t> MonoPcm(const Buffer& mono, float peak);
std::vector<int16_t> StereoPcm(const Buffer& left, const Buffer& right, float peak);

// One-shot clips end in a short fade so the last sample is silent, and start in one so the
// first is.
void FadeOut(Buffer& b, float seconds);
void FadeIn(Buffer& b, float seconds);
// Takes a one-shot's mean out under a raised-cosine window (zero at both ends), so its offset
// goes and its first and last samples stay where they are.
void RemoveDcOneShot(Buffer& b);

// Adds amp * exp(-t / tau) * sin(2 pi hz t) from frame `at` for about seven time constants
// (seconds), with a linear attack of `attack` seconds so the onset does not click.
void AddDampedSine(Buffer& b, int at, float hz, float tau, float amp, bool wrap,
                   float attack = 0.0015f);
// A struck bell-like tone: damped harmonic partials {ratio, amp, tau} over a fundamental.
struct Partial {
  float ratio, amp, tau;
};
void AddStruck(Buffer& b, int at, float hz, float amp, const std::vector<Partial>& partials,
               bool wrap, float attack = 0.0015f);
// A tone whose frequency follows `hz` (one value per frame), with whole-number harmonics
// {ratio, amp};
// the frequencies are scaled so that the loop holds a whole number of cycles.
Buffer LoopTone(const Buffer& hz, const std::vector<std::pair<float, float>>& harmonics);

}  // namespace mb::synth

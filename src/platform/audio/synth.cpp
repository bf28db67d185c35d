/*
 * Builds sounds as float buffers at kRate and turns them into 16-bit samples or clips.
 * Oscillators, envelopes and filters advance by one frame per call and keep their own state, so a
 * sound needs its own instances; the sine table is the only state shared between calls. The loop
 * helpers treat a buffer as a circle, so the last sample must lead into the first, while the
 * one-shot helpers work towards silent ends. Scaling to the peak comes last, because it measures
 * the finished samples.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <array>

namespace mb::synth {

namespace {
constexpr int kSineTableSize = 4096;

// One entry more than a full cycle, so interpolation from the last step can read its right
// neighbour without wrapping. Built on the first call.
const std::array<float, kSineTableSize + 1>& SineTable() {
  static const std::array<float, kSineTableSize + 1> table = [] {
    std::array<float, kSineTableSize + 1> t{};
    for (int i = 0; i <= kSineTableSize; ++i)
      t[size_t(i)] = std::sin(kTwoPi * float(i) / kSineTableSize);
    return t;
  }();
  return table;
}

// PolyBLEP residual for a discontinuity at phase 0 (t in cycles, dt the per-sample step).
float PolyBlep(float t, float dt) {
  // Just after the jump the residual climbs from -1 to 0 within one step; just before the next one
  // it climbs from 0 to +1. Everywhere else it is 0, so only samples beside an edge change.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}
}  // namespace

float SinCycles(float x) {
  x -= std::floor(x);
  const float pos = x * kSineTableSize;
  // A tiny negative x can round to exactly 1 after the floor, making pos 4096. The clamp then
  // gives i = 4095 and frac = 1, which reads the extra last entry.
  const int i = std::min(int(pos), kSineTableSize - 1);
  const float frac = pos - float(i);
  const auto& t = SineTable();
  return t[size_t(i)] + (t[size_t(i) + 1] - t[size_t(i)]) * frac;
}

// Returns the value at the current phase and then advances. At phase 0 the raw value -1 minus the
// residual -1 gives 0, the middle of the jump. One subtraction is enough to wrap while the step is
// below one cycle.
float Osc::Saw() {
  float v = 2.0f * phase - 1.0f - PolyBlep(phase, inc_);
  phase += inc_;
  if (phase >= 1.0f) phase -= 1.0f;
  return v;
}

float Osc::Square(float width) {
  float v = phase < width ? 1.0f : -1.0f;
  v += PolyBlep(phase, inc_);
  // The falling edge sits at `width`, so the phase is shifted to put that edge at 0. With width
  // 0.25, phase 0.1 becomes -0.15 and wraps to 0.85. Its residual is subtracted because this edge
  // goes down.
  float shifted = phase - width;
  if (shifted < 0) shifted += 1.0f;
  v -= PolyBlep(shifted, inc_);
  phase += inc_;
  if (phase >= 1.0f) phase -= 1.0f;
  return v;
}

float Osc::Sine() {
  float v = SinCycles(phase);
  phase += inc_;
  if (phase >= 1.0f) phase -= 1.0f;
  return v;
}

// Attack and release last at least one frame, since Next divides by both.
Adsr::Adsr(float length, float attack, float decay, float sustain, float release)
    : attackFrames_(std::max(1, Frames(attack))),
      lengthFrames_(Frames(length)),
      releaseFrames_(std::max(1, Frames(release))),
      decayFactor_(DecayFactor(decay)),
      sustain_(sustain) {}

float Adsr::Next() {
  const int k = frame_++;
  float e;
  if (k < attackFrames_) {
    e = float(k) / float(attackFrames_);
  } else {
    e = sustain_ + (1.0f - sustain_) * decaying_;
    decaying_ *= decayFactor_;
  }
  if (k < lengthFrames_) {
    // Remembers the latest level before the release, so a note that ends during its attack fades
    // from where it got to, not from the sustain level. With a release of 50 frames, the 25th
    // frame after the end has half that level.
    releaseFrom_ = e;
    return e;
  }
  const float r = 1.0f - float(k - lengthFrames_) / float(releaseFrames_);
  return r > 0 ? releaseFrom_ * r : 0.0f;
}

// Dividing by a0 here spares Process a division per sample. The filter's history is left alone, so
// the cutoff can be changed in the middle of a sound.
void Biquad::Set(float b0, float b1, float b2, float a0, float a1, float a2) {
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

void Biquad::LowPass(float hz, float q) {
  // The cutoff stays between 10 Hz and 19845 Hz, which keeps w below pi and so alpha positive for
  // a positive q.
  const float w = kTwoPi * std::clamp(hz, 10.0f, kRate * 0.45f) / kRate;
  const float c = std::cos(w), alpha = std::sin(w) / (2 * q);
  Set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::HighPass(float hz, float q) {
  const float w = kTwoPi * std::clamp(hz, 10.0f, kRate * 0.45f) / kRate;
  const float c = std::cos(w), alpha = std::sin(w) / (2 * q);
  // The three numerator terms add up to zero, so a constant input settles to silence. RemoveDcLoop
  // relies on this.
  Set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::BandPass(float hz, float q) {
  const float w = kTwoPi * std::clamp(hz, 10.0f, kRate * 0.45f) / kRate;
  const float c = std::cos(w), alpha = std::sin(w) / (2 * q);
  Set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

void MixInto(Buffer& target, const Buffer& source, int offset, float gain, bool wrap) {
  const int n = int(target.size());
  const int m = int(source.size());
  if (n == 0 || m == 0) return;
  if (wrap) {
    // The remainder keeps the sign of the offset: with n = 100, -110 becomes -10, and adding n
    // gives 90.
    offset %= n;
    if (offset < 0) offset += n;
  }
  // Straight runs, no per-sample wrap arithmetic: this is the inner loop of the music.
  int done = 0;
  int at = offset;
  while (done < m) {
    if (!wrap && (at >= n)) break;
    // With n = 100, 30 source frames at offset 90 become a run of 10 at the end and one of 20 from
    // the start. A wrapping source longer than the target goes around again and adds onto itself.
    const int run = std::min(m - done, n - at);
    float* out = target.data() + at;
    const float* in = source.data() + done;
    for (int i = 0; i < run; ++i) out[i] += in[i] * gain;
    done += run;
    at = 0;
    if (!wrap) break;
  }
}

void StartLoopAtZeroCrossing(Buffer& loop) {
  const size_t n = loop.size();
  if (n < 4) return;
  // The quietest stretch (smoothed magnitude), then the nearest upward crossing after it.
  const size_t window = std::max<size_t>(n / 200, 16);
  float run = 0;
  for (size_t i = 0; i < window; ++i) run += std::fabs(loop[i]);
  float best = run;
  size_t bestAt = 0;
  for (size_t i = 1; i < n; ++i) {
    // Slides the window by one frame, adding the sample that enters and dropping the one that
    // leaves, so the search costs the same per position whatever the window size.
    run += std::fabs(loop[(i + window - 1) % n]) - std::fabs(loop[i - 1]);
    if (run < best) {
      best = run;
      bestAt = i;
    }
  }
  // Stays at the quietest position if the loop never crosses zero upwards.
  size_t start = bestAt;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = (bestAt + k) % n;
    if (loop[(i + n - 1) % n] < 0 && loop[i] >= 0) {
      start = i;
      break;
    }
  }
  std::rotate(loop.begin(), loop.begin() + long(start), loop.end());
}

size_t LoopEntry(const std::vector<const Buffer*>& channels, size_t first, size_t count, int stride,
                 float goodEnoughDb) {
  if (channels.empty() || channels.front()->size() < 8) return 0;
  const size_t n = channels.front()->size();
  // 50 ms is 2205 frames; short loops use a quarter of their length, so the stretches before and
  // after a candidate don't overlap.
  const size_t window = std::min<size_t>(size_t(Frames(0.05)), n / 4);
  std::vector<float> medianStep;
  for (const Buffer* b : channels) {
    std::vector<float> steps;
    // Every seventh step is enough for a typical value and keeps the sort small. The median
    // ignores a few large jumps that would distort a mean.
    for (size_t i = 1; i < n; i += 7) steps.push_back(std::fabs((*b)[i] - (*b)[i - 1]));
    std::nth_element(steps.begin(), steps.begin() + long(steps.size() / 2), steps.end());
    medianStep.push_back(steps[steps.size() / 2]);
  }
  auto energy = [&](const Buffer& b, size_t from) {
    double sum = 0;
    for (size_t k = 0; k < window; ++k) {
      const double v = b[(from + k) % n];
      sum += v * v;
    }
    return sum;
  };
  // The answer if no candidate passes the click test.
  size_t best = first % n;
  float bestJump = 1e9f;
  for (size_t k = 0; k < count; ++k) {
    const long long raw = (long long)(first) + (long long)(k)*stride;
    // Adding n after the first remainder brings negative positions, from a negative stride, back
    // into the circle.
    const size_t at = size_t(((raw % (long long)n) + (long long)n) % (long long)n);
    const size_t prev = (at + n - 1) % n;
    bool ok = true;
    for (size_t c = 0; c < channels.size() && ok; ++c) {
      const Buffer& b = *channels[c];
      // Half the usual step: every zero crossing of a tone passes, a sample on its slope not.
      const float nearZero = std::max(0.004f, 0.5f * medianStep[c]);
      ok = std::fabs(b[at]) <= nearZero && std::fabs(b[at] - b[prev]) <= 2 * medianStep[c];
    }
    if (!ok) continue;
    // Only the few points that pass the above pay for the level windows.
    float jump = 0;
    for (const Buffer* b : channels) {
      const double before = energy(*b, (at + n - window) % n), after = energy(*b, at);
      if (before > 0 && after > 0) {
        // The channel with the largest level change decides. Twice the energy counts as about 3
        // dB, whether the level rises or falls.
        jump = std::max(jump, float(std::fabs(10.0 * std::log10(after / before))));
      }
    }
    if (jump < goodEnoughDb) return at;
    if (jump < bestJump) bestJump = jump, best = at;
  }
  return best;
}

void RotateLoop(Buffer& loop, size_t entry) {
  if (loop.empty()) return;
  std::rotate(loop.begin(), loop.begin() + long(entry % loop.size()), loop.end());
}

void RemoveDcLoop(Buffer& loop) {
  if (loop.empty()) return;
  double sum = 0;
  for (float v : loop) sum += v;
  const float mean = float(sum / double(loop.size()));
  for (float& v : loop) v -= mean;
  // And the slow drift below hearing.
  Biquad hp;
  hp.HighPass(25.0f);
  // The lambda refers to the one `hp`, so the state left by the warm-up lap carries into the lap
  // that writes.
  FilterLoop(loop, [&](float x) { return hp.Process(x); });
}

// i counts back from the end, so the last sample is multiplied by 0. Over four frames the gains,
// in playing order, are 0.75, 0.5, 0.25 and 0.
void FadeOut(Buffer& b, float seconds) {
  const int n = std::min<int>(int(b.size()), Frames(seconds));
  for (int i = 0; i < n; ++i) {
    const float g = float(i) / float(std::max(n, 1));
    b[b.size() - 1 - size_t(i)] *= g;
  }
}

void FadeIn(Buffer& b, float seconds) {
  const int n = std::min<int>(int(b.size()), Frames(seconds));
  for (int i = 0; i < n; ++i) b[size_t(i)] *= float(i) / float(std::max(n, 1));
}

void RemoveDcOneShot(Buffer& b) {
  const size_t n = b.size();
  if (n < 3) return;
  double sum = 0;
  for (float v : b) sum += v;
  // The window's mean is 1/2: subtract twice the signal's mean under it.
  const double mean = sum / double(n);
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979 * double(i) / double(n - 1));
    // With a mean of 0.1, the middle drops by 0.2 and both ends by nothing.
    b[i] -= float(2.0 * mean * w);
  }
}

namespace {
int16_t ToPcm(float v) {
  const float x = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
  // The cast truncates towards zero, so half a unit is added away from zero to round to nearest.
  // The clamp limits results to -32767 ... 32767.
  return int16_t(x >= 0 ? x + 0.5f : x - 0.5f);
}
float PeakOf(const Buffer& b) {
  float p = 0;
  for (float v : b) p = std::max(p, std::fabs(v));
  return p;
}
}  // namespace

std::vector<int16_t> MonoPcm(const Buffer& mono, float peak) {
  const float p = PeakOf(mono);
  // A silent buffer has no peak to divide by and stays silent. A loudest sample of 2 with `peak`
  // 0.5 gives a scale of 0.25.
  const float scale = p > 0 ? peak / p : 0;
  std::vector<int16_t> pcm(mono.size());
  for (size_t i = 0; i < mono.size(); ++i) pcm[i] = ToPcm(mono[i] * scale);
  return pcm;
}

AudioClipPtr MakeClip(const std::string& name, Buffer mono, float peak) {
  return std::make_shared<AudioClip>(name, kRate, 1, MonoPcm(mono, peak));
}

std::vector<int16_t> StereoPcm(const Buffer& left, const Buffer& right, float peak) {
  // Both channels share one scale, so the balance between them survives. The frame count comes
  // from `left`; `right` must be as long.
  const float p = std::max(PeakOf(left), PeakOf(right));
  const float scale = p > 0 ? peak / p : 0;
  std::vector<int16_t> pcm(left.size() * 2);
  for (size_t i = 0; i < left.size(); ++i) {
    pcm[2 * i] = ToPcm(left[i] * scale);
    pcm[2 * i + 1] = ToPcm(right[i] * scale);
  }
  return pcm;
}

AudioClipPtr MakeStereoClip(const std::string& name, Buffer left, Buffer right, float peak) {
  return std::make_shared<AudioClip>(name, kRate, 2, StereoPcm(left, right, peak));
}

}  // namespace mb::synth

namespace mb::synth {

void AddDampedSine(Buffer& b, int at, float hz, float tau, float amp, bool wrap, float attack) {
  const int n = int(b.size());
  if (n == 0 || hz <= 0 || tau <= 0) return;
  // After seven time constants the level is below 0.1 %, so the tail can be cut. A wrapping tone
  // stops after one lap at the latest.
  const int length = std::min(Frames(tau * 7.0f), wrap ? n : std::max(n - at, 0));
  const float d = DecayFactor(tau);
  const float w = kTwoPi * hz / kRate;
  // Recursive damped oscillator: s[k] = 2 d cos(w) s[k-1] - d^2 s[k-2].
  const float c = 2.0f * d * std::cos(w), d2 = d * d;
  float cur = 0, next = amp * d * std::sin(w);  // s[0], s[1]
  const int attackFrames = std::max(1, Frames(attack));
  for (int k = 0; k < length; ++k) {
    const float v = cur;
    const float after = c * next - d2 * cur;
    cur = next;
    next = after;
    const float ramp = k < attackFrames ? float(k) / float(attackFrames) : 1.0f;
    int i = at + k;
    if (wrap) {
      i %= n;
      if (i < 0) i += n;
    } else if (i < 0 || i >= n) {
      // A tone that starts before the buffer still runs its oscillator through the dropped frames,
      // so it enters at the right phase and level.
      continue;
    }
    b[size_t(i)] += v * ramp;
  }
}

void AddStruck(Buffer& b, int at, float hz, float amp, const std::vector<Partial>& partials,
               bool wrap, float attack) {
  for (const Partial& p : partials) {
    // Partials at 19845 Hz or above are left out, since those beyond half the sample rate would
    // fold back as wrong pitches. The list may be in any order, so the loop goes on.
    if (hz * p.ratio >= kRate * 0.45f) continue;
    AddDampedSine(b, at, hz * p.ratio, p.tau, amp * p.amp, wrap, attack);
  }
}

Buffer LoopTone(const Buffer& hz, const std::vector<std::pair<float, float>>& harmonics) {
  double cycles = 0;
  for (float f : hz) cycles += double(f) / kRate;
  const double whole = std::max(1.0, std::round(cycles));
  // A curve adding up to 100.4 cycles is scaled by 100 / 100.4, so the phase is back at its start
  // when the loop repeats. At least one cycle is kept; if the sum is 0, the scale stays 1.
  const double scale = cycles > 0 ? whole / cycles : 1.0;
  Buffer out(hz.size(), 0.0f);
  double phase = 0;
  for (size_t i = 0; i < hz.size(); ++i) {
    float v = 0;
    // Integer ratios keep the harmonics in phase across the wrap of `phase`.
    for (const auto& [ratio, amp] : harmonics) v += amp * SinCycles(float(phase * ratio));
    out[i] = v;
    phase += double(hz[i]) * scale / kRate;
    if (phase >= 1.0) phase -= 1.0;
  }
  return out;
}

}  // namespace mb::synth

#include "audio/sound_bank.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "audio/sound_cache.h"
#include "platform/audio/synth.h"
#include "platform/loop/time.h"

#ifndef __EMSCRIPTEN__
#include <chrono>
#include <future>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace mb {

using namespace synth;

namespace {

// ---------------------------------------------------------------------------------------------
// Shared pieces

// Smoothly wandering control signal in -1 ... 1 for a loop: white noise through a circular
// low-pass at `hz`, normalised.
Buffer Wander(int frames, float hz, Rng& rng) {
  Buffer b(static_cast<size_t>(frames));
  for (float& v : b) v = rng.Bipolar();
  Biquad a, c;
  a.LowPass(hz);
  c.LowPass(hz);
  // Both filters are captured by reference because their state has to carry from sample to sample.
  // Running two in series gives a steeper cut than one.
  FilterLoop(b, [&](float x) { return c.Process(a.Process(x)); });
  // The tiny starting value keeps the division below defined if the buffer is silent. Callers
  // count on the -1 to 1 range when they turn the result into gains.
  float peak = 1e-9f;
  for (float v : b) peak = std::max(peak, std::fabs(v));
  for (float& v : b) v /= peak;
  return b;
}

// White noise through `filter`, seamless around the loop.
Buffer LoopNoise(int frames, Rng& rng, const std::function<float(float)>& filter) {
  // Takes `frames` values from the caller's generator, so adding, removing or reordering layers in
  // a sound also changes the random values of the layers after it.
  Buffer b(static_cast<size_t>(frames));
  for (float& v : b) v = rng.Bipolar();
  FilterLoop(b, filter);
  return b;
}

Buffer BandNoiseLoop(int frames, Rng& rng, float hz, float q) {
  Biquad f;
  f.BandPass(hz, q);
  return LoopNoise(frames, rng, [&](float x) { return f.Process(x); });
}

Buffer LowNoiseLoop(int frames, Rng& rng, float hz) {
  Biquad a, b;
  a.LowPass(hz);
  b.LowPass(hz);
  return LoopNoise(frames, rng, [&](float x) { return b.Process(a.Process(x)); });
}

// Mixes over the shorter of the two lengths and never resizes `to`.
void Add(Buffer& to, const Buffer& from, float gain) {
  for (size_t i = 0; i < to.size() && i < from.size(); ++i) to[i] += from[i] * gain;
}

// A short burst of filtered noise (grains, clicks, puffs) added at `at`.
void AddNoiseBurst(Buffer& b, int at, float tau, float amp, Rng& rng, Biquad filter, bool wrap) {
  // The burst runs for six time constants, when an exponential has dropped to e^-6, about 0.25 %
  // of its start, so cutting it there is hard to hear. `filter` is a copy, so its state ends with
  // the burst, while `rng` is shared and advances. `at` must not be negative, since neither branch
  // below corrects for that.
  const int n = int(b.size());
  const int length = Frames(tau * 6.0f);
  const float d = DecayFactor(tau);
  float env = amp;
  for (int k = 0; k < length; ++k) {
    const float v = filter.Process(rng.Bipolar()) * env;
    env *= d;
    int i = at + k;
    // Carries the tail over the seam: with n = 88200, at = 88190 and k = 20, the sample lands on
    // index 10.
    if (wrap) {
      i %= n;
    } else if (i >= n) {
      break;
    }
    b[size_t(i)] += v;
  }
}

// Every loop ends so: its offset blocked around the circle, then entered where it is near zero
// and as loud just after as just before, so that neither its start nor its seam clicks.
Buffer FinishLoop(Buffer b) {
  RemoveDcLoop(b);
  RotateLoop(b, LoopEntry({&b}, 0, b.size(), 1, 0.1f));
  return b;
}

// Every one-shot ends so: its offset blocked (a high-pass below hearing, then what is left taken
// out under a window), and short fades so that it starts and ends on silence.
Buffer FinishOneShot(Buffer b, float fade = 0.02f) {
  Biquad hp;
  hp.HighPass(20.0f);
  for (float& v : b) v = hp.Process(v);
  FadeIn(b, 0.0015f);
  FadeOut(b, fade);
  RemoveDcOneShot(b);
  return b;
}

// ---------------------------------------------------------------------------------------------
// Engine layers: a V-twin, built firing by firing into a circular buffer that holds a whole
// number of engine cycles. Pitch scales the firing rate; the layers share one cycle length, so
// the bike's cross-fades between them never shift the pitch.

struct EngineVoice {
  int cycleFrames;                    // one four-stroke cycle (two firings), frames
  int cycles;                         // loop length in cycles
  float thumpHz, thumpTau, thumpAmp;  // exhaust thump per firing (Hz, seconds, linear)
  float barkHz, barkTau, barkAmp;     // mid bark of the pipe
  float raspHz, raspTau, raspAmp;     // upper rasp (on-throttle)
  float noiseTau, noiseAmp, noiseHz;  // exhaust noise puff per firing, band centre Hz
  // Idle uses 0.02 of a 1500-frame interval, so a firing moves by at most 30 frames, about 0.7 ms,
  // either way.
  float jitter;                       // timing spread, share of a firing interval
  float ampSpread;                    // firing-to-firing level spread
  float lowPassHz;  // band limit, so that pitch 3 stays below the resampler's limit
  // Must not be zero, because EngineLoop divides by Saturate(drive).
  float drive;      // saturation
  float crackle;    // chance of an off-throttle pop per firing
  float intakeAmp;  // steady intake roar
  uint64_t seed;
};

// Sums the tonal part of each firing into `tone` and collects the loudness of the exhaust puffs in
// `puffEnv`. One pass of looped noise is then shaped by that envelope, and saturation and the band
// limit act on the whole mix. Writes wrap around the buffer, so the last firings ring on into the
// start of the loop.
Buffer EngineLoop(const EngineVoice& v) {
  const int frames = v.cycleFrames * v.cycles;
  Buffer tone(size_t(frames), 0.0f), puffEnv(size_t(frames), 0.0f);
  Rng rng(v.seed);
  // A 45-degree V-twin fires at 0 and 315 degrees of the 720-degree cycle: the uneven beat.
  const float secondFiring = 315.0f / 720.0f;
  // The mean gap between firings, used to scale jitter and pop delay. The real gaps alternate: at
  // 3000 frames per cycle they are 1312.5 and 1687.5 frames, not 1500 each.
  const float interval = v.cycleFrames * 0.5f;
  for (int c = 0; c < v.cycles; ++c) {
    for (int f = 0; f < 2; ++f) {
      const float nominal =
          float(c * v.cycleFrames) + (f == 0 ? 0.0f : secondFiring * v.cycleFrames);
      // Jitter can push the first firing below zero, to -30 at idle, so whatever uses `at` has to
      // wrap negative positions too.
      const int at = int(nominal + rng.Bipolar() * v.jitter * interval);
      // One level is shared by thump, bark, rasp and puff, so a strong firing is strong in all its
      // parts.
      const float level = 1.0f + rng.Bipolar() * v.ampSpread;
      AddDampedSine(tone, at, v.thumpHz * (1.0f + 0.03f * rng.Bipolar()), v.thumpTau,
                    v.thumpAmp * level, true, 0.001f);
      AddDampedSine(tone, at, v.barkHz * (1.0f + 0.05f * rng.Bipolar()), v.barkTau,
                    v.barkAmp * level, true, 0.0005f);
      if (v.raspAmp > 0) {
        AddDampedSine(tone, at, v.raspHz * (1.0f + 0.06f * rng.Bipolar()), v.raspTau,
                      v.raspAmp * level, true, 0.0005f);
      }
      // Puff envelope, filled into noise below.
      const int length = Frames(v.noiseTau * 6);
      const float d = DecayFactor(v.noiseTau);
      float e = v.noiseAmp * level;
      // The remainder of a negative number is negative in C++, hence the second addition and
      // modulo: with frames = 90000, position -30 becomes 89970.
      for (int k = 0; k < length; ++k, e *= d)
        puffEnv[size_t(((at + k) % frames + frames) % frames)] += e;
      // At a chance of 0.05, the 72 firings of EngineLow give between three and four pops on
      // average. A voice with zero crackle draws no random number here.
      if (v.crackle > 0 && rng.Unit() < v.crackle) {
        // A pop in the pipe a little after the firing.
        const int popAt = at + int(interval * (0.3f + 0.4f * rng.Unit()));
        // The delay of at least 0.3 of an interval outweighs the jitter of the voices below, so
        // `popAt` is never negative, as AddNoiseBurst needs. It may run past the end, which
        // wrapping handles.
        Biquad pf;
        pf.BandPass(1800.0f + 1200.0f * rng.Unit(), 1.2f);
        AddNoiseBurst(tone, popAt, 0.0025f, 1.4f * v.noiseAmp, rng, pf, true);
        AddDampedSine(tone, popAt, 140.0f, 0.006f, 0.5f * v.thumpAmp, true, 0.0005f);
      }
    }
  }
  // Filtering one continuous noise and multiplying it by the summed envelope lets overlapping
  // puffs share a single filter pass.
  Buffer noise = BandNoiseLoop(frames, rng, v.noiseHz, 0.9f);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] += noise[i] * puffEnv[i] * 3.0f;
  if (v.intakeAmp > 0) {
    // Intake roar breathes with the firings.
    Buffer intake = BandNoiseLoop(frames, rng, 650.0f, 1.4f);
    // The gain moves between 0.2 and 1.0, twice per cycle. As the loop holds whole cycles, the
    // swell meets itself at the seam.
    for (size_t i = 0; i < tone.size(); ++i) {
      const float cyclePos = float(int(i) % v.cycleFrames) / float(v.cycleFrames);
      tone[i] += intake[i] * v.intakeAmp * (0.6f + 0.4f * SinCycles(cyclePos * 2.0f));
    }
  }
  // Dividing by Saturate(drive) maps an input of 1 back to 1, so more drive thickens the tone
  // without moving that reference level.
  for (float& s : tone) s = Saturate(s * v.drive) / Saturate(v.drive);
  // The band limit has to follow the saturation, which adds new harmonics above those in the mix.
  Biquad a, b;
  a.LowPass(v.lowPassHz);
  b.LowPass(v.lowPassHz);
  FilterLoop(tone, [&](float x) { return b.Process(a.Process(x)); });
  return FinishLoop(std::move(tone));
}

// Value initialisation zeroes the fields not set here, which switches off rasp, crackle and intake
// for this layer.
Buffer EngineIdle() {
  EngineVoice v{};
  v.cycleFrames = 3000;  // 14.7 cycles/s: 29.4 firings/s, about 1760 rpm
  v.cycles = 30;         // 2.04 s
  v.thumpHz = 62, v.thumpTau = 0.020f, v.thumpAmp = 1.0f;
  v.barkHz = 240, v.barkTau = 0.007f, v.barkAmp = 0.35f;
  v.noiseTau = 0.006f, v.noiseAmp = 0.22f, v.noiseHz = 800;
  v.jitter = 0.02f, v.ampSpread = 0.14f;
  v.lowPassHz = 1500, v.drive = 1.6f;
  v.seed = 11;
  return EngineLoop(v);
}

// Has the same cycle length and cycle count as EngineHigh, 2400 x 36 = 86400 frames, so change
// those two fields in both together.
Buffer EngineLow() {
  EngineVoice v{};
  v.cycleFrames = 2400;  // 36.75 firings/s at pitch 1, 110 at pitch 3
  v.cycles = 36;         // 1.96 s
  v.thumpHz = 80, v.thumpTau = 0.013f, v.thumpAmp = 1.0f;
  v.barkHz = 320, v.barkTau = 0.0045f, v.barkAmp = 0.3f;
  v.noiseTau = 0.004f, v.noiseAmp = 0.3f, v.noiseHz = 1000;
  v.jitter = 0.025f, v.ampSpread = 0.2f;
  // At pitch 3 this limit moves up to 5700 Hz.
  v.lowPassHz = 1900, v.drive = 1.8f;
  v.crackle = 0.05f;  // off-throttle burble
  v.seed = 23;
  return EngineLoop(v);
}

// The on-throttle partner of EngineLow: rasp and intake are added, crackle stays at zero, and less
// jitter and level spread make it steadier.
Buffer EngineHigh() {
  EngineVoice v{};
  v.cycleFrames = 2400;
  v.cycles = 36;
  v.thumpHz = 92, v.thumpTau = 0.010f, v.thumpAmp = 1.0f;
  v.barkHz = 520, v.barkTau = 0.0035f, v.barkAmp = 0.55f;
  v.raspHz = 1250, v.raspTau = 0.002f, v.raspAmp = 0.22f;
  v.noiseTau = 0.004f, v.noiseAmp = 0.45f, v.noiseHz = 1600;
  v.jitter = 0.01f, v.ampSpread = 0.08f;
  // Becomes 12600 Hz at pitch 3, so raising it eats directly into the headroom below the
  // resampler's limit.
  v.lowPassHz = 4200, v.drive = 2.6f;
  v.intakeAmp = 0.12f;
  v.seed = 37;
  return EngineLoop(v);
}

// ---------------------------------------------------------------------------------------------
// Other vehicle loops

Buffer Boost() {
  const int frames = Frames(2.0);
  Rng rng(51);
  Buffer out(size_t(frames), 0.0f);
  // Jet roar: noise through a band that sweeps once a second (two sweeps per loop).
  {
    Buffer white(static_cast<size_t>(frames));
    for (float& v : white) v = rng.Bipolar();
    Biquad f;
    Buffer swept(static_cast<size_t>(frames));
    // The second lap overwrites the first. It starts with the filter state left by the end of the
    // noise, which is what makes the seam continuous. The sweep is at the same point in both laps.
    for (int lap = 0; lap < 2; ++lap) {
      for (int i = 0; i < frames; ++i) {
        // Retunes every 32 frames rather than at each sample to save work; the centre moves
        // between 800 and 1800 Hz. Frame 0 qualifies, so the filter is tuned before its first use.
        if (i % 32 == 0) {
          const float t = float(i) / kRate;
          f.BandPass(1300.0f + 500.0f * SinCycles(t * 1.0f), 0.8f);
        }
        swept[size_t(i)] = f.Process(white[size_t(i)]);
      }
    }
    Add(out, swept, 0.9f);
  }
  Add(out, LowNoiseLoop(frames, rng, 170.0f), 2.2f);
  // Turbine whine, 1320 Hz with a 6 Hz shimmer: whole cycles in 2 s.
  Buffer hz(static_cast<size_t>(frames));
  // 6 Hz over 2 s is 12 whole shimmers, so the pitch curve closes. The depth of 0.006 is about 8
  // Hz either way.
  for (int i = 0; i < frames; ++i)
    hz[size_t(i)] = 1320.0f * (1.0f + 0.006f * SinCycles(6.0f * float(i) / kRate));
  Add(out, LoopTone(hz, {{1, 0.10f}, {2, 0.035f}}), 1.0f);
  // Flame crackle.
  for (int k = 0; k < 60; ++k) {
    Biquad hp;
    hp.HighPass(2500.0f);
    AddNoiseBurst(out, int(rng.Unit() * float(frames)), 0.002f, 0.25f + 0.25f * rng.Unit(), rng, hp,
                  true);
  }
  return FinishLoop(std::move(out));
}

// Three independent wanders drive slow pitch drift, fast pitch tremble and loudness. The pitch can
// reach from 968 to 1132 Hz.
Buffer Skid() {
  const int frames = Frames(2.0);
  Rng rng(61);
  Buffer out(size_t(frames), 0.0f);
  const Buffer slow = Wander(frames, 3.0f, rng);
  const Buffer fast = Wander(frames, 35.0f, rng);
  const Buffer level = Wander(frames, 2.0f, rng);
  Buffer hz(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    hz[size_t(i)] = 1050.0f + 70.0f * slow[size_t(i)] + 12.0f * fast[size_t(i)];
  Buffer squeal = LoopTone(hz, {{1, 1.0f}, {2, 0.28f}, {3, 0.12f}});
  // Stick-slip chatter: a fast flutter of the squeal's level.
  for (int i = 0; i < frames; ++i) {
    const float t = float(i) / kRate;
    const float flutter = 0.8f + 0.2f * SinCycles(t * 72.0f);
    squeal[size_t(i)] *= (0.7f + 0.3f * level[size_t(i)]) * flutter;
  }
  Add(out, squeal, 0.5f);
  Add(out, BandNoiseLoop(frames, rng, 2500.0f, 0.7f), 0.9f);
  Add(out, LowNoiseLoop(frames, rng, 220.0f), 1.0f);
  return FinishLoop(std::move(out));
}

Buffer RollStreet() {
  const int frames = Frames(3.0);
  Rng rng(71);
  Buffer out(size_t(frames), 0.0f);
  Add(out, LowNoiseLoop(frames, rng, 480.0f), 2.0f);
  Add(out, BandNoiseLoop(frames, rng, 260.0f, 1.5f), 1.0f);
  Add(out, BandNoiseLoop(frames, rng, 2800.0f, 0.8f), 0.06f);
  // Tread hum, swelling slowly (once per loop).
  Buffer hz(size_t(frames), 115.0f);
  Buffer hum = LoopTone(hz, {{1, 1.0f}, {2, 0.5f}, {3, 0.2f}});
  for (int i = 0; i < frames; ++i) {
    hum[size_t(i)] *= 0.6f + 0.4f * SinCycles(float(i) / float(frames));
  }
  Add(out, hum, 0.05f);
  return FinishLoop(std::move(out));
}

Buffer RollDirt() {
  const int frames = Frames(3.0);
  Rng rng(81);
  Buffer out(size_t(frames), 0.0f);
  // Gravel: a dense rain of small grains with the odd bigger stone.
  const int grains = int(3.0f * 380.0f);
  // 3 s at 380 grains per second makes 1140, each with its own band, place, length and level.
  for (int k = 0; k < grains; ++k) {
    Biquad bp;
    bp.BandPass(1200.0f + 2800.0f * rng.Unit(), 1.5f);
    // Cubing a uniform value keeps most grains quiet and a few loud: u = 0.5 gives a level of
    // 0.45, while u = 1 gives 1.5.
    const float u = rng.Unit();
    AddNoiseBurst(out, int(rng.Unit() * float(frames)), 0.0008f + 0.0015f * rng.Unit(),
                  0.3f + 1.2f * u * u * u, rng, bp, true);
  }
  for (int k = 0; k < 45; ++k) {
    AddDampedSine(out, int(rng.Unit() * float(frames)), 150.0f + 250.0f * rng.Unit(), 0.008f,
                  0.25f + 0.25f * rng.Unit(), true, 0.0005f);
  }
  Add(out, LowNoiseLoop(frames, rng, 240.0f), 1.6f);
  return FinishLoop(std::move(out));
}

Buffer RollGrass() {
  const int frames = Frames(3.0);
  Rng rng(91);
  Buffer out(size_t(frames), 0.0f);
  const Buffer swish = Wander(frames, 6.0f, rng);
  Buffer blades = BandNoiseLoop(frames, rng, 3500.0f, 0.6f);
  // `s` runs from 0 to 1, and squaring it makes the strokes stand out: the gain is 0.25 at the
  // lowest point, 0.5 in the middle and 1.25 at the top.
  for (int i = 0; i < frames; ++i) {
    const float s = 0.5f + 0.5f * swish[size_t(i)];
    blades[size_t(i)] *= 0.25f + s * s;
  }
  Add(out, blades, 0.8f);
  Add(out, BandNoiseLoop(frames, rng, 1200.0f, 0.8f), 0.25f);
  Add(out, LowNoiseLoop(frames, rng, 160.0f), 1.4f);
  return FinishLoop(std::move(out));
}

Buffer RollSand() {
  const int frames = Frames(3.0);
  Rng rng(101);
  Buffer out(size_t(frames), 0.0f);
  const Buffer breath = Wander(frames, 3.0f, rng);
  {
    // High-pass and low-pass in series leave a broad band from about 1.5 to 7 kHz, wider and
    // flatter than one band-pass would give.
    Biquad hp, lp;
    hp.HighPass(1500.0f);
    lp.LowPass(7000.0f);
    Buffer hiss = LoopNoise(frames, rng, [&](float x) { return lp.Process(hp.Process(x)); });
    for (int i = 0; i < frames; ++i) hiss[size_t(i)] *= 0.8f + 0.2f * breath[size_t(i)];
    Add(out, hiss, 0.45f);
  }
  // 4500 very short grains, 1500 per second, close enough together to blur into a texture instead
  // of separate clicks.
  for (int k = 0; k < int(3.0f * 1500.0f); ++k) {
    Biquad hp;
    hp.HighPass(4000.0f);
    AddNoiseBurst(out, int(rng.Unit() * float(frames)), 0.0005f, 0.15f + 0.2f * rng.Unit(), rng, hp,
                  true);
  }
  Add(out, LowNoiseLoop(frames, rng, 200.0f), 1.2f);
  return FinishLoop(std::move(out));
}

// Police sirens: an electronic tone with a few odd harmonics, through a small horn speaker.
Buffer SirenFrom(const Buffer& hz, uint64_t seed) {
  (void)seed;
  // `hz` holds one frequency per frame and should end where it starts, or the pitch would jump at
  // the seam. The filters come after the saturation so that they also shape the harmonics it adds.
  Buffer tone = LoopTone(hz, {{1, 1.0f}, {2, 0.12f}, {3, 0.25f}, {5, 0.06f}});
  for (float& v : tone) v = Saturate(v * 1.3f);
  Biquad hp, lp;
  hp.HighPass(420.0f);
  lp.LowPass(5000.0f);
  FilterLoop(tone, [&](float x) { return lp.Process(hp.Process(x)); });
  return FinishLoop(std::move(tone));
}

Buffer SirenWail() {
  const int frames = Frames(4.0);
  Buffer hz(static_cast<size_t>(frames));
  // The quarter-cycle offset starts the sweep at its lowest point: t = 0 gives 650 Hz, t = 2 s
  // gives 1350 Hz, and t = 4 s is back at 650 Hz.
  for (int i = 0; i < frames; ++i) {
    const float t = float(i) / kRate;
    hz[size_t(i)] = 650.0f + 700.0f * (0.5f - 0.5f * SinCycles(t / 4.0f + 0.25f));
  }
  return SirenFrom(hz, 1);
}

Buffer SirenYelp() {
  const int frames = Frames(2.0);
  Buffer hz(static_cast<size_t>(frames));
  // Four sweeps per second between 700 and 1600 Hz, so the loop holds eight whole ones.
  for (int i = 0; i < frames; ++i) {
    const float t = float(i) / kRate;
    hz[size_t(i)] = 700.0f + 900.0f * (0.5f - 0.5f * SinCycles(t * 4.0f + 0.25f));
  }
  return SirenFrom(hz, 2);
}

Buffer SirenHiLo() {
  const int frames = Frames(2.0);
  const int half = Frames(0.5);
  const int glide = Frames(0.015);
  Buffer hz(static_cast<size_t>(frames));
  // The four half-second segments go high, low, high, low. The last one ends on 720 Hz, where the
  // first one's glide begins, so the number of segments must stay even.
  for (int i = 0; i < frames; ++i) {
    const int inSeg = i % half;
    const bool high = (i / half) % 2 == 0;
    const float from = high ? 720.0f : 960.0f, to = high ? 960.0f : 720.0f;
    const float k = inSeg < glide ? float(inSeg) / float(glide) : 1.0f;
    hz[size_t(i)] = from + (to - from) * k;
  }
  return SirenFrom(hz, 3);
}

// ---------------------------------------------------------------------------------------------
// Hits and interface sounds

Buffer GearShift() {
  // A noise tick and two high rings mark the metal contact; a 170 Hz knock starts with them, and a
  // lower thud follows 3 ms later.
  Buffer out(size_t(Frames(0.2)), 0.0f);
  Rng rng(111);
  Biquad hp;
  hp.HighPass(2000.0f);
  AddNoiseBurst(out, 0, 0.0012f, 0.6f, rng, hp, false);
  AddDampedSine(out, 0, 170.0f, 0.025f, 1.0f, false, 0.0008f);
  AddDampedSine(out, Frames(0.003), 95.0f, 0.04f, 0.6f, false, 0.002f);
  AddDampedSine(out, 0, 2650.0f, 0.02f, 0.15f, false, 0.0005f);
  AddDampedSine(out, 0, 3900.0f, 0.012f, 0.08f, false, 0.0005f);
  return FinishOneShot(std::move(out));
}

constexpr float kCrashDrive = 1.5f;

Buffer Crash() {
  const int frames = Frames(1.4);
  Buffer out(size_t(frames), 0.0f);
  Rng rng(121);
  auto impact = [&](int at, float scale) {
    // Body thump: a falling sine.
    float phase = 0, env = scale;
    const float d = DecayFactor(0.15f);
    for (int k = 0; k < Frames(0.8) && at + k < frames; ++k) {
      const float t = float(k) / kRate;
      const float hz = 45.0f + 75.0f * std::exp(-t / 0.08f);
      out[size_t(at + k)] += env * SinCycles(phase) * std::min(1.0f, float(k) / 40.0f);
      phase += hz / kRate;
      env *= d;
    }
    Biquad lp;
    lp.LowPass(2500.0f);
    AddNoiseBurst(out, at, 0.06f, 0.9f * scale, rng, lp, false);
    Biquad bp;
    bp.BandPass(800.0f, 0.8f);
    AddNoiseBurst(out, at, 0.2f, 0.5f * scale, rng, bp, false);
    // Metal: inharmonic panels and parts ringing.
    const float metal[][3] = {{437, 0.25f, 0.5f},   {1031, 0.2f, 0.35f},  {1617, 0.18f, 0.3f},
                              {2290, 0.12f, 0.22f}, {3140, 0.08f, 0.15f}, {4080, 0.06f, 0.1f}};
    for (const auto& m : metal) {
      AddDampedSine(out, at, m[0] * (1.0f + 0.02f * rng.Bipolar()), m[2], m[1] * scale, false,
                    0.0005f);
    }
  };
  impact(0, 1.0f);
  impact(Frames(0.18), 0.45f);
  impact(Frames(0.36), 0.25f);
  // Scrape along the ground.
  {
    Buffer scrape = BandNoiseLoop(frames, rng, 1800.0f, 2.0f);
    const Buffer grit = Wander(frames, 25.0f, rng);
    for (int i = 0; i < frames; ++i) {
      const float t = float(i) / kRate;
      const float env = t < 0.2f ? t / 0.2f : std::exp(-(t - 0.2f) / 0.35f);
      out[size_t(i)] += scrape[size_t(i)] * env * 0.5f * (0.6f + 0.4f * grit[size_t(i)]);
    }
  }
  // Driven a little into saturation: a crash is as loud as its hits, not its tail.
  for (float& v : out) v = Saturate(v * kCrashDrive) / Saturate(kCrashDrive);
  return FinishOneShot(std::move(out), 0.1f);
}

// Filled during static initialisation, so sounds that use it must not be made from another source
// file's static initialiser, which may run earlier.
const std::vector<Partial> kBell{
    {1, 1.0f, 0.35f}, {2, 0.35f, 0.2f}, {3, 0.15f, 0.12f}, {4.2f, 0.08f, 0.05f}};

Buffer CoinChime(float firstMidi, float secondMidi) {
  Buffer out(size_t(Frames(0.7)), 0.0f);
  // The second note enters after 75 ms, louder than the first, while the first is still ringing.
  const int second = Frames(0.075);
  AddStruck(out, 0, NoteHz(firstMidi), 0.7f, kBell, false);
  AddStruck(out, second, NoteHz(secondMidi), 1.0f, kBell, false);
  AddDampedSine(out, second, 5200.0f, 0.03f, 0.1f, false, 0.0005f);
  return FinishOneShot(std::move(out), 0.05f);
}

Buffer ButtonClick() {
  Buffer out(size_t(Frames(0.07)), 0.0f);
  // A soft, rounded pop: a sine that drops from 1800 to 900 Hz in about 15 ms.
  float phase = 0, env = 1.0f;
  const float d = DecayFactor(0.009f);
  // The 30-frame ramp softens the onset. Advancing `phase` by hz / kRate, rather than computing it
  // from time, keeps the wave continuous while the pitch falls.
  for (size_t k = 0; k < out.size(); ++k) {
    const float t = float(k) / kRate;
    const float hz = 900.0f + 900.0f * std::exp(-t / 0.006f);
    out[k] += env * SinCycles(phase) * std::min(1.0f, float(k) / 30.0f);
    phase += hz / kRate;
    env *= d;
  }
  Rng rng(131);
  Biquad lp;
  lp.LowPass(5000.0f);
  AddNoiseBurst(out, 0, 0.0007f, 0.25f, rng, lp, false);
  return FinishOneShot(std::move(out), 0.01f);
}

Buffer PlayButton() {
  Buffer out(size_t(Frames(0.36)), 0.0f);
  const std::vector<Partial> soft{{1, 1.0f, 0.1f}, {2, 0.2f, 0.06f}};
  auto glideNote = [&](int at, float midi) {
    // A short rise into the note (two semitones in 20 ms) gives the "bloop".
    float phase = 0;
    // The second note starts at 80 ms and would last until 380 ms, past the 360 ms buffer, so the
    // bounds check is what ends it.
    for (int k = 0; k < Frames(0.3) && at + k < int(out.size()); ++k) {
      const float t = float(k) / kRate;
      const float m = midi - 2.0f * std::exp(-t / 0.01f);
      const float env = std::min(1.0f, t / 0.003f) * std::exp(-t / 0.1f);
      out[size_t(at + k)] += env * (SinCycles(phase) + 0.2f * SinCycles(2.0f * phase));
      phase += NoteHz(m) / kRate;
      // Dropping a whole cycle changes neither sine, as the octave above then moves by exactly two
      // cycles.
      if (phase > 1.0f) phase -= 1.0f;
    }
  };
  glideNote(0, 79);             // G5
  glideNote(Frames(0.08), 86);  // D6
  (void)soft;
  return FinishOneShot(std::move(out), 0.03f);
}

Buffer HealthDown() {
  Buffer out(size_t(Frames(0.5)), 0.0f);
  Osc osc;
  Biquad lp;
  lp.LowPass(2500.0f);
  for (size_t k = 0; k < out.size(); ++k) {
    const float t = float(k) / kRate;
    float midi, env;
    // The first note ramps to zero over its last 15 ms and the second rises from zero, so the jump
    // in pitch falls in silence.
    if (t < 0.1f) {
      midi = 81;  // A5
      env = std::min(1.0f, t / 0.004f) * (t > 0.085f ? (0.1f - t) / 0.015f : 1.0f);
    } else {
      const float u = t - 0.1f;
      // The slide covers four semitones in 250 ms, so 74 is reached at u = 0.125, and then it
      // holds at 72.
      midi = 76.0f - 4.0f * std::min(1.0f, u / 0.25f);  // E5 sliding to C5
      env = std::min(1.0f, u / 0.004f) * std::exp(-u / 0.16f);
    }
    osc.SetHz(NoteHz(midi));
    out[k] = lp.Process(osc.Square(0.35f)) * env * 0.6f;
  }
  return FinishOneShot(std::move(out), 0.03f);
}

Buffer Hurt() {
  Buffer out(size_t(Frames(0.36)), 0.0f);
  // A cartoon "oof": a falling voice through "uh" formants, on a thump.
  Osc glottis;
  Biquad f1, f2, f3;
  f1.BandPass(700.0f, 5.0f);
  f2.BandPass(1200.0f, 6.0f);
  f3.BandPass(2600.0f, 8.0f);
  for (size_t k = 0; k < out.size(); ++k) {
    const float t = float(k) / kRate;
    glottis.SetHz(130.0f + 80.0f * std::exp(-t / 0.1f));
    // One source sample feeds the three band-passes in parallel, and their weighted sum forms the
    // vowel.
    const float src = glottis.Saw();
    const float voice = f1.Process(src) + 0.6f * f2.Process(src) + 0.25f * f3.Process(src);
    const float env =
        std::min(1.0f, t / 0.008f) * (t < 0.08f ? 1.0f : std::exp(-(t - 0.08f) / 0.08f));
    out[k] = voice * env * 2.0f;
  }
  // The thump and noise have to be added after the loop above, because that loop assigns its
  // samples and would erase them.
  AddDampedSine(out, 0, 90.0f, 0.04f, 0.8f, false, 0.001f);
  Rng rng(141);
  Biquad lp;
  lp.LowPass(1500.0f);
  AddNoiseBurst(out, 0, 0.015f, 0.3f, rng, lp, false);
  return FinishOneShot(std::move(out), 0.03f);
}

// ---------------------------------------------------------------------------------------------
// Stingers

// A bright synth-brass note: saw and square through a filter that opens on the attack.
void AddBrass(Buffer& out, int at, float midi, float seconds, float amp, float vibrato) {
  Osc saw, square;
  Biquad lp;
  // The extra 0.08 s leaves room for the release, which starts once `seconds` has passed.
  const int length = Frames(seconds + 0.08f);
  const float hz = NoteHz(midi);
  for (int k = 0; k < length && at + k < int(out.size()); ++k) {
    const float t = float(k) / kRate;
    // `vibrato` is a depth in semitones, reached gradually over the first 0.3 s; dividing by 12 in
    // the exponent turns it into a frequency ratio.
    const float vib = vibrato * std::min(1.0f, t / 0.3f) * SinCycles(t * 5.5f);
    const float f = hz * std::exp2(vib / 12.0f);
    saw.SetHz(f);
    // The 0.3 % detune makes the two oscillators beat slowly, about 2.4 times a second on note 79.
    square.SetHz(f * 1.003f);
    // The cutoff starts at 5700 Hz and settles towards 2500 Hz.
    if (k % 32 == 0) lp.LowPass(900.0f + 3200.0f * std::exp(-t / 0.06f) + 1600.0f);
    const float attack = std::min(1.0f, t / 0.012f);
    const float release = t > seconds ? std::max(0.0f, 1.0f - (t - seconds) / 0.08f) : 1.0f;
    const float body = 0.8f + 0.2f * std::exp(-t / 0.1f);
    out[size_t(at + k)] +=
        lp.Process(0.6f * saw.Saw() + 0.4f * square.Square()) * amp * attack * release * body;
  }
}

Buffer LevelClear() {
  Buffer out(size_t(Frames(1.9)), 0.0f);
  struct Note {
    float at, midi, seconds;
  };
  const Note melody[] = {{0.00f, 79, 0.10f}, {0.11f, 84, 0.10f}, {0.22f, 88, 0.10f},
                         {0.33f, 91, 0.20f}, {0.55f, 88, 0.10f}, {0.66f, 91, 1.05f}};
  // Each note is doubled by a quiet bell strike. Length doubles as the marker for the closing
  // note, the one above 0.5 s, which alone gets vibrato.
  for (const Note& n : melody) {
    AddBrass(out, Frames(n.at), n.midi, n.seconds, 0.5f, n.seconds > 0.5f ? 0.25f : 0.0f);
    AddStruck(out, Frames(n.at), NoteHz(n.midi), 0.18f, kBell, false);
  }
  // A C major chord under the closing note. With its release it ends at 1.79 s, inside the 1.9 s
  // buffer.
  for (float m : {72.0f, 76.0f, 79.0f}) AddBrass(out, Frames(0.66), m, 1.05f, 0.28f, 0.0f);
  AddDampedSine(out, Frames(0.66), 70.0f, 0.12f, 0.5f, false, 0.002f);
  return FinishOneShot(std::move(out), 0.1f);
}

Buffer Sparkle() {
  Buffer out(size_t(Frames(1.3)), 0.0f);
  const std::vector<Partial> glass{{1, 1.0f, 0.25f}, {2.76f, 0.25f, 0.08f}};
  const float notes[] = {96, 100, 103, 108, 112};
  for (int i = 0; i < 5; ++i)
    AddStruck(out, Frames(0.045 * i), NoteHz(notes[i]), 0.5f - 0.05f * i, glass, false);
  // Two quieter repeats of earlier notes act as an echo after the run, which places its last note
  // at 180 ms.
  AddStruck(out, Frames(0.36), NoteHz(103), 0.2f, glass, false);
  AddStruck(out, Frames(0.42), NoteHz(108), 0.18f, glass, false);
  // A soft rising air.
  Rng rng(151);
  Biquad f;
  // There is no bounds check here, so the buffer must stay at least 0.5 s long. The half-sine
  // envelope is zero at both ends, and the band rises from 2 to 8 kHz.
  for (size_t k = 0; k < size_t(Frames(0.5)); ++k) {
    const float t = float(k) / kRate;
    if (k % 32 == 0) f.BandPass(2000.0f + 12000.0f * t, 1.2f);
    const float env = std::sin(kPi * t / 0.5f);
    out[k] += f.Process(rng.Bipolar()) * env * 0.12f;
  }
  return FinishOneShot(std::move(out), 0.15f);
}

Buffer LevelFail() {
  Buffer out(size_t(Frames(1.92)), 0.0f);
  // "Wah wah wah waaah": a muted trombone sliding down a semitone at a time.
  struct Note {
    float at, midi, seconds;
  };
  const Note notes[] = {{0.0f, 67, 0.3f}, {0.34f, 66, 0.3f}, {0.68f, 65, 0.3f}, {1.02f, 64, 0.8f}};
  // Oscillators and filter are created anew for each note, so nothing carries over from the one
  // before. The last note ends at 1.88 s, within the 1.92 s buffer.
  for (const Note& n : notes) {
    Osc saw, sub;
    Biquad lp;
    const int at = Frames(n.at);
    for (int k = 0; k < Frames(n.seconds + 0.06f) && at + k < int(out.size()); ++k) {
      const float t = float(k) / kRate;
      const bool last = n.seconds > 0.5f;
      const float vib = last ? 0.4f * std::min(1.0f, t / 0.4f) * SinCycles(t * 5.0f) : 0.0f;
      const float hz = NoteHz(n.midi + vib);
      saw.SetHz(hz);
      sub.SetHz(hz * 0.5f);
      if (k % 32 == 0) {
        // The mute opens on each note and closes again.
        const float open = std::min(1.0f, t / 0.12f) * std::exp(-std::max(0.0f, t - 0.12f) / 0.25f);
        // The cutoff climbs from 350 to 1850 Hz in 120 ms, then falls back, reaching about 900 Hz
        // 250 ms later.
        lp.LowPass(350.0f + 1500.0f * open, 1.6f);
      }
      const float env = std::min(1.0f, t / 0.02f) *
                        (t > n.seconds ? std::max(0.0f, 1.0f - (t - n.seconds) / 0.06f) : 1.0f);
      out[size_t(at + k)] += lp.Process(saw.Saw() + 0.3f * sub.Saw()) * env * 0.6f;
    }
  }
  return FinishOneShot(std::move(out), 0.06f);
}

Buffer FailDrop() {
  Buffer out(size_t(Frames(0.8)), 0.0f);
  float phase = 0;
  // The pitch drops from 260 Hz towards 70 Hz, with a weaker octave above it following the same
  // phase.
  for (size_t k = 0; k < out.size(); ++k) {
    const float t = float(k) / kRate;
    const float hz = 70.0f + 190.0f * std::exp(-t / 0.2f);
    const float env = std::min(1.0f, t / 0.005f) * std::exp(-t / 0.25f);
    out[k] += env * (SinCycles(phase) + 0.3f * SinCycles(2.0f * phase));
    phase += hz / kRate;
    if (phase > 1.0f) phase -= 1.0f;
  }
  Rng rng(161);
  Biquad lp;
  lp.LowPass(400.0f);
  AddNoiseBurst(out, 0, 0.1f, 0.5f, rng, lp, false);
  return FinishOneShot(std::move(out), 0.05f);
}

// ---------------------------------------------------------------------------------------------
// The table

struct Entry {
  const char* name;
  bool loop;
  float peak;    // linear share of full scale
  int frames;    // the recipe's length: clips made on demand have it before their samples
  bool stinger;  // the music ducks under it
  // A plain function pointer, so a lambda in the table may not capture anything; the coin entries
  // have their notes written in the body.
  Buffer (*make)();
};

constexpr int Sec(double seconds) { return int(seconds * kRate + 0.5); }

// Levels: loops the bike mixes at run time sit near full scale; interface sounds are soft,
// the coin bright, stingers full.
const Entry kEntries[] = {
    {"EngineIdle", true, 0.8f, 3000 * 30, false, EngineIdle},
    {"EngineLow", true, 0.8f, 2400 * 36, false, EngineLow},
    {"EngineHigh", true, 0.8f, 2400 * 36, false, EngineHigh},
    {"Boost", true, 0.7f, Sec(2.0), false, Boost},
    {"Skid", true, 0.7f, Sec(2.0), false, Skid},
    {"RollStreet", true, 0.55f, Sec(3.0), false, RollStreet},
    {"RollDirt", true, 0.6f, Sec(3.0), false, RollDirt},
    {"RollGrass", true, 0.5f, Sec(3.0), false, RollGrass},
    {"RollSand", true, 0.5f, Sec(3.0), false, RollSand},
    {"Siren1", true, 0.6f, Sec(4.0), false, SirenWail},
    {"Siren2", true, 0.6f, Sec(2.0), false, SirenYelp},
    {"Siren3", true, 0.6f, Sec(2.0), false, SirenHiLo},
    {"GearShift", false, 0.55f, Sec(0.2), false, GearShift},
    {"Crash", false, 0.89f, Sec(1.4), true, Crash},
    {"ButtonClick", false, 0.45f, Sec(0.07), false, ButtonClick},
    {"PlayButton", false, 0.5f, Sec(0.36), false, PlayButton},
    {"Coin", false, 0.7f, Sec(0.7), false, [] { return CoinChime(83, 88); }},   // B5 -> E6
    {"Coin2", false, 0.7f, Sec(0.7), false, [] { return CoinChime(85, 90); }},  // C#6 -> F#6
    {"HealthDown", false, 0.45f, Sec(0.5), false, HealthDown},
    {"Hurt", false, 0.7f, Sec(0.36), false, Hurt},
    {"LevelClear", false, 0.8f, Sec(1.9), true, LevelClear},
    {"Sparkle", false, 0.45f, Sec(1.3), true, Sparkle},
    {"LevelFail", false, 0.56f, Sec(1.92), true, LevelFail},
    {"FailDrop", false, 0.55f, Sec(0.8), true, FailDrop},
};

const Entry* EntryOf(const std::string& name) {
  for (const Entry& e : kEntries) {
    if (name == e.name) return &e;
  }
  return nullptr;
}

// Kept out of the table because the music comes from MakeMusic, so the functions below handle this
// name separately.
const char* const kMusicName = "Music";

}  // namespace

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. Table order comes first, then the music.
const std::vector<std::string>& SoundBank::Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Entry& e : kEntries) n.emplace_back(e.name);
    n.emplace_back(kMusicName);
    return n;
  }();
  return names;
}

namespace {

std::vector<int16_t> MusicFromCache() {
  return CachedSamples(SoundCacheDir(), kMusicName, kMusicFrames, 2, SynthesizeMusic);
}

#ifndef __EMSCRIPTEN__
std::future<std::vector<int16_t>>& MusicPrefetch() {
  static std::future<std::vector<int16_t>> prefetch;
  return prefetch;
}
#else
// The browser has no worker thread for it: the music is made after the first frame is drawn.
bool& MusicAfterFirstFrame() {
  static bool after = false;
  return after;
}
#endif

// Whether the music's samples can be had now without holding anything up.
bool MusicReady() {
#ifndef __EMSCRIPTEN__
  return !MusicPrefetch().valid() ||
         MusicPrefetch().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
#else
  return !MusicAfterFirstFrame() || Time::frameCount() >= 2;
#endif
}

#ifndef __EMSCRIPTEN__
// Every effect's samples, made on a worker while the game starts, so that no frame pays for a
// sound's first play (the engine's loops as a level starts, the first coin). Taken once ready;
// before that a first play makes its own, the same samples.
using EffectSamples = std::map<std::string, std::vector<int16_t>>;
std::future<EffectSamples>& EffectsPrefetch() {
  static std::future<EffectSamples> prefetch;
  return prefetch;
}
EffectSamples& PrefetchedEffects() {
  static EffectSamples taken;
  return taken;
}
#endif

// The effect's samples: the worker's when it has them, else made now.
std::vector<int16_t> EffectSamplesOf(const Entry& e) {
#ifndef __EMSCRIPTEN__
  std::future<EffectSamples>& prefetch = EffectsPrefetch();
  if (prefetch.valid() && prefetch.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    PrefetchedEffects() = prefetch.get();
  }
  EffectSamples& taken = PrefetchedEffects();
  if (auto it = taken.find(e.name); it != taken.end()) {
    std::vector<int16_t> samples = std::move(it->second);
    taken.erase(it);  // the clip holds them from now on (or the device does)
    return samples;
  }
#endif
  return MonoPcm(e.make(), e.peak);
}

}  // namespace

void SoundBank::PrefetchEffects() {
#ifndef __EMSCRIPTEN__
  if (EffectsPrefetch().valid()) return;
  EffectsPrefetch() = std::async(std::launch::async, [] {
    EffectSamples all;
    for (const Entry& e : kEntries) all[e.name] = MonoPcm(e.make(), e.peak);
#ifdef __GLIBC__
    malloc_trim(0);  // as the music's worker: the synthesis's float buffers go back
#endif
    return all;
  });
#endif
}

void SoundBank::WaitForEffects() {
#ifndef __EMSCRIPTEN__
  if (EffectsPrefetch().valid()) EffectsPrefetch().wait();
#endif
}

std::vector<int16_t> synth::MusicSamples() {
#ifndef __EMSCRIPTEN__
  if (MusicPrefetch().valid()) return MusicPrefetch().get();
#endif
  return MusicFromCache();
}

void SoundBank::PrefetchMusic() {
#ifdef __EMSCRIPTEN__
  MusicAfterFirstFrame() = true;
#else
  if (MusicPrefetch().valid()) return;
  MusicPrefetch() = std::async(std::launch::async, [] {
    std::vector<int16_t> samples = MusicFromCache();
#ifdef __GLIBC__
    // The synthesis's float buffers are freed now; give their pages back rather than keep them
    // in this thread's heap for the rest of the run.
    malloc_trim(0);
#endif
    return samples;
  });
#endif
}

bool SoundBank::IsLoop(const std::string& name) {
  if (name == kMusicName) return true;
  const Entry* e = EntryOf(name);
  return e && e->loop;
}

bool SoundBank::IsStinger(const std::string& name) {
  const Entry* e = EntryOf(name);
  return e && e->stinger;
}

int SoundBank::Frames(const std::string& name) {
  if (name == kMusicName) return kMusicFrames;
  const Entry* e = EntryOf(name);
  return e ? e->frames : 0;
}

AudioClipPtr SoundBank::Make(const std::string& name) {
  AudioClipPtr clip;
  if (name == kMusicName) {
    clip = MakeMusic(name);
  } else if (const Entry* e = EntryOf(name)) {
    clip = MakeClip(name, e->make(), e->peak);
  }
  if (clip) clip->ducks = IsStinger(name);
  return clip;
}

AudioClipPtr SoundBank::MakeOnDemand(const std::string& name) {
  const int frames = Frames(name);
  if (frames == 0) return nullptr;
  const bool music = name == kMusicName;
  auto clip = std::make_shared<AudioClip>(
      name, kRate, music ? 2 : 1, frames,
      [name] {
        if (name == kMusicName) return synth::MusicSamples();
        const Entry* e = EntryOf(name);
        return e ? EffectSamplesOf(*e) : std::vector<int16_t>();
      },
      music ? std::function<bool()>(MusicReady) : nullptr);
  clip->ducks = IsStinger(name);
  return clip;
}

void SoundBank::RegisterClips() {
  for (const std::string& n : Names()) {
    AudioClip::RegisterMaker(n, [n] { return MakeOnDemand(n); });
  }
}

void SoundBank::LoadAll() {
  for (const std::string& n : Names()) {
    if (AudioClipPtr clip = AudioClip::Find(n)) clip->pcm();
  }
}

}  // namespace mb

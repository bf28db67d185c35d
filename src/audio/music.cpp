// The music track: a bright pop loop in D major at 126 beats per minute, 32 bars (61 s).
//
//   bars  1-4   intro: drums build, plucked chords, the bass joins, a bell pick-up
//   bars  5-12  theme A over C G Am F | C G F G (written in C, played a tone up)
//   bars 13-20  theme B: longer notes over Am F C G | Am F Dm G, 3-3-2 groove, pads, bells
//   bars 21-28  theme A again, varied, doubled an octave down, sixteenth hats
//   bars 29-32  turnaround F G | Em Am | Dm G with a snare roll back into bar 1
//
// Everything is rendered into a circular stereo buffer: notes and echoes that ring past bar 32
// continue at bar 1, so the loop has no seam.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "audio/sound_bank.h"
#include "platform/audio/synth.h"

namespace mb::synth {

namespace {

constexpr int kTranspose = 2;   // semitones: written in C, played in D
constexpr int kEighth = 10500;  // frames: 44100 * 60 / 126 / 2
constexpr int kSixteenth = kEighth / 2;
constexpr int kBar = kEighth * 8;
constexpr int kBars = 32;
constexpr int kLoopFrames = kBar * kBars;  // 2 688 000 frames, 60.95 s
constexpr float kBusGain = 0.8f;           // into the soft saturation: peaks of about 1.1 round off

// --- Score ------------------------------------------------------------------------------------

// One chord per bar, or two (first and second half) separated by a space.
const char* const kChords[kBars] = {"C",  "Am", "F",     "G",                          // intro
                                    "C",  "G",  "Am",    "F",   "C",  "G", "F",  "G",  // A
                                    "Am", "F",  "C",     "G",   "Am", "F", "Dm", "G",  // B
                                    "C",  "G",  "Am",    "F",   "C",  "G", "F",  "G",  // A'
                                    "F",  "G",  "Em Am", "Dm G"};                      // turnaround

// Lead: eight slots of an eighth note per bar; a note name starts a note, "." holds it,
// "-" is a rest.
const char* const kLead[kBars] = {
    "- - - - - - - -",       "- - - - - - - -",       "- - - - - - - -",      "- - - - - - - -",
    "E5 . G5 . C6 . B5 A5",  "G5 . . . D5 . - -",     "A5 . C6 . E6 . D6 C6", "C6 . A5 . F5 . - -",
    "E5 . G5 . C6 . D6 E6",  "D6 . B5 . G5 . A5 B5",  "C6 . A5 . F5 . A5 C6", "D6 . . . . . - -",
    "E6 . . . D6 . C6 .",    "C6 . . . A5 . . .",     "G5 . . . E5 . G5 .",   "D6 . . . . . - -",
    "E6 . . . G6 . E6 .",    "F6 . . . E6 . C6 .",    "D6 . . . F6 . A6 .",   "G6 . F6 . D6 . B5 .",
    "E5 G5 . G5 C6 . B5 A5", "G5 . A5 G5 D5 . - -",   "A5 . C6 . E6 . G6 E6", "F6 . E6 . C6 . A5 .",
    "E5 G5 . G5 C6 . D6 E6", "D6 . B5 . G5 A5 B5 D6", "C6 . A5 . F5 . E5 F5", "G5 . . . . . - -",
    "- - A5 C6 F6 . E6 .",   "D6 . . . B5 . G5 .",    "B5 . . . C6 . . .",    "A5 . . . B5 . D6 ."};

// The intro's bell pick-up into theme A.
const char* const kPickup = "- - - - G5 A5 B5 D6";

enum Section { kIntro, kA, kB, kA2, kTurn };
Section SectionOf(int bar) {
  if (bar < 4) return kIntro;
  if (bar < 12) return kA;
  if (bar < 20) return kB;
  if (bar < 28) return kA2;
  return kTurn;
}

// --- Notes and chords -------------------------------------------------------------------------

int ParseNote(const std::string& s) {
  static const int kPitch[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int pc = kPitch[s[0] - 'A'];
  size_t i = 1;
  if (i < s.size() && s[i] == '#') pc += 1, ++i;
  if (i < s.size() && s[i] == 'b') pc -= 1, ++i;
  const int octave = std::stoi(s.substr(i));
  return 12 * (octave + 1) + pc + kTranspose;
}

struct Chord {
  int root;                // pitch class with the transposition, 0 ... 11
  std::array<int, 3> pcs;  // pitch classes of the triad
};

Chord ParseChord(const std::string& name) {
  static const int kPitch[] = {9, 11, 0, 2, 4, 5, 7};
  const int root = (kPitch[name[0] - 'A'] + kTranspose) % 12;
  const bool minor = name.size() > 1 && name[1] == 'm';
  return {root, {root, (root + (minor ? 3 : 4)) % 12, (root + 7) % 12}};
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < s.size()) {
    const size_t end = s.find(' ', at);
    out.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// The chord sounding at eighth `slot` (0 ... 7) of `bar`.
Chord ChordAt(int bar, int slot) {
  const std::vector<std::string> parts = Split(kChords[bar]);
  return ParseChord(parts.size() > 1 && slot >= 4 ? parts[1] : parts[0]);
}

// Close voicing: every chord tone inside one octave from `low`, so chords move smoothly.
std::array<int, 3> Voicing(const Chord& c, int low) {
  std::array<int, 3> notes{};
  for (int i = 0; i < 3; ++i) {
    int n = low + ((c.pcs[size_t(i)] - low) % 12 + 12) % 12;
    notes[size_t(i)] = n;
  }
  std::sort(notes.begin(), notes.end());
  return notes;
}

// --- The stereo mix ---------------------------------------------------------------------------

struct Mix {
  Buffer left, right;  // dry
  Buffer send;         // into the room (mono)
  Buffer echo;         // into the lead's ping-pong echo (mono)
  Mix()
      : left(kLoopFrames, 0.0f),
        right(kLoopFrames, 0.0f),
        send(kLoopFrames, 0.0f),
        echo(kLoopFrames, 0.0f) {}

  // pan -1 (left) ... 1 (right), equal power.
  void Add(const Buffer& note, int at, float gain, float pan, float sendLevel,
           float echoLevel = 0) {
    const float angle = (pan + 1.0f) * 0.25f * kPi;
    const float gl = std::cos(angle) * gain, gr = std::sin(angle) * gain;
    const float gs = gain * sendLevel, ge = gain * echoLevel;
    const int n = kLoopFrames;
    at %= n;
    if (at < 0) at += n;
    for (size_t i = 0; i < note.size();) {
      // Straight runs up to the end of the loop, then on from its start.
      const size_t run = std::min(note.size() - i, size_t(n - at));
      const float* in = note.data() + i;
      float* l = left.data() + at;
      float* r = right.data() + at;
      for (size_t k = 0; k < run; ++k) {
        l[k] += in[k] * gl;
        r[k] += in[k] * gr;
      }
      if (gs > 0) {
        float* s = send.data() + at;
        for (size_t k = 0; k < run; ++k) s[k] += in[k] * gs;
      }
      if (ge > 0) {
        float* e = echo.data() + at;
        for (size_t k = 0; k < run; ++k) e[k] += in[k] * ge;
      }
      i += run;
      at = 0;
    }
  }
};

enum Instrument { kLeadVoice, kBassVoice, kPluckVoice, kPadVoice, kBellVoice };

// Notes repeat: each distinct (instrument, pitch, length) is synthesized once.
class NoteCache {
 public:
  template <class F>
  const Buffer& Get(int instrument, int midi, int frames, F&& make) {
    const uint64_t key =
        (uint64_t(instrument) << 48) | (uint64_t(midi & 0xffff) << 32) | uint32_t(frames);
    auto it = notes_.find(key);
    if (it == notes_.end()) it = notes_.emplace(key, make()).first;
    return it->second;
  }

 private:
  std::map<uint64_t, Buffer> notes_;
};

// --- Instruments --------------------------------------------------------------------------------

// Lead: square and saw a hair apart, a filter with a little bite on the attack, and a
// vibrato that comes in on held notes.
Buffer Lead(int midi, float seconds) {
  const float release = 0.09f;
  Buffer out(size_t(Frames(seconds + release)), 0.0f);
  Osc a, b;
  Biquad lp;
  Adsr env(seconds, 0.006f, 0.18f, 0.72f, release);
  const float hz = NoteHz(float(midi));
  for (size_t k = 0; k < out.size(); ++k) {
    const float t = float(k) / kRate;
    if (k % 32 == 0) {
      const float vib = 0.12f * std::clamp((t - 0.18f) / 0.2f, 0.0f, 1.0f) * SinCycles(t * 5.6f);
      const float f = hz * std::exp2(vib / 12.0f);
      a.SetHz(f);
      b.SetHz(f * 1.004f);
      lp.LowPass(1800.0f + 2600.0f * std::exp(-t / 0.05f), 0.9f);
    }
    const float v = 0.55f * a.Square(0.42f) + 0.45f * b.Saw();
    out[k] = lp.Process(v) * env.Next();
  }
  return out;
}

Buffer Bass(int midi, float seconds) {
  const float release = 0.03f;
  Buffer out(size_t(Frames(seconds + release)), 0.0f);
  Osc saw, sub;
  const float hz = NoteHz(float(midi));
  saw.SetHz(hz);
  sub.SetHz(hz);
  Biquad lp;
  Adsr env(seconds, 0.003f, 0.12f, 0.65f, release);
  for (size_t k = 0; k < out.size(); ++k) {
    const float t = float(k) / kRate;
    if (k % 32 == 0) lp.LowPass(420.0f + 1700.0f * std::exp(-t / 0.07f), 1.1f);
    const float v = lp.Process(saw.Saw()) + 0.55f * sub.Sine();
    out[k] = v * env.Next();
  }
  return out;
}

Buffer Pluck(int midi) {
  const float seconds = 0.16f;
  Buffer out(size_t(Frames(seconds + 0.06f)), 0.0f);
  Osc a, b;
  const float hz = NoteHz(float(midi));
  a.SetHz(hz);
  b.SetHz(hz * 1.006f);
  Biquad lp;
  Adsr env(seconds, 0.002f, 0.09f, 0.25f, 0.06f);
  for (size_t k = 0; k < out.size(); ++k) {
    const float t = float(k) / kRate;
    if (k % 32 == 0) lp.LowPass(700.0f + 3200.0f * std::exp(-t / 0.045f));
    const float v = lp.Process(0.5f * a.Square() + 0.5f * b.Saw());
    out[k] = v * env.Next();
  }
  return out;
}

// Two saws a few cents apart through a dark filter, slow in and out.
Buffer Pad(int midi, float seconds) {
  const float release = 0.35f;
  Buffer out(size_t(Frames(seconds + release)), 0.0f);
  Osc a, b;
  const float hz = NoteHz(float(midi));
  a.SetHz(hz * std::exp2(-7.0f / 1200.0f));
  b.SetHz(hz * std::exp2(7.0f / 1200.0f));
  b.phase = 0.37f;
  Biquad lp;
  lp.LowPass(1300.0f);
  Adsr env(seconds, 0.22f, 0.5f, 0.85f, release);
  for (size_t k = 0; k < out.size(); ++k) out[k] = lp.Process(a.Saw() + b.Saw()) * env.Next();
  return out;
}

Buffer Bell(int midi) {
  Buffer out(size_t(Frames(0.6)), 0.0f);
  AddStruck(out, 0, NoteHz(float(midi)), 1.0f,
            {{1, 1.0f, 0.28f}, {2, 0.25f, 0.12f}, {3, 0.12f, 0.06f}}, false, 0.001f);
  return out;
}

// --- Drums (made once, mixed many times) ------------------------------------------------------

struct Kit {
  Buffer kick, snare, hat, hatSoft, openHat, crash;
};

Kit MakeKit() {
  Kit kit;
  Rng rng(2024);
  {
    kit.kick.assign(size_t(Frames(0.35)), 0.0f);
    float phase = 0;
    for (size_t k = 0; k < kit.kick.size(); ++k) {
      const float t = float(k) / kRate;
      const float hz = 48.0f + 115.0f * std::exp(-t / 0.03f);
      kit.kick[k] = SinCycles(phase) * std::exp(-t / 0.16f) * std::min(1.0f, float(k) / 20.0f);
      phase += hz / kRate;
      if (phase > 1.0f) phase -= 1.0f;
    }
    Biquad hp;
    hp.HighPass(1200.0f);
    for (size_t k = 0; k < size_t(Frames(0.004)); ++k)
      kit.kick[k] += 0.25f * hp.Process(rng.Bipolar());
  }
  {
    kit.snare.assign(size_t(Frames(0.25)), 0.0f);
    AddDampedSine(kit.snare, 0, 190.0f, 0.05f, 0.6f, false, 0.0008f);
    AddDampedSine(kit.snare, 0, 330.0f, 0.03f, 0.3f, false, 0.0008f);
    Biquad bp, hp;
    bp.BandPass(3200.0f, 0.6f);
    hp.HighPass(900.0f);
    for (size_t k = 0; k < kit.snare.size(); ++k) {
      const float t = float(k) / kRate;
      kit.snare[k] += 1.4f * bp.Process(hp.Process(rng.Bipolar())) * std::exp(-t / 0.07f);
    }
  }
  auto hat = [&](float tau, float seconds, float amp) {
    Buffer b(size_t(Frames(seconds)), 0.0f);
    Biquad hp, hp2;
    hp.HighPass(7000.0f);
    hp2.HighPass(7000.0f);
    for (size_t k = 0; k < b.size(); ++k) {
      const float t = float(k) / kRate;
      b[k] = amp * hp2.Process(hp.Process(rng.Bipolar())) * std::exp(-t / tau) *
             std::min(1.0f, float(k) / 8.0f);
    }
    return b;
  };
  kit.hat = hat(0.022f, 0.09f, 1.0f);
  kit.hatSoft = hat(0.015f, 0.07f, 0.6f);
  kit.openHat = hat(0.14f, 0.4f, 0.8f);
  {
    kit.crash.assign(size_t(Frames(1.6)), 0.0f);
    Biquad hp, bp;
    hp.HighPass(4500.0f);
    bp.BandPass(6500.0f, 0.5f);
    for (size_t k = 0; k < kit.crash.size(); ++k) {
      const float t = float(k) / kRate;
      const float n = rng.Bipolar();
      kit.crash[k] = (hp.Process(n) + 0.6f * bp.Process(n)) * std::exp(-t / 0.5f) *
                     std::min(1.0f, float(k) / 30.0f);
    }
  }
  return kit;
}

void Drums(Mix& mix, const Kit& kit) {
  for (int bar = 0; bar < kBars; ++bar) {
    const Section s = SectionOf(bar);
    const int at = bar * kBar;
    auto hit = [&](const Buffer& b, int sixteenth, float gain, float pan, float send) {
      mix.Add(b, at + sixteenth * kSixteenth, gain, pan, send);
    };
    // Kick.
    if (s == kB) {
      for (int p : {0, 6, 12}) hit(kit.kick, p, 0.9f, 0, 0);
    } else if (s == kIntro && bar < 2) {
      for (int p : {0, 8}) hit(kit.kick, p, 0.85f, 0, 0);
    } else if (bar == kBars - 1) {
      for (int p : {0, 4, 8}) hit(kit.kick, p, 0.9f, 0, 0);
    } else {
      for (int p : {0, 4, 8, 12}) hit(kit.kick, p, 0.9f, 0, 0);
    }
    // Snare on two and four, fills at the ends of sections.
    if (!(s == kIntro && bar < 2)) {
      hit(kit.snare, 4, 0.55f, 0.05f, 0.25f);
      if (bar != kBars - 1) hit(kit.snare, 12, 0.55f, 0.05f, 0.25f);
    }
    if (bar == 11 || bar == 27) {
      for (int p : {13, 14, 15}) hit(kit.snare, p, 0.35f + 0.05f * float(p - 13), 0.05f, 0.25f);
    }
    if (bar == 19) {
      for (int p : {10, 13, 14, 15}) hit(kit.snare, p, 0.4f, 0.05f, 0.25f);
    }
    if (bar == kBars - 1) {
      for (int p = 8; p < 16; ++p) hit(kit.snare, p, 0.25f + 0.05f * float(p - 8), 0.05f, 0.25f);
    }
    // Hats: eighths, sixteenths in the varied theme and the turnaround.
    const bool sixteenths = s == kA2 || s == kTurn;
    const int hatEnd = bar == kBars - 1 ? 8 : 16;
    for (int p = 0; p < hatEnd; ++p) {
      if (!sixteenths && p % 2 == 1) continue;
      const bool offbeat = p % 4 == 2;
      hit(p % 2 == 0 ? kit.hat : kit.hatSoft, p, offbeat ? 0.32f : 0.2f, 0.35f, 0.05f);
    }
    if ((s == kA || s == kA2) && bar % 2 == 1) hit(kit.openHat, 14, 0.2f, 0.35f, 0.1f);
    // Crash at the top of the loop and of each section.
    if (bar == 0 || bar == 4 || bar == 12 || bar == 20 || bar == 28) {
      hit(kit.crash, 0, 0.3f, -0.3f, 0.2f);
    }
  }
}

void BassLine(Mix& mix, NoteCache& cache) {
  for (int bar = 2; bar < kBars; ++bar) {
    const Section s = SectionOf(bar);
    // Per eighth: 'R' root, 'O' octave, 'F' fifth, '.' hold, '-' rest.
    const char* pattern = "ROROROR-";
    if (s == kIntro) pattern = "R...R.O.";
    if (s == kA || s == kA2) pattern = "RRORRROR";
    if (s == kB || bar == 28 || bar == 29) pattern = "R..R..F.";
    if (bar == 30 || bar == 31) pattern = "R.O.R.O.";
    if (bar == 27) pattern = "RRORROFO";
    for (int slot = 0; slot < 8; ++slot) {
      const char c = pattern[slot];
      if (c == '.' || c == '-') continue;
      int length = 1;
      while (slot + length < 8 && pattern[slot + length] == '.') ++length;
      const Chord chord = ChordAt(bar, slot);
      int midi = 36 + chord.root;  // octave 2
      if (c == 'O') midi += 12;
      if (c == 'F') midi += 7;
      const float seconds = float(length * kEighth) / kRate * 0.85f;
      mix.Add(cache.Get(kBassVoice, midi, Frames(seconds), [&] { return Bass(midi, seconds); }),
              bar * kBar + slot * kEighth, 0.42f, 0, 0);
    }
  }
}

void Chords(Mix& mix, NoteCache& cache) {
  for (int bar = 0; bar < kBars; ++bar) {
    const Section s = SectionOf(bar);
    // Plucked stabs: off-beats (the upbeat skank), or the 3-3-2 of theme B.
    std::vector<int> slots{1, 3, 5, 7};
    if (s == kIntro) slots = {0, 2, 4, 6};
    if (s == kB) slots = {0, 3, 6};
    for (int slot : slots) {
      const auto notes = Voicing(ChordAt(bar, slot), 55 + kTranspose);
      const float pans[] = {-0.35f, 0.0f, 0.35f};
      for (int i = 0; i < 3; ++i) {
        const int midi = notes[size_t(i)];
        mix.Add(cache.Get(kPluckVoice, midi, 0, [&] { return Pluck(midi); }),
                bar * kBar + slot * kEighth, 0.11f, pans[i], 0.35f);
      }
    }
    // Pads from theme B on.
    if (s == kB || s == kA2 || s == kTurn) {
      for (int half = 0; half < 2; ++half) {
        const std::vector<std::string> parts = Split(kChords[bar]);
        if (half == 1 && parts.size() == 1) break;
        const float seconds = float(parts.size() == 1 ? kBar : kBar / 2) / kRate;
        const auto notes = Voicing(ChordAt(bar, half * 4), 60 + kTranspose);
        const float pans[] = {-0.5f, 0.1f, 0.5f};
        for (int i = 0; i < 3; ++i) {
          const int midi = notes[size_t(i)];
          const int at = bar * kBar + half * (kBar / 2);
          mix.Add(cache.Get(kPadVoice, midi, Frames(seconds), [&] { return Pad(midi, seconds); }),
                  at, 0.06f, pans[i], 0.6f);
        }
      }
    }
    // Bells arpeggiate in sixteenths in the second half of B and through the varied theme.
    if ((s == kB && bar >= 16) || s == kA2) {
      for (int p = 0; p < 16; ++p) {
        const auto notes = Voicing(ChordAt(bar, p / 2), 72 + kTranspose);
        const int order[] = {0, 1, 2, 3, 2, 1, 0, 1};
        const int step = order[p % 8];
        const int midi = step == 3 ? notes[0] + 12 : notes[size_t(step)];
        mix.Add(cache.Get(kBellVoice, midi, 0, [&] { return Bell(midi); }),
                bar * kBar + p * kSixteenth, p % 4 == 0 ? 0.07f : 0.05f,
                p % 2 == 0 ? -0.55f : 0.55f, 0.4f);
      }
    }
  }
}

void Melody(Mix& mix, NoteCache& cache) {
  for (int bar = 0; bar < kBars; ++bar) {
    const std::vector<std::string> slots = Split(kLead[bar]);
    const Section s = SectionOf(bar);
    for (int i = 0; i < int(slots.size()) && i < 8; ++i) {
      const std::string& token = slots[size_t(i)];
      if (token == "." || token == "-") continue;
      int length = 1;
      while (i + length < int(slots.size()) && slots[size_t(i + length)] == ".") ++length;
      const int midi = ParseNote(token);
      const float seconds = float(length * kEighth) / kRate * 0.9f;
      const int at = bar * kBar + i * kEighth;
      const int frames = Frames(seconds);
      mix.Add(cache.Get(kLeadVoice, midi, frames, [&] { return Lead(midi, seconds); }), at, 0.26f,
              0.0f, 0.3f, 0.3f);
      if (s == kA2) {
        mix.Add(cache.Get(kLeadVoice, midi - 12, frames, [&] { return Lead(midi - 12, seconds); }),
                at, 0.1f, -0.25f, 0.3f);
      }
    }
  }
  // The intro's pick-up on bells.
  const std::vector<std::string> pickup = Split(kPickup);
  for (int i = 0; i < 8; ++i) {
    if (pickup[size_t(i)] == "-" || pickup[size_t(i)] == ".") continue;
    const int midi = ParseNote(pickup[size_t(i)]);
    mix.Add(cache.Get(kBellVoice, midi, 0, [&] { return Bell(midi); }), 3 * kBar + i * kEighth,
            0.18f, 0.2f, 0.4f);
  }
}

// --- Effects (circular: warmed up on the end of the loop) -------------------------------------

// A dotted-eighth ping-pong echo for the lead.
void Echo(Mix& mix) {
  const int delay = kSixteenth * 3;
  const float feedback = 0.38f;
  std::vector<float> lineL(size_t(delay), 0.0f), lineR(size_t(delay), 0.0f);
  size_t pos = 0;
  const int n = kLoopFrames;
  auto run = [&](int i, bool write) {
    const float in = mix.echo[size_t(i)];
    const float outL = lineL[pos], outR = lineR[pos];
    // Left feeds right and back: the repeats bounce across.
    lineL[pos] = in + outR * feedback;
    lineR[pos] = outL * feedback;
    if (++pos == size_t(delay)) pos = 0;
    if (write) {
      mix.left[size_t(i)] += outL;
      mix.right[size_t(i)] += outR;
      mix.send[size_t(i)] += (outL + outR) * 0.15f;
    }
  };
  for (int i = n - Frames(3.0); i < n; ++i) run(i, false);
  for (int i = 0; i < n; ++i) run(i, true);
}

// A small plate: four combs and two all-passes per side (Schroeder), tuned apart left/right.
class Comb {
 public:
  explicit Comb(int length) : line_(size_t(length), 0.0f) {}
  float Process(float x, float feedback, float damp) {
    const float y = line_[pos_];
    low_ = y * (1.0f - damp) + low_ * damp;
    line_[pos_] = x + low_ * feedback;
    if (++pos_ == line_.size()) pos_ = 0;
    return y;
  }

 private:
  std::vector<float> line_;
  size_t pos_ = 0;
  float low_ = 0;
};

class AllPass {
 public:
  explicit AllPass(int length) : line_(size_t(length), 0.0f) {}
  float Process(float x) {
    const float y = line_[pos_];
    line_[pos_] = x + y * 0.5f;
    if (++pos_ == line_.size()) pos_ = 0;
    return y - x * 0.5f;
  }

 private:
  std::vector<float> line_;
  size_t pos_ = 0;
};

// Mono combs into two all-pass chains of different lengths: a wide room from one send.
void Room(const Buffer& send, Buffer& left, Buffer& right) {
  Comb combs[] = {Comb(1116), Comb(1277), Comb(1422), Comb(1557)};
  AllPass passL[] = {AllPass(556), AllPass(341)};
  AllPass passR[] = {AllPass(579), AllPass(364)};
  const int n = int(send.size());
  auto step = [&](int i, bool write) {
    const float x = send[size_t(i)] * 0.25f;
    float y = 0;
    for (Comb& c : combs) y += c.Process(x, 0.8f, 0.3f);
    float l = y, r = y;
    for (AllPass& a : passL) l = a.Process(l);
    for (AllPass& a : passR) r = a.Process(r);
    if (write) {
      left[size_t(i)] += 0.35f * l;
      right[size_t(i)] += 0.35f * r;
    }
  };
  // Warmed up on the end of the loop, so the tail of bar 32 rings into bar 1.
  for (int i = n - Frames(2.5); i < n; ++i) step(i, false);
  for (int i = 0; i < n; ++i) step(i, true);
}

}  // namespace

const int kMusicFrames = kLoopFrames;

std::vector<int16_t> SynthesizeMusic() {
  Mix mix;
  {
    NoteCache cache;
    Drums(mix, MakeKit());
    BassLine(mix, cache);
    Chords(mix, cache);
    Melody(mix, cache);
  }
  Echo(mix);
  Buffer().swap(mix.echo);
  Room(mix.send, mix.left, mix.right);
  Buffer().swap(mix.send);
  for (int i = 0; i < kLoopFrames; ++i) {
    // A little glue on the bus: soft saturation of the peaks.
    mix.left[size_t(i)] = Saturate(mix.left[size_t(i)] * kBusGain);
    mix.right[size_t(i)] = Saturate(mix.right[size_t(i)] * kBusGain);
  }
  // The pulse waves and the saturation leave a drifting offset: block it, around the loop.
  RemoveDcLoop(mix.left);
  RemoveDcLoop(mix.right);
  // Entered at the nearest point before the top of bar 1 where both channels are near zero and
  // the level is within 0.9 dB across (0.42 s before, in the snare roll that leads in), so the
  // first start and the seam neither click nor jump.
  const size_t entry = LoopEntry({&mix.left, &mix.right}, kLoopFrames, kBar, -1, 0.9f);
  RotateLoop(mix.left, entry);
  RotateLoop(mix.right, entry);
  return StereoPcm(mix.left, mix.right, 0.89f);
}

AudioClipPtr MakeMusic(const std::string& name) {
  return std::make_shared<AudioClip>(name, kRate, 2, SynthesizeMusic());
}

}  // namespace mb::synth

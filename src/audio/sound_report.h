// Measurements of the sound set and of the mix as the game plays it: what `--export-sounds`
// writes as report.md (and `--sound-report` prints), and what the sound tests hold every clip
// to. No listening is possible where the game is built, so these numbers are the ear.
//
// Levels are of full scale: dBFS for sample peaks and RMS, LUFS for integrated loudness after
// ITU-R BS.1770 (K-weighting, 400 ms blocks with 75 % overlap, gates at -70 LUFS and -10 LU;
// a clip shorter than a block is one block). Channels are summed with weight 1, so a mono clip
// reads as one channel. Loops are measured around the circle, as they play.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace mb {

struct ClipLevels {
  std::string name;
  bool loop = false;
  float seconds = 0;
  float peakDb = -200;      // dBFS of the largest sample
  float rmsDb = -200;       // dBFS over the whole clip
  float lufs = -200;        // integrated loudness
  float dc = 0;             // mean sample (of full scale), the worst channel
  float first = 0;          // first and last sample, the channel furthest from zero
  float last = 0;           //
  float medianStep = 0;     // median |x[i] - x[i-1]| over the clip
  float seamStep = 0;       // loops: |x[0] - x[n-1]|
  float seamSlopeStep = 0;  // loops: |(x[1] - x[0]) - (x[n-1] - x[n-2])|
  float seamJumpDb = 0;     // loops: RMS of the first 50 ms over the last 50 ms, in dB
};

// Limits every clip of the set is held to.
struct SoundLimits {
  static constexpr float kMaxDc = 0.002f;
  static constexpr float kMaxEdge = 0.01f;    // one-shots' first and last sample
  static constexpr float kMaxSeamSteps = 4;   // seam step over the median step
  static constexpr float kMaxSeamJumpDb = 1;  // level across the seam
  static constexpr float kMaxPeakDb = -1;     // dBFS
};

// Measures a clip (16-bit samples, any channel count).
ClipLevels MeasureClip(const AudioClip& clip, bool loop);
// Integrated loudness of interleaved samples (-1 ... 1) at `rate` Hz; `circular` measures a loop
// around its seam.
float IntegratedLoudness(const std::vector<float>& interleaved, int channels, int rate,
                         bool circular);
// What breaks a limit, one phrase each; empty when the clip passes.
std::vector<std::string> LimitFaults(const ClipLevels& levels);

// One sound as the game plays it: its clip, the mixer group and the source's volume.
struct MixLine {
  std::string role;  // what it is in the mix ("music", "engine at full throttle", ...)
  std::string clip;
  std::string group;   // mixer group
  float sourceVolume;  // the entry's or the source's volume, 0 ... 1
};
// The sounds of the mix table (src/audio/README.md).
const std::vector<MixLine>& MixLines();
// Loudness as played: the clip's LUFS plus the group's and the source's gain in dB.
float PlayedLufs(const ClipLevels& clip, const MixLine& line);

// The report: a table of every clip of the sound set, then the mix as played (Markdown).
std::string SoundReport();

}  // namespace mb

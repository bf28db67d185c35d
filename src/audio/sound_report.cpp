/*
 * Synthesizes each built-in clip, measures it and prints the results as Markdown tables.
 * SoundReport drives it: MeasureClip reduces a clip to a ClipLevels, with IntegratedLoudness
 * supplying the loudness, and LimitFaults turns those numbers into phrases. The kept levels then
 * feed the mix table, where PlayedLufs adds the gains. The mixer groups are shared state: the
 * report sets them first and reads them back for the second table.
 */
#include "audio/sound_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/sound_bank.h"
#include "audio/sound_mix.h"
#include "platform/audio/audio_mixer_group.h"

namespace mb {

namespace {

// Converts a linear amplitude to decibels: 0.5 gives about -6. The floor meets the curve, as 1e-10
// is itself -200 dB, and keeps zero away from the logarithm.
float Db(double linear) { return linear > 1e-10 ? float(20.0 * std::log10(linear)) : -200.0f; }

// One biquad of the K-weighting, in doubles: its state runs over millions of samples.
struct KStage {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Process(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value must be shifted before the newer one is overwritten, for inputs and outputs
    // alike.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// BS.1770's two stages (a high shelf of about +4 dB above 1.5 kHz, then a high-pass at 38 Hz),
// designed for any rate from the analogue prototypes the recommendation's 48 kHz
// coefficients come from.
void KWeighting(int rate, KStage& shelf, KStage& highPass) {
  const double pi = 3.14159265358979323846;
  {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    // The tangent corrects for the frequency warping of the bilinear transform, so the corner
    // stays at f0 whatever the sample rate.
    const double k = std::tan(pi * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    // Assigning the five coefficients also resets the stage's state to zero through the member
    // defaults.
    shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
             (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  }
  {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(pi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    // The numerator 1, -2, 1 sums to zero, so a constant offset adds nothing to the loudness once
    // the filter has settled.
    highPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  }
}

// Samples of one channel of a clip, -1 ... 1.
std::vector<float> Channel(const AudioClip& clip, int channel) {
  const std::vector<int16_t>& pcm = clip.pcm();
  const int channels = clip.channels();
  std::vector<float> out(size_t(clip.samples()));
  for (size_t i = 0; i < out.size(); ++i) {
    // Frames are interleaved, so one channel is every channels-th value. Dividing by 32768 maps
    // -32768 to exactly -1 and 32767 to just under 1.
    out[i] = float(pcm[i * size_t(channels) + size_t(channel)]) / 32768.0f;
  }
  return out;
}

double MeanSquare(const std::vector<float>& x, size_t from, size_t count) {
  double sum = 0;
  const size_t n = x.size();
  for (size_t k = 0; k < count; ++k) {
    // The index wraps, so a window may run past the end of a loop; `x` must not be empty unless
    // `count` is 0.
    const double v = x[(from + k) % n];
    sum += v * v;
  }
  return count ? sum / double(count) : 0;
}

}  // namespace

float IntegratedLoudness(const std::vector<float>& interleaved, int channels, int rate,
                         bool circular) {
  if (channels <= 0 || rate <= 0) return -200;
  const size_t frames = interleaved.size() / size_t(channels);
  if (frames == 0) return -200;
  // K-weighted squares summed over channels, per frame.
  std::vector<double> power(frames, 0.0);
  for (int c = 0; c < channels; ++c) {
    // Each channel needs its own filter state, or the end of one channel would ring into the start
    // of the next.
    KStage shelf{}, highPass{};
    KWeighting(rate, shelf, highPass);
    auto at = [&](size_t i) { return double(interleaved[i * size_t(channels) + size_t(c)]); };
    if (circular) {
      // A lap ahead, so the filters' state at the seam is what the loop leaves them in.
      for (size_t i = 0; i < frames; ++i) highPass.Process(shelf.Process(at(i)));
    }
    for (size_t i = 0; i < frames; ++i) {
      const double y = highPass.Process(shelf.Process(at(i)));
      power[i] += y * y;
    }
  }
  // At 44100 Hz a block is 17640 frames and a hop 4410.
  const size_t block = size_t(std::lround(0.4 * rate));
  const size_t hop = block / 4;
  std::vector<double> blocks;
  if (frames < block) {
    // Averaged over the clip's own length, so a short click is not diluted by silence it does not
    // contain.
    double sum = 0;
    for (double p : power) sum += p;
    blocks.push_back(sum / double(frames));
  } else {
    // A one-shot uses only starts that leave a full block, while a loop starts one at every hop
    // and wraps. One second at 44100 Hz gives 7 blocks as a one-shot and 10 as a loop.
    const size_t last = circular ? frames : frames - block + 1;
    for (size_t start = 0; start < last; start += hop) {
      double sum = 0;
      for (size_t k = 0; k < block; ++k) sum += power[(start + k) % frames];
      blocks.push_back(sum / double(block));
    }
  }
  auto lufs = [](double meanSquare) {
    return meanSquare > 0 ? -0.691 + 10.0 * std::log10(meanSquare) : -200.0;
  };
  // Averages the energies of the blocks louder than the gate, not their decibel values; 0 means
  // that none passed.
  auto gatedMean = [&](double gate) {
    double sum = 0;
    int n = 0;
    for (double b : blocks) {
      if (lufs(b) > gate) sum += b, ++n;
    }
    return n ? sum / n : 0.0;
  };
  const double absolute = gatedMean(-70.0);
  if (absolute <= 0) return -200;
  // The second gate hangs on the first mean. With equal numbers of blocks at -20 and -50 LUFS, the
  // first mean is about -23, the gate lands at -33, the quiet blocks drop out and the result is
  // -20.
  const double relative = gatedMean(lufs(absolute) - 10.0);
  return float(lufs(relative > 0 ? relative : absolute));
}

ClipLevels MeasureClip(const AudioClip& clip, bool loop) {
  ClipLevels m;
  m.name = clip.name();
  m.loop = loop;
  m.seconds = clip.length();
  const size_t n = size_t(clip.samples());
  // Shorter clips keep the default levels. The code below needs the second-last sample, a
  // non-empty list of steps and a window of at least one frame.
  if (n < 4) return m;
  double peak = 0, squares = 0;
  std::vector<float> steps;
  steps.reserve(n * size_t(clip.channels()));
  // 50 ms, or 2205 frames at 44100 Hz, capped at half the clip so that the windows before and
  // after the seam never overlap.
  const size_t window = std::min(n / 2, size_t(std::lround(0.05 * clip.frequency())));
  for (int c = 0; c < clip.channels(); ++c) {
    const std::vector<float> x = Channel(clip, c);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
      peak = std::max(peak, double(std::fabs(x[i])));
      squares += double(x[i]) * x[i];
      sum += x[i];
      // Starting at the second sample keeps the loop's seam and the change of channel out of the
      // median.
      if (i > 0) steps.push_back(std::fabs(x[i] - x[i - 1]));
    }
    const float dc = float(sum / double(n));
    // Compared by magnitude but stored with its sign, so the report shows the direction of the
    // offset.
    if (std::fabs(dc) > std::fabs(m.dc)) m.dc = dc;
    if (std::fabs(x.front()) > std::fabs(m.first)) m.first = x.front();
    if (std::fabs(x.back()) > std::fabs(m.last)) m.last = x.back();
    if (loop) {
      m.seamStep = std::max(m.seamStep, std::fabs(x[0] - x[n - 1]));
      m.seamSlopeStep = std::max(m.seamSlopeStep, std::fabs((x[1] - x[0]) - (x[n - 1] - x[n - 2])));
      const double before = MeanSquare(x, n - window, window);
      const double after = MeanSquare(x, 0, window);
      // Positive when the loop restarts louder than it ended: twice the mean square gives about +3
      // dB. If either window is silent the ratio has no useful logarithm, and the jump counts as
      // 0.
      const float jump = before > 0 && after > 0 ? float(10.0 * std::log10(after / before)) : 0;
      if (std::fabs(jump) > std::fabs(m.seamJumpDb)) m.seamJumpDb = jump;
    }
  }
  m.peakDb = Db(peak);
  m.rmsDb = Db(std::sqrt(squares / double(n * size_t(clip.channels()))));
  // Finds the middle value without a full sort. It reorders the steps, which nothing after this
  // reads in order.
  std::nth_element(steps.begin(), steps.begin() + long(steps.size() / 2), steps.end());
  m.medianStep = steps[steps.size() / 2];
  std::vector<float> all(clip.pcm().size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = float(clip.pcm()[i]) / 32768.0f;
  m.lufs = IntegratedLoudness(all, clip.channels(), clip.frequency(), loop);
  return m;
}

std::vector<std::string> LimitFaults(const ClipLevels& m) {
  std::vector<std::string> faults;
  char text[160];
  if (std::fabs(m.dc) > SoundLimits::kMaxDc) {
    std::snprintf(text, sizeof text, "DC offset %.4f (limit %.3f)", m.dc, SoundLimits::kMaxDc);
    faults.emplace_back(text);
  }
  if (m.peakDb > SoundLimits::kMaxPeakDb) {
    std::snprintf(text, sizeof text, "peak %.2f dBFS (limit %.0f)", m.peakDb,
                  SoundLimits::kMaxPeakDb);
    faults.emplace_back(text);
  }
  if (!m.loop) {
    for (const auto& [what, v] : {std::pair{"first", m.first}, std::pair{"last", m.last}}) {
      if (std::fabs(v) > SoundLimits::kMaxEdge) {
        std::snprintf(text, sizeof text, "%s sample %.4f (limit %.2f)", what, v,
                      SoundLimits::kMaxEdge);
        faults.emplace_back(text);
      }
    }
  } else {
    // The seam is judged against the clip's own movement, since a loud, bright loop takes large
    // steps everywhere. A median step of 0.01 allows a seam step up to 0.04.
    if (m.seamStep > SoundLimits::kMaxSeamSteps * m.medianStep) {
      std::snprintf(text, sizeof text, "seam step %.4f over %.0f x the median step %.4f",
                    m.seamStep, SoundLimits::kMaxSeamSteps, m.medianStep);
      faults.emplace_back(text);
    }
    if (std::fabs(m.seamJumpDb) > SoundLimits::kMaxSeamJumpDb) {
      std::snprintf(text, sizeof text, "level jump %.2f dB at the seam (limit %.0f)", m.seamJumpDb,
                    SoundLimits::kMaxSeamJumpDb);
      faults.emplace_back(text);
    }
  }
  return faults;
}

float PlayedLufs(const ClipLevels& clip, const MixLine& line) {
  const AudioMixerGroup* group = AudioMixerGroup::Find(line.group);
  // An unknown group counts as gain 1. Gains multiply before the conversion: 0.4 for the group and
  // 0.5 for the source make 0.2, about -14 dB, so a clip at -20 LUFS plays at -34.
  const float groupGain = group ? group->effectiveVolume() : 1.0f;
  return clip.lufs + Db(double(groupGain) * double(line.sourceVolume));
}

std::string SoundReport() {
  // Must come before the group volumes are read below; it changes the live mixer groups, not a
  // copy.
  ApplySoundMix();
  std::string out = "# The sound set\n\n";
  out +=
      "| clip | kind | seconds | peak dBFS | RMS dBFS | LUFS | DC | first | last | median step | "
      "seam step | seam slope step | seam jump dB | faults |\n";
  out += "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  std::vector<ClipLevels> all;
  char row[512];
  for (const std::string& name : SoundBank::Names()) {
    const AudioClipPtr clip = SoundBank::Make(name);
    if (!clip) continue;
    const ClipLevels m = MeasureClip(*clip, SoundBank::IsLoop(name));
    // Only the measurements are kept for the mix table, which looks them up by clip name.
    all.push_back(m);
    std::string faults;
    for (const std::string& f : LimitFaults(m)) faults += (faults.empty() ? "" : "; ") + f;
    if (m.loop) {
      std::snprintf(row, sizeof row,
                    "| %s | loop | %.2f | %.1f | %.1f | %.1f | %.4f | %.4f | %.4f | %.4f | %.4f | "
                    "%.4f | %.2f | %s |\n",
                    m.name.c_str(), m.seconds, m.peakDb, m.rmsDb, m.lufs, m.dc, m.first, m.last,
                    m.medianStep, m.seamStep, m.seamSlopeStep, m.seamJumpDb,
                    faults.empty() ? "none" : faults.c_str());
    } else {
      // The three seam cells stay empty for a one-shot, so its row still has the header's 14
      // columns.
      std::snprintf(row, sizeof row,
                    "| %s | one-shot | %.2f | %.1f | %.1f | %.1f | %.4f | %.4f | %.4f | %.4f | | | "
                    "| %s |\n",
                    m.name.c_str(), m.seconds, m.peakDb, m.rmsDb, m.lufs, m.dc, m.first, m.last,
                    m.medianStep, faults.empty() ? "none" : faults.c_str());
    }
    out += row;
  }
  out += "\n# The mix as played\n\nClip loudness plus the mixer group's and the source's gain.\n\n";
  out += "| sound | clip | group | group volume | source volume | clip LUFS | played LUFS |\n";
  out += "|---|---|---|---|---|---|---|\n";
  for (const MixLine& line : MixLines()) {
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const ClipLevels& m) { return m.name == line.clip; });
    // A mix line whose clip was not measured above is left out, as it has no loudness to add gains
    // to.
    if (it == all.end()) continue;
    const AudioMixerGroup* group = AudioMixerGroup::Find(line.group);
    std::snprintf(row, sizeof row, "| %s | %s | %s | %.2f | %.2f | %.1f | %.1f |\n",
                  line.role.c_str(), line.clip.c_str(), line.group.c_str(),
                  group ? group->effectiveVolume() : 1.0f, line.sourceVolume, it->lufs,
                  PlayedLufs(*it, line));
    out += row;
  }
  return out;
}

}  // namespace mb

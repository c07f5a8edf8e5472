// The resampler for a sound whose rate differs from the output: a Kaiser-windowed sinc read
// from a finely sampled table, stepped by exact integer fractions of a source frame so the
// pitch is exact and the position counts the sound's own frames.
#include <cmath>

#include "media/core/internal/mixer.h"

constexpr int KERNEL_HALF_WIDTH = 16;  // zero crossings of the sinc on each side
constexpr int KERNEL_STEPS_PER_UNIT = 512;
constexpr int KERNEL_MAX_REACH = 512;  // frames on each side, whatever the rate ratio
constexpr int KERNEL_TABLE_SIZE = KERNEL_HALF_WIDTH * KERNEL_STEPS_PER_UNIT + 2;
static const double KernelCutoff = 0.91;  // of the lower Nyquist frequency: room for the transition band
static const double KernelBeta = 9.0;     // Kaiser window: stopband near -90 dB
static float KernelTable[KERNEL_TABLE_SIZE];
static int KernelReady = 0;

// Zeroth-order modified Bessel function of the first kind, by its power series.
static double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

void PrepareResampleKernel(void) {
  if (KernelReady) return;
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < KERNEL_TABLE_SIZE; ++i) {
    double x = static_cast<double>(i) / KERNEL_STEPS_PER_UNIT;
    double r = x / KERNEL_HALF_WIDTH;
    double window = r < 1.0 ? BesselI0(KernelBeta * std::sqrt(1.0 - r * r)) / BesselI0(KernelBeta) : 0.0;
    double t = pi * KernelCutoff * x;
    double sinc = x == 0.0 ? 1.0 : std::sin(t) / t;
    KernelTable[i] = static_cast<float>(KernelCutoff * sinc * window);
  }
  KernelReady = 1;
}

// The kernel at distance x (in kernel units) from its centre, linearly interpolated.
static float KernelAt(float x) {
  float a = std::fabs(x) * KERNEL_STEPS_PER_UNIT;
  if (a >= static_cast<float>(KERNEL_TABLE_SIZE - 2)) return 0.0f;
  int i = static_cast<int>(a);
  float f = a - static_cast<float>(i);
  return KernelTable[i] + (KernelTable[i + 1] - KernelTable[i]) * f;
}

// The frame `k` steps on in a cycle of two runs, [first, firstEnd) then [second, secondEnd),
// or `k` steps back from firstEnd through the same runs (k 0 the frame before it); either run
// may be empty. -1 when both are.
static int64_t FrameInCycle(int64_t k, int64_t first, int64_t firstEnd, int64_t second, int64_t secondEnd,
                            bool back) {
  const int64_t a = firstEnd > first ? firstEnd - first : 0;
  const int64_t b = secondEnd > second ? secondEnd - second : 0;
  if (a + b == 0) return -1;
  k %= a + b;
  if (back) return k < a ? firstEnd - 1 - k : secondEnd - 1 - (k - a);
  return k < a ? first + k : second + (k - a);
}

// The data frame heard at `p` in the play order around the position: at and past the pass end
// playback goes round the loop from the pass's next frame, and before the frame the last loop
// back or skip went on at it came from the round that led there. -1 where nothing was or will
// be played.
static int64_t MapPlayedFrame(const MixerSound& sound, int64_t p, const LoopRound& round,
                              const LoopPass& pass) {
  const bool skips = round.SkipFrom < round.End;
  if (p >= pass.End) {
    if (skips && pass.Next == round.SkipTo)
      return FrameInCycle(p - pass.End, round.SkipTo, round.End, round.Start, round.SkipFrom, false);
    return FrameInCycle(p - pass.End, round.Start, round.SkipFrom, round.SkipTo, round.End, false);
  }
  const int64_t from = sound.WrappedFrom;
  if (from > 0 && p < sound.WrappedTo) {
    const int64_t k = sound.WrappedTo - 1 - p;
    if (skips && from == round.SkipFrom)
      return FrameInCycle(k, round.Start, round.SkipFrom, round.SkipTo, round.End, true);
    if (skips) return FrameInCycle(k, round.SkipTo, from, round.Start, round.SkipFrom, true);
    return FrameInCycle(k, round.Start, from, round.End, round.End, true);
  }
  return p < 0 ? -1 : p;
}

void MixResampledSound(MixerSound& sound, float* out, int frameCount, int outputRate) {
  if (!KernelReady || outputRate <= 0) return;
  // Below the source rate the kernel widens so that it cuts at the output's Nyquist frequency;
  // past a ratio of KERNEL_MAX_REACH / KERNEL_HALF_WIDTH it stops widening, bounding the work.
  float scale = sound.SampleRate > outputRate
                    ? static_cast<float>(outputRate) / static_cast<float>(sound.SampleRate)
                    : 1.0f;
  if (scale < static_cast<float>(KERNEL_HALF_WIDTH) / KERNEL_MAX_REACH)
    scale = static_cast<float>(KERNEL_HALF_WIDTH) / KERNEL_MAX_REACH;
  const int reach = static_cast<int>(std::ceil(KERNEL_HALF_WIDTH / scale));
  const int taps = 2 * reach;
  float weights[2 * KERNEL_MAX_REACH];
  // The loop cannot change while the lock is held; the pass changes only at a loop back or skip.
  const LoopRound round = GetLoopRound(sound);
  LoopPass pass = GetLoopPass(sound);
  for (int i = 0; i < frameCount; ++i) {
    const float gain = StepSoundGain(sound);
    const float fraction = static_cast<float>(static_cast<double>(sound.ResamplePhase) / outputRate);
    for (int t = 0; t < taps; ++t)
      weights[t] = KernelAt((static_cast<float>(1 - reach + t) - fraction) * scale) * scale * gain;
    float frame[2] = {0.0f, 0.0f};
    // A window that lies wholly in the data, with no loop back inside it, is read in one sweep.
    const int64_t first = sound.Position + 1 - reach;
    const int64_t lowestPlain = sound.WrappedFrom > 0 ? sound.WrappedTo : 0;
    if (first >= lowestPlain && first + taps <= pass.End) {
      sound.FilterFrames(sound, sound.Samples + first * sound.BlockSize, weights, taps, frame);
    } else {
      for (int t = 0; t < taps; ++t) {
        int64_t index = MapPlayedFrame(sound, first + t, round, pass);
        if (index >= 0 && index < sound.FrameCount)
          sound.MixFrames(sound, sound.Samples + index * sound.BlockSize, 1, weights[t], frame);
      }
    }
    out[2 * i] += frame[0];
    out[2 * i + 1] += frame[1];
    sound.ResamplePhase += sound.SampleRate;
    int64_t advance = sound.ResamplePhase / outputRate;
    sound.ResamplePhase -= advance * outputRate;
    for (int64_t a = 0; a < advance; ++a) {
      if (++sound.Position < pass.End) continue;
      AdvanceSoundPosition(sound, 0);
      pass = GetLoopPass(sound);
    }
  }
}

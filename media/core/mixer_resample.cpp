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

// The data frame heard at `p` in the play order around the position: at and past the pass end
// playback continues at the loop start, and before the loop start after a loop back it came
// from the frames before the end it left. -1 where nothing was or will be played.
static int64_t MapPlayedFrame(const MixerSound& sound, int64_t p, int64_t loopStart, int64_t passEnd) {
  if (p >= passEnd) return loopStart + (p - passEnd) % (passEnd - loopStart);
  const int64_t from = sound.WrappedFrom;
  if (p < loopStart && from > loopStart) return from - 1 - (loopStart - p - 1) % (from - loopStart);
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
  // The loop start cannot change while the lock is held; the pass end changes only at a loop back.
  const int64_t loopStart = GetEffectiveLoopStart(sound);
  int64_t passEnd = GetLoopPassEnd(sound);
  for (int i = 0; i < frameCount; ++i) {
    const float gain = StepSoundGain(sound);
    const float fraction = static_cast<float>(static_cast<double>(sound.ResamplePhase) / outputRate);
    for (int t = 0; t < taps; ++t)
      weights[t] = KernelAt((static_cast<float>(1 - reach + t) - fraction) * scale) * scale * gain;
    float frame[2] = {0.0f, 0.0f};
    // A window that lies wholly in the data, with no loop back inside it, is read in one sweep.
    const int64_t first = sound.Position + 1 - reach;
    const int64_t lowestPlain = sound.WrappedFrom > loopStart ? loopStart : 0;
    if (first >= lowestPlain && first + taps <= passEnd) {
      sound.FilterFrames(sound, sound.Samples + first * sound.BlockSize, weights, taps, frame);
    } else {
      for (int t = 0; t < taps; ++t) {
        int64_t index = MapPlayedFrame(sound, first + t, loopStart, passEnd);
        if (index >= 0) sound.MixFrames(sound, sound.Samples + index * sound.BlockSize, 1, weights[t], frame);
      }
    }
    out[2 * i] += frame[0];
    out[2 * i + 1] += frame[1];
    sound.ResamplePhase += sound.SampleRate;
    int64_t advance = sound.ResamplePhase / outputRate;
    sound.ResamplePhase -= advance * outputRate;
    for (int64_t a = 0; a < advance; ++a) {
      if (++sound.Position < passEnd) continue;
      AdvanceSoundPosition(sound, 0);
      passEnd = GetLoopPassEnd(sound);
    }
  }
}

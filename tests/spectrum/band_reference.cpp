// The literal band analysis: every step written out as the procedure states it, with no
// twiddle table, no vector code and fresh buffers on every call.
#include "tests/spectrum/band_reference.h"

#include <cmath>
#include <vector>

namespace {

// Reads one sample as an integer: an unsigned byte, or a signed 16-, 24- or 32-bit value.
int32_t ReadSample(const SampleStore* store, int64_t frame, int32_t channel) {
  // Frames are interleaved and stored low byte first. The channel must already be 0 or higher
  // here, since -1 would address bytes before the frame.
  const uint8_t* p = store->Samples + frame * store->BlockSize + channel * (store->BitsPerSample / 8);
  if (store->BitsPerSample == 8) return p[0];
  if (store->BitsPerSample == 16) return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
  if (store->BitsPerSample == 24) {
    int32_t value = p[0] | (p[1] << 8) | (p[2] << 16);
    // Extends the sign by hand: the bytes FF FF FF give 16777215, and subtracting 16777216 leaves
    // -1.
    return value >= 0x800000 ? value - 0x1000000 : value;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Computes the real part of one element by the loading table.
float ReferenceSampleValue(const SampleStore* store, int64_t frame, int32_t channel) {
  // The mix adds the two centred bytes as integers and halves through the scale, so 128 and 128
  // give 2/256, the same 1/128 a single channel gives.
  if (store->BitsPerSample == 8 && channel < 0)
    return static_cast<float>((ReadSample(store, frame, 0) - 127) + (ReadSample(store, frame, 1) - 127)) *
           (1.0f / 256.0f);
  if (store->BitsPerSample == 8)
    return static_cast<float>(ReadSample(store, frame, channel) - 127) * (1.0f / 128.0f);
  if (store->BitsPerSample == 16 && channel < 0)
    return static_cast<float>(ReadSample(store, frame, 0) + ReadSample(store, frame, 1)) * (1.0f / 65536.0f);
  if (store->BitsPerSample == 16)
    return static_cast<float>(ReadSample(store, frame, channel)) * (1.0f / 32768.0f);
  // A float store, or a width not handled above, reads as silence instead of failing the call.
  if (store->FormatTag != WAVE_FORMAT_TAG_PCM || (store->BitsPerSample != 24 && store->BitsPerSample != 32))
    return 0.0f;
  float scale = store->BitsPerSample == 24 ? 1.0f / 8388608.0f : 1.0f / 2147483648.0f;
  if (channel >= 0) return static_cast<float>(ReadSample(store, frame, channel)) * scale;
  // Each channel becomes a float before the addition, because two 32-bit integers near the limit
  // would overflow. It also fixes where rounding happens, which a bit-exact comparison depends on.
  float left = static_cast<float>(ReadSample(store, frame, 0)) * scale;
  float right = static_cast<float>(ReadSample(store, frame, 1)) * scale;
  return (left + right) * 0.5f;
}

// Bands the bins by box averaging exactly as the procedure words it, a second series in the
// same walk when there is one: a bin is fetched while less than epsilon of it is left, and a
// band ends once what it still needs is no more than epsilon.
void BandReference(const std::vector<float>& bins, const std::vector<float>* secondBins, float* out,
                   float* secondOut, int32_t outCount) {
  const float eps = 1e-7f;
  const size_t binCount = bins.size();
  // Band width in bins, which may be fractional or below 1. With 4 bins in 3 bands it is 1.333:
  // band 0 takes bin 0 and a third of bin 1, band 1 the other two thirds and as much of bin 2.
  float w = static_cast<float>(binCount) / static_cast<float>(outCount);
  size_t fetch = 0;
  float u = 0.0f, secondU = 0.0f, rest = 0.0f;
  for (int32_t k = 0; k < outCount; k++) {
    float v = w;
    // The width never changes, so this only guards against a vanishing one; the walk leaves
    // through the two breaks.
    while (w > eps) {
      if (rest < eps) {
        // Rounding can make the last band ask for one bin past the end, which counts as zero.
        u = fetch < binCount ? bins[fetch] : 0.0f;
        if (secondBins != nullptr) secondU = fetch < binCount ? (*secondBins)[fetch] : 0.0f;
        fetch++;
        rest = rest + 1.0f;
      }
      // The band ends inside this bin, and what is left of the bin carries over to the next band.
      // An exact fit goes below instead, so that the bin is marked used up.
      if (v < rest) {
        out[k] = v * u + out[k];
        if (secondOut != nullptr) secondOut[k] = v * secondU + secondOut[k];
        rest = rest - v;
        break;
      }
      out[k] = rest * u + out[k];
      if (secondOut != nullptr) secondOut[k] = rest * secondU + secondOut[k];
      v = v - rest;
      rest = 0.0f;
      if (!(v > eps)) break;
    }
    // The sums become averages over the nominal width, even when a remainder within epsilon was
    // not filled.
    out[k] = out[k] / w;
    if (secondOut != nullptr) secondOut[k] = secondOut[k] / w;
  }
}

}  // namespace

void TransformFftDifReference(float* work, int32_t log2Size) {
  int32_t size = 1 << log2Size;
  for (int32_t s = 1; s <= log2Size; s++) {
    // Each stage halves the butterfly span and doubles the groups: for 16 points the spans are 8,
    // 4, 2, 1 and the groups 1, 2, 4, 8.
    int32_t half = size >> s;
    int32_t groups = 1 << (s - 1);
    for (int32_t g = 0; g < groups; g++) {
      int32_t c = g * 2 * half;
      for (int32_t j = 0; j < half; j++) {
        float* a = work + 2 * (c + j);
        float* b = work + 2 * (c + j + half);
        float dr = a[0] - b[0];
        float di = a[1] - b[1];
        a[0] = a[0] + b[0];
        a[1] = a[1] + b[1];
        // The last stage has only j = 0, whose factor is 1. Multiplying anyway could change the
        // sign of a zero, and so the bits.
        if (s == log2Size) {
          b[0] = dr;
          b[1] = di;
        } else {
          // The angle is rounded to single precision before the double sine and cosine. For size
          // 16, stage 2 and j = 1 it is 2/16 of a turn, about 0.785.
          float theta = (static_cast<float>(j * groups) * 6.2831855f) / static_cast<float>(size);
          float sine = static_cast<float>(std::sin(static_cast<double>(theta)));
          float cosine = static_cast<float>(std::cos(static_cast<double>(theta)));
          float re = dr * cosine;
          re = re + di * sine;
          float im = di * cosine;
          im = im - dr * sine;
          b[0] = re;
          b[1] = im;
        }
      }
    }
  }
}

int32_t GetBandSpectrumReference(SampleStoreHandle store, int32_t channel, int64_t position,
                                 int32_t sampleCount, float* out, float* outImag, int32_t outCount) {
  const SampleStore* s = GetSampleStore(store);
  if (s == nullptr) return -1;
  // Clearing comes after the handle check, so an unknown store leaves the outputs untouched while
  // later failures leave zeros. The banding also adds into these arrays and needs them to start at
  // zero.
  for (int32_t k = 0; k < outCount; k++) {
    out[k] = 0.0f;
    if (outImag != nullptr) outImag[k] = 0.0f;
  }
  if (position >= s->FrameCount) return -1;
  if (position < 0) position = 0;
  while (position + sampleCount > s->FrameCount && sampleCount > 16) sampleCount /= 2;
  // The window has been halved until it fits, but not below 16: 4096 samples asked of 1000 frames
  // at position 0 become 512. Everything below uses the reduced size.
  if (position + sampleCount > s->FrameCount) return -1;
  int32_t m = 4;
  while (m <= 16 && (1 << m) != sampleCount) m++;
  if (m > 16 || channel > 1) return -1;
  if (s->Channels == 1 && channel < 0) channel = 0;
  if (s->Channels == 1 && channel == 1) return -1;
  int32_t n = sampleCount;
  // Bit-reversed positions, each block built from the one before: for 16 points, entries 1, 2 and
  // 3 become 8, 4 and 12.
  std::vector<int32_t> index(n, 0);
  for (int32_t st = 0; st < m; st++)
    for (int32_t j = 0; j < (1 << st); j++) index[(1 << st) + j] = index[j] + (1 << (m - 1 - st));
  std::vector<float> work(2 * static_cast<size_t>(n), 0.0f);
  for (int32_t i = 0; i < n; i++) work[2 * i] = ReferenceSampleValue(s, position + i, channel);
  TransformFftDifReference(work.data(), m);
  float h = static_cast<float>(n) * 0.5f;
  std::vector<float> re(n / 2), im(n / 2), magnitude(n / 2);
  for (int32_t k = 0; k < n / 2; k++) {
    re[k] = work[2 * index[k]] / h;
    im[k] = work[2 * index[k] + 1] / h;
    magnitude[k] = std::sqrt(im[k] * im[k] + re[k] * re[k]);
  }
  // The comparison uses the reduced size, so a shortened window can turn a direct copy into
  // banding.
  if (outImag == nullptr && outCount == n / 2) {
    for (int32_t k = 0; k < n / 2; k++) out[k] = magnitude[k];
  } else if (outImag == nullptr) {
    BandReference(magnitude, nullptr, out, nullptr, outCount);
  } else if (outCount == n / 2) {
    for (int32_t k = 0; k < n / 2; k++) {
      out[k] = re[k];
      outImag[k] = im[k];
    }
  } else {
    BandReference(re, &im, out, outImag, outCount);
  }
  return 0;
}

// GetBandSpectrum: checks the request, loads one real signal from the store into the work
// array, transforms it, scales the first half of the bins to amplitudes and writes them out
// as magnitudes or as real and imaginary parts, whole or averaged into bands.
#include "spectrum/band_spectrum.h"

#include <emmintrin.h>

#include "base/sample_bytes.h"
#include "spectrum/internal/band_averaging.h"
#include "spectrum/internal/fft_transform.h"
#include "spectrum/internal/fft_work_buffers.h"

namespace {

// A 24- or 32-bit sample as a signed integer.
template <size_t Bytes>
int32_t ReadSampleWide(const uint8_t* p) {
  if constexpr (Bytes == 3) return GetSampleS24(p);
  else return GetSampleS32(p);
}

// Loads the mix of a stereo 16-bit window four frames at a time: the pair sums s0 + s1 are
// exact in 32 bits and in float, as in the scalar mix.
void LoadStereo16Mix(const uint8_t* frame, int32_t size, float* work) {
  const __m128i ones = _mm_set1_epi16(1);
  const __m128 scale = _mm_set1_ps(1.0f / 65536.0f);
  const __m128 zero = _mm_setzero_ps();
  for (int32_t n = 0; n < size; n += 4) {
    __m128i frames = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + static_cast<size_t>(n) * 4));
    __m128 values = _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(frames, ones)), scale);
    _mm_storeu_ps(work + 2 * n, _mm_unpacklo_ps(values, zero));
    _mm_storeu_ps(work + 2 * n + 4, _mm_unpackhi_ps(values, zero));
  }
}

// Loads 24- or 32-bit samples scaled to [-1, 1): the mix sums the two channels in single
// precision and halves, as the narrower widths do. 24-bit values convert exactly; a 32-bit
// value rounds once, to the nearest single.
template <size_t Bytes>
void LoadWideWindow(const uint8_t* frame, size_t step, int32_t channel, int32_t size, float* work) {
  const float scale = Bytes == 3 ? 1.0f / 8388608.0f : 1.0f / 2147483648.0f;
  const float halfScale = scale * 0.5f;
  if (channel < 0) {
    for (int32_t n = 0; n < size; n++, frame += step) {
      float sum = static_cast<float>(ReadSampleWide<Bytes>(frame)) +
                  static_cast<float>(ReadSampleWide<Bytes>(frame + Bytes));
      work[2 * n] = sum * halfScale;
    }
  } else {
    for (int32_t n = 0; n < size; n++, frame += step)
      work[2 * n] =
          static_cast<float>(ReadSampleWide<Bytes>(frame + static_cast<size_t>(channel) * Bytes)) * scale;
  }
}

// Sets element n to the sample of frame n (channel, or the mix of channels 0 and 1 when
// channel is negative) with imaginary part 0. The 8-bit centre is 127, not 128; the 8- and
// 16-bit scalings are exact in single precision. A float store (the loader never makes one)
// and any other width leave silence.
void LoadWindow(const SampleStore* store, int32_t channel, int64_t position, int32_t size, float* work) {
  const uint8_t* frame = store->Samples + static_cast<size_t>(position) * store->BlockSize;
  size_t step = store->BlockSize;
  size_t offset = static_cast<size_t>(channel < 0 ? 0 : channel) * (store->BitsPerSample / 8u);
  for (int32_t n = 0; n < size; n++) work[2 * n + 1] = 0.0f;
  if (store->BitsPerSample == 8 && channel < 0) {
    for (int32_t n = 0; n < size; n++, frame += step)
      work[2 * n] =
          static_cast<float>((GetSampleU8(frame) - 127) + (GetSampleU8(frame + 1) - 127)) * (1.0f / 256.0f);
  } else if (store->BitsPerSample == 8) {
    for (int32_t n = 0; n < size; n++, frame += step)
      work[2 * n] = static_cast<float>(GetSampleU8(frame + offset) - 127) * (1.0f / 128.0f);
  } else if (store->BitsPerSample == 16 && channel < 0 && step == 4) {
    LoadStereo16Mix(frame, size, work);
  } else if (store->BitsPerSample == 16 && channel < 0) {
    for (int32_t n = 0; n < size; n++, frame += step)
      work[2 * n] = static_cast<float>(GetSampleS16(frame) + GetSampleS16(frame + 2)) * (1.0f / 65536.0f);
  } else if (store->BitsPerSample == 16) {
    for (int32_t n = 0; n < size; n++, frame += step)
      work[2 * n] = static_cast<float>(GetSampleS16(frame + offset)) * (1.0f / 32768.0f);
  } else if (store->BitsPerSample == 24 && store->FormatTag == WAVE_FORMAT_TAG_PCM) {
    LoadWideWindow<3>(frame, step, channel, size, work);
  } else if (store->BitsPerSample == 32 && store->FormatTag == WAVE_FORMAT_TAG_PCM) {
    LoadWideWindow<4>(frame, step, channel, size, work);
  } else {
    for (int32_t n = 0; n < size; n++) work[2 * n] = 0.0f;
  }
}

// Writes sqrt(im^2 + re^2) of bins 0 .. N/2 - 1, each scaled by 1/h, four bins at a time.
// h = N/2 is a power of two, so multiplying by 1/h rounds exactly as dividing by h does, and
// SSE's square root is correctly rounded like sqrtf.
void WriteMagnitudes(const float* work, const int32_t* bitReversal, int32_t size, float* magnitudes) {
  __m128 scale = _mm_set1_ps(1.0f / (static_cast<float>(size) * 0.5f));
  for (int32_t k = 0; k < size / 2; k += 4) {
    __m128 low = _mm_setzero_ps();
    __m128 high = _mm_setzero_ps();
    low = _mm_loadl_pi(low, reinterpret_cast<const __m64*>(work + 2 * bitReversal[k]));
    low = _mm_loadh_pi(low, reinterpret_cast<const __m64*>(work + 2 * bitReversal[k + 1]));
    high = _mm_loadl_pi(high, reinterpret_cast<const __m64*>(work + 2 * bitReversal[k + 2]));
    high = _mm_loadh_pi(high, reinterpret_cast<const __m64*>(work + 2 * bitReversal[k + 3]));
    __m128 re = _mm_mul_ps(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)), scale);
    __m128 im = _mm_mul_ps(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)), scale);
    _mm_storeu_ps(magnitudes + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(im, im), _mm_mul_ps(re, re))));
  }
}

// Puts bins 0 .. N/2 - 1 in natural order at the front of the work array, scaled by 1/h.
void OrderAndScaleBins(float* work, const int32_t* bitReversal, int32_t size) {
  for (int32_t k = 0; k < size; k++) {
    int32_t r = bitReversal[k];
    if (k < r) {
      float re = work[2 * k];
      float im = work[2 * k + 1];
      work[2 * k] = work[2 * r];
      work[2 * k + 1] = work[2 * r + 1];
      work[2 * r] = re;
      work[2 * r + 1] = im;
    }
  }
  float scale = 1.0f / (static_cast<float>(size) * 0.5f);
  for (int32_t n = 0; n < size; n++) work[n] = work[n] * scale;
}

// Checks the position, fits the window by halving and checks its size: N, or -1.
int32_t FitWindow(const SampleStore* store, int64_t* position, int32_t sampleCount) {
  if (*position >= store->FrameCount) return -1;
  if (*position < 0) *position = 0;
  int32_t size = sampleCount;
  while (*position + size > store->FrameCount && size > 16) size /= 2;
  if (*position + size > store->FrameCount) return -1;
  if (size < 16 || size > 65536 || (size & (size - 1)) != 0) return -1;
  return size;
}

}  // namespace

int32_t GetBandSpectrum(SampleStoreHandle store, int32_t channel, int64_t position, int32_t sampleCount,
                        float* out, float* outImag, int32_t outCount) {
  const SampleStore* sampleStore = GetSampleStore(store);
  if (sampleStore == nullptr || outCount < 0) return -1;
  for (int32_t k = 0; k < outCount; k++) out[k] = 0.0f;
  if (outImag != nullptr)
    for (int32_t k = 0; k < outCount; k++) outImag[k] = 0.0f;
  int32_t size = FitWindow(sampleStore, &position, sampleCount);
  if (size < 0 || channel > 1) return -1;
  if (sampleStore->Channels == 1) {
    // A mono store has no channel 1; reading one would run into the next frame.
    if (channel == 1) return -1;
    channel = 0;
  }
  int32_t log2Size = 0;
  while ((static_cast<int32_t>(1) << log2Size) < size) log2Size++;
  FftWorkBuffer buffer;
  if (GetFftWorkBuffer(log2Size, &buffer) < 0) return -1;
  LoadWindow(sampleStore, channel, position, size, buffer.Work);
  TransformFftDif(buffer.Work, log2Size, buffer.Twiddles);
  int32_t binCount = size / 2;
  if (outImag == nullptr) {
    WriteMagnitudes(buffer.Work, buffer.BitReversal, size, buffer.Magnitudes);
    if (outCount == binCount)
      for (int32_t k = 0; k < binCount; k++) out[k] = buffer.Magnitudes[k];
    else AverageBands(buffer.Magnitudes, nullptr, 1, binCount, out, nullptr, outCount);
  } else {
    OrderAndScaleBins(buffer.Work, buffer.BitReversal, size);
    if (outCount == binCount) {
      for (int32_t k = 0; k < binCount; k++) {
        out[k] = buffer.Work[2 * k];
        outImag[k] = buffer.Work[2 * k + 1];
      }
    } else {
      AverageBands(buffer.Work, buffer.Work + 1, 2, binCount, out, outImag, outCount);
    }
  }
  return 0;
}

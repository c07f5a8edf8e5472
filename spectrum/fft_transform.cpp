// The radix-2 decimation-in-frequency butterflies, two at a time in SSE2 registers. Every
// lane does the same single-precision operations, in the same order, as one scalar butterfly
// with its own sine and cosine, so the results are bit-identical to that evaluation.
#include "spectrum/fft_transform.h"

#include <emmintrin.h>

namespace {

// Stages 1 .. M-1: a' = a + b, b' = (a - b) x e^(-i theta). With d = (dr, di), the new b is
// (dr C + di S, di C - dr S); the swapped d times (S, -S) gives (di S, -(dr S)), and adding
// -(dr S) rounds exactly as subtracting dr S does.
void RunTwiddledStages(float* work, int32_t log2Size, const float* twiddles) {
  int32_t size = int32_t(1) << log2Size;
  const float* stageTwiddles = twiddles;
  for (int32_t s = 1; s < log2Size; s++) {
    int32_t half = size >> s;
    for (int32_t c = 0; c < size; c += 2 * half) {
      float* a = work + 2 * c;
      float* b = a + 2 * half;
      const float* t = stageTwiddles;
      for (int32_t j = 0; j < half; j += 2, t += 8) {
        __m128 va = _mm_loadu_ps(a + 2 * j);
        __m128 vb = _mm_loadu_ps(b + 2 * j);
        __m128 d = _mm_sub_ps(va, vb);
        __m128 swapped = _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1));
        __m128 rotated = _mm_add_ps(_mm_mul_ps(d, _mm_loadu_ps(t)), _mm_mul_ps(swapped, _mm_loadu_ps(t + 4)));
        _mm_storeu_ps(a + 2 * j, _mm_add_ps(va, vb));
        _mm_storeu_ps(b + 2 * j, rotated);
      }
    }
    stageTwiddles += 4 * half;
  }
}

// Stage M: neighbours a, b become a + b and a - b, the twiddle being 1; two pairs at a time.
void RunLastStage(float* work, int32_t log2Size) {
  int32_t size = int32_t(1) << log2Size;
  for (int32_t c = 0; c < size; c += 4) {
    __m128 first = _mm_loadu_ps(work + 2 * c);
    __m128 second = _mm_loadu_ps(work + 2 * c + 4);
    __m128 a = _mm_movelh_ps(first, second);
    __m128 b = _mm_movehl_ps(second, first);
    __m128 sum = _mm_add_ps(a, b);
    __m128 difference = _mm_sub_ps(a, b);
    _mm_storeu_ps(work + 2 * c, _mm_movelh_ps(sum, difference));
    _mm_storeu_ps(work + 2 * c + 4, _mm_movehl_ps(difference, sum));
  }
}

}  // namespace

void TransformFftDif(float* work, int32_t log2Size, const float* twiddles) {
  RunTwiddledStages(work, log2Size, twiddles);
  RunLastStage(work, log2Size);
}

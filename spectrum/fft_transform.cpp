// The radix-2 decimation-in-frequency butterflies, two at a time in SSE2 registers and two
// stages per pass, each lane doing a scalar butterfly's float operations in the same order,
// so the results are bit-identical to evaluating sine and cosine for every butterfly.
#include "spectrum/internal/fft_transform.h"

#include <emmintrin.h>

namespace {

// Runs two neighbouring butterflies, a' = a + b and b' = (a - b) x e^(-i theta), with the
// twiddles laid out as (C, C, C', C') then (S, -S, S', -S'). With d = (dr, di), b' is
// (dr C + di S, di C - dr S); the swapped d times (S, -S) gives (di S, -(dr S)), and adding
// -(dr S) rounds exactly as subtracting dr S does.
inline void Butterfly(__m128& a, __m128& b, const float* t) {
  __m128 d = _mm_sub_ps(a, b);
  __m128 swapped = _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1));
  a = _mm_add_ps(a, b);
  b = _mm_add_ps(_mm_mul_ps(d, _mm_loadu_ps(t)), _mm_mul_ps(swapped, _mm_loadu_ps(t + 4)));
}

// Finds the twiddles of the stage with butterflies `half` apart: they follow those of the
// stages before it, 4 floats per butterfly position, N/2 + N/4 + ... positions.
const float* StageTwiddles(const float* twiddles, int32_t size, int32_t half) {
  return twiddles + 4 * (size - 2 * half);
}

// Runs one stage with butterflies `half` elements apart.
void RunStage(float* work, int32_t size, int32_t half, const float* t) {
  for (int32_t c = 0; c < size; c += 2 * half) {
    for (int32_t j = 0; j < half; j += 2) {
      float* pa = work + 2 * (c + j);
      float* pb = pa + 2 * half;
      __m128 a = _mm_loadu_ps(pa);
      __m128 b = _mm_loadu_ps(pb);
      Butterfly(a, b, t + 4 * j);
      _mm_storeu_ps(pa, a);
      _mm_storeu_ps(pb, b);
    }
  }
}

// Runs two stages in one pass: the butterflies `half` apart and then those `half` / 2 apart touch
// the same four elements c + j, + half/2, + half, + 3 half/2, which stay in registers. The
// butterflies of one stage are independent, so their order does not change any result.
void RunStagePair(float* work, int32_t size, int32_t half, const float* t, const float* next) {
  int32_t quarter = half / 2;
  for (int32_t c = 0; c < size; c += 2 * half) {
    for (int32_t j = 0; j < quarter; j += 2) {
      float* p0 = work + 2 * (c + j);
      float* p1 = p0 + 2 * quarter;
      float* p2 = p0 + 2 * half;
      float* p3 = p2 + 2 * quarter;
      __m128 e0 = _mm_loadu_ps(p0);
      __m128 e1 = _mm_loadu_ps(p1);
      __m128 e2 = _mm_loadu_ps(p2);
      __m128 e3 = _mm_loadu_ps(p3);
      Butterfly(e0, e2, t + 4 * j);
      Butterfly(e1, e3, t + 4 * (j + quarter));
      Butterfly(e0, e1, next + 4 * j);
      Butterfly(e2, e3, next + 4 * j);
      _mm_storeu_ps(p0, e0);
      _mm_storeu_ps(p1, e1);
      _mm_storeu_ps(p2, e2);
      _mm_storeu_ps(p3, e3);
    }
  }
}

// Runs stages M-1 and M together: within each run of four elements, the butterflies 2 apart, then
// neighbours a, b becoming a + b and a - b (the twiddle of stage M being 1).
void RunLastTwoStages(float* work, int32_t size, const float* t) {
  for (int32_t c = 0; c < size; c += 4) {
    __m128 first = _mm_loadu_ps(work + 2 * c);
    __m128 second = _mm_loadu_ps(work + 2 * c + 4);
    Butterfly(first, second, t);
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
  int32_t size = static_cast<int32_t>(1) << log2Size;
  int32_t half = size / 2;
  // Pairs of stages while the second of them still has butterflies 2 or more apart.
  for (; half >= 8; half /= 4)
    RunStagePair(work, size, half, StageTwiddles(twiddles, size, half),
                 StageTwiddles(twiddles, size, half / 2));
  if (half == 4) {
    RunStage(work, size, half, StageTwiddles(twiddles, size, half));
    half = 2;
  }
  RunLastTwoStages(work, size, StageTwiddles(twiddles, size, half));
}

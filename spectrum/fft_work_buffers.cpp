// The table of cached analysis work blocks, one slot per transform size, filled on first use
// and emptied only by ReleaseFftWorkBuffers at program end.
#include "spectrum/internal/fft_work_buffers.h"

#include <cmath>
#include <cstdlib>

#include "spectrum/band_spectrum.h"

namespace {

// Slot log2(N) - 1 holds the block of 3.5 x N words for N points, and beside it the twiddles.
void* gWorkBlocks[FFT_WORK_SLOT_COUNT];
float* gTwiddleTables[FFT_WORK_SLOT_COUNT];

// Builds the bit-reversal table: entry half + j is entry j plus the bit that stage s adds,
// so each stage doubles the part that is filled.
void BuildBitReversalTable(int32_t* table, int32_t log2Size) {
  int32_t size = static_cast<int32_t>(1) << log2Size;
  for (int32_t k = 0; k < size; k++) table[k] = 0;
  for (int32_t s = 0; s < log2Size; s++) {
    int32_t half = static_cast<int32_t>(1) << s;
    int32_t bit = static_cast<int32_t>(1) << (log2Size - 1 - s);
    for (int32_t j = 0; j < half; j++) table[half + j] = table[j] + bit;
  }
}

// Fills the twiddles of stages 1 .. M-1 with the exact values a butterfly would compute
// itself: theta rounded to float, sine and cosine in double rounded to float. Each pair of
// butterflies gets (C, C, C', C') then (S, -S, S', -S'), the order the vector code reads them in;
// negating S is exact, so the products keep their values.
void BuildTwiddleTable(float* table, int32_t log2Size) {
  int32_t size = static_cast<int32_t>(1) << log2Size;
  float* t = table;
  for (int32_t s = 1; s < log2Size; s++) {
    int32_t half = size >> s;
    int32_t groups = static_cast<int32_t>(1) << (s - 1);
    for (int32_t j = 0; j < half; j += 2, t += 8) {
      for (int32_t i = 0; i < 2; i++) {
        float theta = (static_cast<float>((j + i) * groups) * 6.2831855f) / static_cast<float>(size);
        float sine = static_cast<float>(std::sin(static_cast<double>(theta)));
        float cosine = static_cast<float>(std::cos(static_cast<double>(theta)));
        t[2 * i] = cosine;
        t[2 * i + 1] = cosine;
        t[4 + 2 * i] = sine;
        t[4 + 2 * i + 1] = -sine;
      }
    }
  }
}

}  // namespace

int GetFftWorkBuffer(int32_t log2Size, FftWorkBuffer* buffer) {
  if (log2Size < FFT_MIN_LOG2_SIZE || log2Size > FFT_MAX_LOG2_SIZE) return -1;
  int32_t slot = log2Size - 1;
  size_t size = static_cast<size_t>(1) << log2Size;
  if (gWorkBlocks[slot] == nullptr) {
    // 2N words of work array, N/2 of magnitudes, N of index table; twiddles: 4 per butterfly
    // position of stages 1 .. M-1, N - 2 positions in all.
    void* block = malloc(size * 14);
    float* twiddles = static_cast<float*>(malloc((size - 2) * 4 * sizeof(float)));
    if (block == nullptr || twiddles == nullptr) {
      free(block);
      free(twiddles);
      return -1;
    }
    BuildBitReversalTable(reinterpret_cast<int32_t*>(static_cast<float*>(block) + size * 5 / 2), log2Size);
    BuildTwiddleTable(twiddles, log2Size);
    gWorkBlocks[slot] = block;
    gTwiddleTables[slot] = twiddles;
  }
  float* words = static_cast<float*>(gWorkBlocks[slot]);
  buffer->Work = words;
  buffer->Magnitudes = words + size * 2;
  buffer->BitReversal = reinterpret_cast<int32_t*>(words + size * 5 / 2);
  buffer->Twiddles = gTwiddleTables[slot];
  return 0;
}

void ReleaseFftWorkBuffers(void) {
  for (int32_t slot = 0; slot < FFT_WORK_SLOT_COUNT; slot++) {
    free(gWorkBlocks[slot]);
    free(gTwiddleTables[slot]);
    gWorkBlocks[slot] = nullptr;
    gTwiddleTables[slot] = nullptr;
  }
}

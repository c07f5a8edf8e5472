// The per-size cache of the band analysis: one work block per transform size (complex work
// array, magnitude area, bit-reversal index table) and the twiddle factors of that size.
#pragma once

#include <cstdint>

enum {
  FFT_MIN_LOG2_SIZE = 4,   // 16 points
  FFT_MAX_LOG2_SIZE = 16,  // 65536 points
  FFT_WORK_SLOT_COUNT = 16,
};

struct FftWorkBuffer {
  float* Work;            // N (re, im) pairs
  float* Magnitudes;      // N / 2 floats
  int32_t* BitReversal;   // entry k: k with its log2(N) bits reversed
  const float* Twiddles;  // stages 1 .. M-1, laid out for TransformFftDif
};

// Finds the cached block for 2^log2Size points, making it on first use: 0, or -1 when it
// cannot be allocated (the slot then stays empty).
int GetFftWorkBuffer(int32_t log2Size, FftWorkBuffer* buffer);

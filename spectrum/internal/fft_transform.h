// The radix-2 decimation-in-frequency transform of the band analysis, in place, natural-order
// input and bit-reversed output, in single precision.
#pragma once

#include <cstdint>

// Transforms 2^log2Size (re, im) pairs with the twiddles of FftWorkBuffer::Twiddles.
void TransformFftDif(float* work, int32_t log2Size, const float* twiddles);

// The band analysis evaluated the slow, literal way (sine and cosine per butterfly, scalar
// loads and divisions, no cache), the yardstick for the fast one in tests and the benchmark.
#pragma once

#include <cstdint>

#include "spectrum/store/sample_store.h"

// Same arguments, results and outputs as GetBandSpectrum.
int32_t GetBandSpectrumReference(SampleStoreHandle store, int32_t channel, int64_t position,
                                 int32_t sampleCount, float* out, float* outImag, int32_t outCount);

// The decimation-in-frequency transform of 2^log2Size (re, im) pairs, a sine and a cosine
// evaluated for every butterfly; output in bit-reversed order.
void TransformFftDifReference(float* work, int32_t log2Size);

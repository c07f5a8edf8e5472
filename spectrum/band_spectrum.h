// Band analysis of a window of a sample store: a radix-2 FFT in single precision, scaled to
// amplitudes and box-averaged into equal-width bands. One cached work block per transform size.
#pragma once

#include <cstdint>

#include "spectrum/store/sample_store.h"

// Fills `out` (and `outImag`, when not null: two-output mode) with `outCount` values from
// `sampleCount` frames at `position`: 0, or -1 on failure.
int32_t GetBandSpectrum(SampleStoreHandle store, int32_t channel, int64_t position, int32_t sampleCount,
                        float* out, float* outImag, int32_t outCount);

// Frees every cached work block; run once at program end, after the last analysis.
void ReleaseFftWorkBuffers(void);

// The samples of a store read as floating point, full scale 1, whatever their format: one
// sample, a mono mix or interleaved frames, with frames outside the store read as silence. A
// store read in stretches has them decoded first, and std::runtime_error is thrown where they
// can no longer be.
#pragma once

#include <cstdint>

#include "spectrum/store/sample_store.h"

double ReadStoreSample(const SampleStore* store, int64_t frame, int channel);
// Frames [from, from + count) mixed to one channel into `mono`.
void ReadStoreMono(const SampleStore* store, int64_t from, int64_t count, float* mono);
// Frames [from, from + count), every channel, interleaved into `frames`.
void ReadStoreFrames(const SampleStore* store, int64_t from, int64_t count, float* frames);

// How a decoder hands its decoded samples to a new store.
#pragma once

#include <cstdint>

#include "spectrum/store/sample_store.h"

// Builds a store from decoded PCM (tag 1 integer, 3 float); a trailing partial frame is
// dropped. Takes `data` (allocated with malloc) in every case, freeing it on failure.
SampleStoreHandle AddSampleStore(uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                                 uint16_t bitsPerSample, uint8_t* data, int64_t byteCount);

// How a sample block's bytes are freed once nobody holds them.
#pragma once

#include <cstdint>

// Frees a sample block's bytes: at once, or on a thread of its own from the configuration's
// BackgroundFreeBytes on, so that letting go of a large store does not stall its thread.
void FreeSampleBytes(uint8_t* bytes, int64_t byteCount);

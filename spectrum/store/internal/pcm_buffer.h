// A PCM buffer that grows from what a file really decodes to, within the load's budget.
#pragma once

#include <cstdint>

#include "spectrum/store/sample_store.h"

struct PcmBuffer {
  uint8_t* Bytes;
  int64_t Size;
  int64_t Capacity;
};

// The frames a header or a stream's last timestamp states, where `fileBytes` of compressed
// data can plausibly hold them at the lowest bit rate a codec is used at; else 0, the length
// unknown, so that a damaged or lying field cannot refuse a playable file.
int64_t BelieveStatedFrames(int64_t frames, int64_t blockBytes, int64_t fileBytes);
// Reserves room for the frames a header promises (believed, as above), within the load's
// budget; a failed hint is not an error, growth covers it.
void HintPcmBuffer(PcmBuffer* buffer, int64_t promisedFrames, int64_t blockBytes);
// Makes room for `freeBytes` more bytes past Size: 0, or -1 when memory or the load's budget
// runs out (the budget reported).
int ReservePcmBuffer(PcmBuffer* buffer, int64_t freeBytes);
// Hands the buffer, trimmed to its whole frames, to a new store (16-bit integer PCM).
SampleStoreHandle FinishPcmBuffer(PcmBuffer* buffer, uint16_t channels, uint32_t sampleRate);
void FreePcmBuffer(PcmBuffer* buffer);

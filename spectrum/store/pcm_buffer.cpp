// The growing buffer that the stream decoders write 16-bit PCM into, sized from what the
// file really yields rather than from what its header claims.
#include <cstdlib>

#include "spectrum/store/internal/add_sample_store.h"
#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/load_failure.h"
#include "spectrum/store/internal/pcm_buffer.h"

namespace {

// Compressed audio below about 1.5 kbit/s per channel of 48 kHz 16-bit PCM is implausible for
// every codec read here (Opus, the leanest, goes down to 6 kbit/s); a stated length past this
// ratio is a damaged or lying field.
constexpr int64_t kPlausibleExpansion = 512;

int ResizePcmBuffer(PcmBuffer* buffer, int64_t capacity) {
  if (capacity > GetLoadByteBudget() || static_cast<uint64_t>(capacity) > SIZE_MAX) return -1;
  void* bytes = realloc(buffer->Bytes, static_cast<size_t>(capacity));
  if (bytes == nullptr) return -1;
  buffer->Bytes = static_cast<uint8_t*>(bytes);
  buffer->Capacity = capacity;
  return 0;
}

}  // namespace

int64_t BelieveStatedFrames(int64_t frames, int64_t blockBytes, int64_t fileBytes) {
  if (frames <= 0 || blockBytes <= 0 || fileBytes <= 0) return 0;
  int64_t plausible =
      fileBytes > INT64_MAX / kPlausibleExpansion ? INT64_MAX : fileBytes * kPlausibleExpansion;
  return frames <= plausible / blockBytes ? frames : 0;
}

void HintPcmBuffer(PcmBuffer* buffer, int64_t promisedFrames, int64_t blockBytes) {
  if (promisedFrames <= 0 || blockBytes <= 0) return;
  int64_t budget = GetLoadByteBudget();
  int64_t bytes = promisedFrames > budget / blockBytes ? budget : promisedFrames * blockBytes;
  if (bytes > buffer->Capacity) ResizePcmBuffer(buffer, bytes);
}

int ReservePcmBuffer(PcmBuffer* buffer, int64_t freeBytes) {
  int64_t budget = GetLoadByteBudget();
  if (freeBytes < 0) return -1;
  if (freeBytes > budget - buffer->Size) {
    ReportLoadOverBudget(buffer->Size + freeBytes, 1);
    return -1;
  }
  int64_t needed = buffer->Size + freeBytes;
  if (needed <= buffer->Capacity) return 0;
  int64_t grown = buffer->Capacity + buffer->Capacity / 2;
  if (grown < needed) grown = needed;
  if (grown < 65536) grown = 65536;
  if (grown > budget) grown = budget;
  if (ResizePcmBuffer(buffer, grown) == 0) return 0;
  ReportLoadAllocationFailure(grown, buffer->Capacity);
  return -1;
}

SampleStoreHandle FinishPcmBuffer(PcmBuffer* buffer, uint16_t channels, uint32_t sampleRate) {
  int64_t blockSize = static_cast<int64_t>(channels) * 2;
  int64_t bytes = blockSize == 0 ? 0 : buffer->Size / blockSize * blockSize;
  // Shrinking in place keeps the peak at the decoded size; a failed shrink keeps the block.
  // Even a store of no frames gets a block, so its samples are never a null pointer.
  int64_t kept = bytes > 0 ? bytes : 1;
  if (buffer->Bytes == nullptr || kept < buffer->Capacity) {
    void* trimmed = realloc(buffer->Bytes, static_cast<size_t>(kept));
    if (trimmed != nullptr) buffer->Bytes = static_cast<uint8_t*>(trimmed);
  }
  uint8_t* data = buffer->Bytes;
  buffer->Bytes = nullptr;
  buffer->Size = buffer->Capacity = 0;
  return AddSampleStore(WAVE_FORMAT_TAG_PCM, channels, sampleRate, 16, data, bytes);
}

void FreePcmBuffer(PcmBuffer* buffer) {
  free(buffer->Bytes);
  buffer->Bytes = nullptr;
  buffer->Size = buffer->Capacity = 0;
}

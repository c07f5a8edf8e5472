// The table of live sample stores and the one way a store comes into being.
#include "spectrum/store/sample_store.h"
#include "base/byte_order.h"
#include "spectrum/store/internal/add_sample_store.h"
#include "spectrum/store/internal/block_release.h"
#include "spectrum/store/internal/load_failure.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

// The store and a playing sound may let go from different threads, hence the atomic count.
struct SampleBlock {
  // Starts at 1 for the store's own hold; each HoldSampleBlock adds one, and the block goes when
  // the count falls to 0.
  std::atomic<int32_t> Holders;
  uint8_t* Bytes;
  int64_t ByteCount;
};

namespace {

enum { STORE_SLOT_COUNT = 64 };

// A handle is slot + STORE_SLOT_COUNT x generation, so a released handle never names the
// next store that reuses its slot.
SampleStore* gStores[STORE_SLOT_COUNT];
// Outlives the store in its slot: releasing leaves the number alone and the next AddSampleStore
// there advances it, which is what makes old handles stale.
int32_t gGenerations[STORE_SLOT_COUNT];

// Splits a handle and checks both halves: 130 is slot 2, generation 2, and gives -1 once slot 2 is
// empty or has moved on to generation 3.
int SlotOf(SampleStoreHandle handle) {
  if (handle < 0) return -1;
  int slot = handle % STORE_SLOT_COUNT;
  if (gStores[slot] == nullptr || gGenerations[slot] != handle / STORE_SLOT_COUNT) return -1;
  return slot;
}

}  // namespace

const SampleStore* GetSampleStore(SampleStoreHandle handle) {
  int slot = SlotOf(handle);
  return slot < 0 ? nullptr : gStores[slot];
}

int ReleaseSampleStore(SampleStoreHandle handle) {
  int slot = SlotOf(handle);
  if (slot < 0) return -1;
  // Must come before the free, since the block pointer is read from the store. Sharers that still
  // hold the block keep its samples after the handle is dead.
  ReleaseSampleBlock(gStores[slot]->Block);
  free(gStores[slot]);
  gStores[slot] = nullptr;
  return 0;
}

SampleBlock* HoldSampleBlock(const SampleStore* store) {
  // Relaxed order is enough because the store's own hold already keeps the count above zero.
  store->Block->Holders.fetch_add(1, std::memory_order_relaxed);
  return store->Block;
}

void ReleaseSampleBlock(void* block) {
  SampleBlock* held = static_cast<SampleBlock*>(block);
  // fetch_sub returns the count before the decrement, so 1 marks the last holder. Acquire-release
  // order makes the other holders' use of the bytes finish before they are freed.
  if (held->Holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  FreeSampleBytes(held->Bytes, held->ByteCount);
  delete held;
}

void GetSampleStoreFormatBlock(const SampleStore* store, uint8_t* formatBlock) {
  PutLittle16(formatBlock + 0, store->FormatTag);
  PutLittle16(formatBlock + 2, store->Channels);
  PutLittle32(formatBlock + 4, store->SampleRate);
  PutLittle32(formatBlock + 8, store->BytesPerSecond);
  PutLittle16(formatBlock + 12, store->BlockSize);
  PutLittle16(formatBlock + 14, store->BitsPerSample);
  PutLittle16(formatBlock + 16, store->ExtraSize);
}

// Takes over `data`, a malloc block, on every path: a failure frees it, so the caller must not.
SampleStoreHandle AddSampleStore(uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                                 uint16_t bitsPerSample, uint8_t* data, int64_t byteCount) {
  if (formatTag == WAVE_FORMAT_TAG_FLOAT) bitsPerSample = 32;
  uint32_t blockSize = static_cast<uint32_t>(channels) * (bitsPerSample / 8u);
  int slot = 0;
  while (slot < STORE_SLOT_COUNT && gStores[slot] != nullptr) slot++;
  SampleStore* store = nullptr;
  SampleBlock* block = nullptr;
  // A zero block size would divide by zero in the frame count below, and one above 0xFFFF would
  // not fit the 16-bit BlockSize field.
  bool fits = slot < STORE_SLOT_COUNT && blockSize > 0 && blockSize <= 0xFFFF && byteCount >= 0;
  if (!fits || (block = new (std::nothrow) SampleBlock{{1}, data, byteCount}) == nullptr ||
      (store = static_cast<SampleStore*>(calloc(1, sizeof(SampleStore)))) == nullptr) {
    // Deleted directly rather than through ReleaseSampleBlock, so that `data` is freed just once,
    // by the next line.
    delete block;
    free(data);
    return NoteStoreLoadFailure(slot == STORE_SLOT_COUNT ? STORE_LOAD_NO_FREE_STORE
                                : fits                   ? STORE_LOAD_OUT_OF_MEMORY
                                                         : STORE_LOAD_DAMAGED);
  }
  store->FormatTag = formatTag;
  store->Channels = channels;
  store->SampleRate = sampleRate;
  store->BlockSize = static_cast<uint16_t>(blockSize);
  store->BytesPerSecond = static_cast<uint32_t>(static_cast<uint64_t>(sampleRate) * blockSize);
  store->BitsPerSample = bitsPerSample;
  store->ExtraSize = 0;
  // Rounds down: 10 bytes of 4-byte frames count as 2 frames.
  store->FrameCount = byteCount / blockSize;
  store->Samples = data;
  store->Block = block;
  gStores[slot] = store;
  // The wrap keeps slot + 64 x generation within a positive int32_t, as negative handles mean no
  // store.
  gGenerations[slot] = (gGenerations[slot] + 1) % (INT32_MAX / STORE_SLOT_COUNT);
  return static_cast<SampleStoreHandle>(slot + STORE_SLOT_COUNT * gGenerations[slot]);
}

// A sound file decoded completely into memory: its WAVE format fields and interleaved frames,
// named by a handle. Loading tries each decoder in turn; nothing changes a store after loading.
// The frames sit in a block of their own that others (a playable sound) may share: it lives
// until the store and every other holder have let go of it.
#pragma once

#include <atomic>
#include <cstdint>

typedef int32_t SampleStoreHandle;  // negative: no store

enum {
  WAVE_FORMAT_TAG_PCM = 1,
  WAVE_FORMAT_TAG_FLOAT = 3,
  WAVE_FORMAT_BLOCK_BYTES = 18,
};

struct SampleBlock;

struct SampleStore {
  uint16_t FormatTag;
  uint16_t Channels;
  uint32_t SampleRate;
  uint32_t BytesPerSecond;
  uint16_t BlockSize;
  uint16_t BitsPerSample;
  uint16_t ExtraSize;
  int64_t FrameCount;
  const uint8_t* Samples;  // FrameCount x BlockSize bytes, the bytes of Block
  SampleBlock* Block;
};

// Why the last LoadSampleStore gave -1; STORE_LOAD_OK after one that made a store.
enum StoreLoadFailure {
  STORE_LOAD_OK = 0,
  STORE_LOAD_UNREADABLE,     // the file could not be opened: GetLastLoadError() says why
  STORE_LOAD_NOT_REGULAR,    // a directory, a pipe or a device
  STORE_LOAD_EMPTY,          // a file of no bytes
  STORE_LOAD_NO_DECODER,     // no decoder knows what the file holds
  STORE_LOAD_DAMAGED,        // a decoder knows the format but cannot decode the file
  STORE_LOAD_OUT_OF_MEMORY,  // the decoded samples need more memory than there is or the limit allows
  STORE_LOAD_NO_FREE_STORE,  // every store handle is in use
  STORE_LOAD_CANCELLED,      // the load was called off through its watch
};

// What a load on a worker thread shares with the thread that waits for it: how far the
// decoding has come (units of the decoder's choosing) and a request to stop. Starts zeroed.
struct SampleStoreLoadWatch {
  std::atomic<int64_t> DoneUnits;
  std::atomic<int64_t> TotalUnits;
  std::atomic<int> Cancelled;
};

// Decodes the file at `path` into a new store: its handle, or -1.
SampleStoreHandle LoadSampleStore(const char* path);
// The same, reporting to `watch` (which may be null) from every decoding thread; a load
// cancelled through it stops within one decoded piece and returns -1, keeping nothing.
SampleStoreHandle LoadSampleStoreWatched(const char* path, SampleStoreLoadWatch* watch);
// How much of a watched load is decoded: 0 to 100.
int GetSampleStoreLoadPercent(const SampleStoreLoadWatch* watch);
// The outcome of the last load made on any thread, the errno of a failed open, and a short
// lower-case phrase for the failure (the system's text for a failed open; for a file too large
// for memory, what it needs and what there is). The store itself prints nothing.
StoreLoadFailure GetLastLoadFailure(void);
int GetLastLoadError(void);
const char* GetLastLoadFailureText(void);
// What the last load that made a store read otherwise than its file says, as a short
// lower-case phrase for the user (an unfinished recording read to the end of the file); empty
// when there is nothing to say.
const char* GetLastLoadRemark(void);
// Frees the store: 0, or -1 when the handle names none.
int ReleaseSampleStore(SampleStoreHandle handle);

// The live store a handle names, or nullptr.
const SampleStore* GetSampleStore(SampleStoreHandle handle);
// Writes the 18-byte little-endian WAVE format block of a store.
void GetSampleStoreFormatBlock(const SampleStore* store, uint8_t* formatBlock);
// Takes one more hold on the store's sample block for a sharer, which lets go of it with
// ReleaseSampleBlock; the block's bytes are the store's Samples and never change.
SampleBlock* HoldSampleBlock(const SampleStore* store);
// Lets go of one hold (any thread); the last one frees the block, a large one on a thread of
// its own. Shaped as a release callback.
void ReleaseSampleBlock(void* block);
// Waits until every block let go of is freed. Each load waits so before it reads how much
// memory there is, and the program before it ends.
void WaitForSampleBlockFrees(void);

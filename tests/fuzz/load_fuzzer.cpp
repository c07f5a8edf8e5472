// libFuzzer target for the sample store loader: arbitrary bytes as a dropped file, which
// must give -1 or a store whose every sample byte can be read, and never a crash or a hang;
// decoded once in one pass and once cut into tiny segments, both must give the same store.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/segment_decode.h"
#include "spectrum/store/sample_store.h"
#include "spectrum/store/testing/testing.h"

namespace {

int gInputFile = -1;
char gInputPath[64];
volatile uint8_t gSampleSink;  // keeps the read of every sample byte from being dropped

}  // namespace

// Keeps stores within what the fuzzer's memory limit allows, so an expanding stream shows as
// the -1 of running out rather than as the fuzzer's out-of-memory report.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  GetStoreConfig()->ByteLimit = int64_t(256) << 20;
  gInputFile = memfd_create("tamsurel-fuzz-input", 0);
  if (gInputFile < 0) abort();
  snprintf(gInputPath, sizeof gInputPath, "/proc/self/fd/%d", gInputFile);
  return 0;
}

// Loads the input with `threads` decoding threads, segments of a few milliseconds allowed.
SampleStoreHandle LoadInput(int threads) {
  GetStoreConfig()->DecoderThreads = threads;
  GetStoreTestHooks()->SegmentMinFrames = 256;
  GetStoreTestHooks()->SegmentLeadInFrames = 1536;
  SampleStoreHandle handle = LoadSampleStore(gInputPath);
  const SampleStore* store = GetSampleStore(handle);
  if (handle >= 0 && store == nullptr) abort();
  if (store != nullptr) {
    if (store->BlockSize == 0 || store->FrameCount < 0 || store->Channels == 0) abort();
    if (store->BlockSize != store->Channels * (store->BitsPerSample / 8)) abort();
    uint8_t mix = 0;
    for (int64_t i = 0; i < store->FrameCount * store->BlockSize; i++) mix ^= store->Samples[i];
    gSampleSink = mix;
  }
  return handle;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ftruncate(gInputFile, 0) != 0 || pwrite(gInputFile, data, size, 0) != ssize_t(size)) abort();
  SampleStoreHandle onePass = LoadInput(1);
  SampleStoreHandle segmented = LoadInput(4);
  const SampleStore* one = GetSampleStore(onePass);
  const SampleStore* split = GetSampleStore(segmented);
  if ((one == nullptr) != (split == nullptr)) abort();
  if (one != nullptr && (one->FrameCount != split->FrameCount || one->BlockSize != split->BlockSize ||
                         memcmp(one->Samples, split->Samples, size_t(one->FrameCount * one->BlockSize)) != 0))
    abort();
  if (one != nullptr && (ReleaseSampleStore(onePass) != 0 || ReleaseSampleStore(segmented) != 0)) abort();
  return 0;
}

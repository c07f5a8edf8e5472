// libFuzzer target for the sample store loader: arbitrary bytes as a dropped file, which
// must give -1 or a store whose every sample byte can be read, and never a crash or a hang.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "spectrum/store/sample_store.h"
#include "spectrum/store/store_decoder.h"

namespace {

int gInputFile = -1;
char gInputPath[64];
volatile uint8_t gSampleSink;  // keeps the read of every sample byte from being dropped

}  // namespace

// Keeps stores within what the fuzzer's memory limit allows, so an expanding stream shows as
// the -1 of running out rather than as the fuzzer's out-of-memory report.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SampleStoreByteLimit = int64_t(256) << 20;
  gInputFile = memfd_create("tamsurel-fuzz-input", 0);
  if (gInputFile < 0) abort();
  snprintf(gInputPath, sizeof gInputPath, "/proc/self/fd/%d", gInputFile);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ftruncate(gInputFile, 0) != 0 || pwrite(gInputFile, data, size, 0) != ssize_t(size)) abort();
  SampleStoreHandle handle = LoadSampleStore(gInputPath);
  const SampleStore* store = GetSampleStore(handle);
  if (handle >= 0 && store == nullptr) abort();
  if (store != nullptr) {
    if (store->BlockSize == 0 || store->FrameCount < 0 || store->Channels == 0) abort();
    if (store->BlockSize != store->Channels * (store->BitsPerSample / 8)) abort();
    uint8_t mix = 0;
    for (int64_t i = 0; i < store->FrameCount * store->BlockSize; i++) mix ^= store->Samples[i];
    gSampleSink = mix;
    if (ReleaseSampleStore(handle) != 0) abort();
  }
  return 0;
}

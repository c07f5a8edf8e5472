// Letting go of a store: a large block is freed on a thread of its own, so that the window's
// thread does not wait for the kernel to unmap it, and the next load waits for that free
// before it reads how much memory there is.
#include <atomic>
#include <chrono>
#include <thread>

#include "base/memory_room.h"
#include "tests/spectrum/store/store_fixtures.h"

namespace {

std::thread::id gTestThread;
std::atomic<int64_t> gFreedHere{0};
std::atomic<int64_t> gFreedElsewhere{0};
std::atomic<bool> gFreeRunning{false};
std::atomic<bool> gBoundReadDuringFree{false};

// A slow free off the test's thread, so that a load started right after the release would
// find it still running; the test sets gFreeRunning as it lets go.
void RecordFree(int64_t byteCount) {
  bool here = std::this_thread::get_id() == gTestThread;
  if (!here) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  (here ? gFreedHere : gFreedElsewhere).fetch_add(byteCount);
  gFreeRunning.store(false);
}

MemoryRoom NoteBoundRead(void) {
  if (gFreeRunning.load()) gBoundReadDuringFree.store(true);
  return ReadMemoryRoom();
}

// A WAVE store of `bytes` sample bytes.
SampleStoreHandle LoadWaveOf(int64_t bytes) {
  return LoadStoreFromBytes(
      MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 44100, 16, std::vector<uint8_t>(static_cast<size_t>(bytes), 7)),
      "release.wav");
}

TEST(StoreRelease, LargeBlockIsFreedOffTheReleasingThreadBeforeTheNextLoad) {
  ScopedStoreTuning tuning;
  GetStoreConfig()->BackgroundFreeBytes = static_cast<int64_t>(1) << 20;
  GetStoreTestHooks()->FreeHook = RecordFree;
  GetStoreTestHooks()->MemoryBound = NoteBoundRead;
  gTestThread = std::this_thread::get_id();
  struct ReleaseCase {
    int64_t Bytes;
    bool Elsewhere;
  };
  const int64_t nextBytes = 4096;
  for (ReleaseCase c : {ReleaseCase{static_cast<int64_t>(2) << 20, true},
                        ReleaseCase{static_cast<int64_t>(64) << 10, false}}) {
    SCOPED_TRACE(c.Bytes);
    SampleStoreHandle handle = LoadWaveOf(c.Bytes);
    ASSERT_GE(handle, 0);
    gFreedHere.store(0);
    gFreedElsewhere.store(0);
    gFreeRunning.store(true);
    ReleaseSampleStore(handle);
    SampleStoreHandle next = LoadWaveOf(nextBytes);
    EXPECT_FALSE(gBoundReadDuringFree.load());
    ReleaseSampleStore(next);
    WaitForSampleBlockFrees();
    EXPECT_EQ(gFreedElsewhere.load(), c.Elsewhere ? c.Bytes : 0);
    EXPECT_EQ(gFreedHere.load(), c.Elsewhere ? nextBytes : c.Bytes + nextBytes);
  }
}

}  // namespace

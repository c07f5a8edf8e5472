// The finder's threads by the memory left, and memory for the C libraries it calls, taken or
// tried where a failure can be thrown.
#include "tools/loop/finder/find_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "base/memory_room.h"
#include "base/message_text.h"
#include "tools/loop/finder/internal/find_test_hooks.h"
#include "tools/loop/finder/loop_finder.h"

namespace {

constexpr size_t kVectorAlignment = 64;  // the widest of FFTW's SIMD code
constexpr int64_t kMiB = static_cast<int64_t>(1) << 20;

int64_t Less(int64_t room, int64_t cost) { return room > cost ? room - cost : 0; }

float* AllocateFindFloats(size_t count) {
  void* bytes = nullptr;
  if (count > SIZE_MAX / sizeof(float) ||
      posix_memalign(&bytes, kVectorAlignment, count * sizeof(float)) != 0)
    throw std::bad_alloc();
  return static_cast<float*>(bytes);
}

}  // namespace

FindTestHooks gFindTestHooks = {ReadMemoryRoom};

int CountFindThreadsWithRoom(const SampleStore* store, int cores, std::string* refusal) {
  int64_t count = store->FrameCount / GetFindHop(store->SampleRate) + 1;
  int64_t size = 1;
  while (size < 2 * count) size *= 2;
  // Held once: the features and their scaled copy, the lag search's transforms (five pairs of
  // buffers at most, FFTW's tables and the summed spectrum), the libraries' own; and on every
  // thread its share of the matching, beside a further thread's stack and malloc arena.
  int64_t once = count * (FIND_DIMENSIONS * 8 + 32) + size * 80 + 16 * kMiB;
  int64_t share = count * 16 + 2 * kMiB;
  MemoryRoom room = gFindTestHooks.ReadRoom();
  int64_t left = std::min(room.AddressSpace, room.Resident);
  if (left < once + share) {
    *refusal = "finding its loops needs " + FormatMemorySize(once + share) + " of memory, and " +
               FormatMemorySize(left) + " is available";
    return 0;
  }
  int64_t byAddress = Less(room.AddressSpace, once + share) / (GetThreadAddressSpace() + share);
  int64_t byResident = Less(room.Resident, once + share) / share;
  return static_cast<int>(std::clamp<int64_t>(1 + std::min(byAddress, byResident), 1, std::max(cores, 1)));
}

FindTransformBuffers::FindTransformBuffers(int64_t size)
    : Real(AllocateFindFloats(static_cast<size_t>(size))), Spectrum(nullptr) {
  try {
    Spectrum = reinterpret_cast<fftwf_complex*>(AllocateFindFloats(static_cast<size_t>(size / 2 + 1) * 2));
  } catch (const std::bad_alloc&) {
    free(Real);
    throw;
  }
}

FindTransformBuffers::~FindTransformBuffers() {
  free(Spectrum);
  free(Real);
}

void EnsureFindRoom(size_t bytes) {
  void* trial = malloc(bytes);
  if (trial == nullptr) throw std::bad_alloc();
  asm volatile("" : : "r"(trial) : "memory");  // a malloc freed unused may be left out
  free(trial);
}

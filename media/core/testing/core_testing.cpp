// The media core's counters handed to tests.
#include "media/core/testing/testing.h"

#include "media/core/internal/mixer.h"

MediaCoreCounters GetMediaCoreCounters(void) {
  std::unique_lock<std::mutex> hold = LockMixer();
  return gMediaCoreCounters;
}

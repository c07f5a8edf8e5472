// What the media core counts for tests to read (media/core/testing/testing.h).
#pragma once

#include <cstdint>

struct MediaCoreCounters {
  int64_t SoundVolumeCalls;  // SetSoundVolume calls since the process started, on live handles or not
};

// Changed and read under the mixer's lock.
extern MediaCoreCounters gMediaCoreCounters;

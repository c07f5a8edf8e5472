// The finder's memory under a limit on it: as many threads as the room left beside the sound
// holds, and memory for the C libraries it calls, which end the process (FFTW's allocator
// asserts) or crash (aubio's does not check) where memory runs short; the finder throws
// std::bad_alloc instead, and the run ends with one line.
#pragma once

#include <fftw3.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "spectrum/store/sample_store.h"

// Threads a find over `store` may run on: at most `cores`, and as many as the memory this
// process can still take holds, each with its stack, malloc arena and share of the work, and
// never fewer than one where one fits; 0 where it does not, with the figures in *refusal.
int CountFindThreadsWithRoom(const SampleStore* store, int cores, std::string* refusal);

// A real transform's buffers: `size` floats and their spectrum of size / 2 + 1 complex values,
// aligned for FFTW's vector code and freed however the finder's work ends; making them throws
// std::bad_alloc where there is no room.
struct FindTransformBuffers {
  float* Real;
  fftwf_complex* Spectrum;
  explicit FindTransformBuffers(int64_t size);
  ~FindTransformBuffers();
  FindTransformBuffers(const FindTransformBuffers&) = delete;
  FindTransformBuffers& operator=(const FindTransformBuffers&) = delete;
};
// Throws std::bad_alloc unless `bytes` could be taken now: called before a library call that
// takes about that much on its own (an FFTW plan's tables, aubio's detector).
void EnsureFindRoom(size_t bytes);

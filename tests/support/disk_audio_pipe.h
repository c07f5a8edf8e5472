// SDL's disk audio driver written into a pipe instead of a file: the driver truncates its file
// at every opening of the device, so each opening is read as one session to its end and the
// 16-bit samples of all of them are kept in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DiskAudioPipe {
  std::string Path;  // for SDL_DISKAUDIOFILE
  std::thread Reader;
  std::mutex Lock;
  std::vector<int16_t> Samples;
  std::atomic<int> Sessions{0};  // openings of the device so far
  std::atomic<int> Open{0};      // whether the device has the pipe open now
  std::atomic<int> StopAsked{0};
};

// Makes the pipe in a new temporary folder and starts reading it: 0, or -1.
int StartDiskAudioPipe(DiskAudioPipe* pipe);
// Stops the reader once the device has let go of the pipe, and removes the pipe.
void StopDiskAudioPipe(DiskAudioPipe* pipe);
// The samples read so far.
std::vector<int16_t> GetDiskAudioSamples(DiskAudioPipe* pipe);

// The benchmarks' in-process peer for loading: a file decoded by libavformat and libavcodec
// with their own threading, converted to interleaved 16-bit PCM in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PeerDecode {
  std::vector<uint8_t> Bytes;  // interleaved 16-bit little-endian frames
  int Channels;
  int SampleRate;
  bool Ok;
};

// Decodes the first audio stream of `path` the way the `ffmpeg` command does with
// `-threads 0`, without starting a process.
PeerDecode DecodeWithLibavcodec(const std::string& path);

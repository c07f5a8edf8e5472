// Test and benchmark fixtures made by the `ffmpeg` command: encoding a file, and decoding one
// to raw 16-bit PCM as an independent reference for what the store should hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Runs `ffmpeg` with `arguments` (quoted by the caller) and no console output: true on success.
inline bool RunFfmpeg(const std::string& arguments) {
  std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y " + arguments + " </dev/null";
  return system(command.c_str()) == 0;
}

// The file decoded by the `ffmpeg` command to interleaved 16-bit little-endian samples;
// `decoderOption` (say "-c:a libopus") goes before the input.
inline std::vector<int16_t> DecodeWithFfmpeg(const std::string& path, const std::string& decoderOption = "") {
  std::string command = "ffmpeg -hide_banner -loglevel error -nostdin " + decoderOption + " -i '" + path +
                        "' -f s16le - </dev/null";
  std::vector<int16_t> samples;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return samples;
  uint8_t bytes[65536];
  size_t got = 0;
  std::vector<uint8_t> all;
  while ((got = fread(bytes, 1, sizeof bytes, pipe)) > 0) all.insert(all.end(), bytes, bytes + got);
  pclose(pipe);
  samples.resize(all.size() / 2);
  if (!samples.empty()) memcpy(samples.data(), all.data(), samples.size() * 2);
  return samples;
}

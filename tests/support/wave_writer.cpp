// Test fixtures: WAVE writer and index-coded sounds.
#include "tests/support/wave_writer.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Builds WAVE files from the inside out: little-endian words make a format body, bodies become
// chunks, and a form wraps the chunks behind its size. Everything is assembled in memory, and
// separate helpers move bytes to and from disk. Index-coded samples let a frame's position be read
// back from its two values.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

// A claimed size changes only the size word and the body is still written whole, so a test can
// make the two disagree. The pad byte is not counted in that word: a 3-byte body gives size 3 and
// a 12-byte chunk.
std::vector<uint8_t> MakeChunk(const char* tag, const std::vector<uint8_t>& body, int64_t claimedSize) {
  std::vector<uint8_t> out;
  PutTag(out, tag);
  Put32(out, static_cast<uint32_t>(claimedSize >= 0 ? claimedSize : static_cast<int64_t>(body.size())));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() & 1) out.push_back(0);
  return out;
}

std::vector<uint8_t> MakeWaveForm(const char* formTag, const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> out;
  // Starts at 4 for the "WAVE" tag; the form tag and the size word itself are not counted.
  size_t size = 4;
  for (const std::vector<uint8_t>& chunk : chunks) size += chunk.size();
  PutTag(out, formTag);
  Put32(out, static_cast<uint32_t>(size));
  PutTag(out, "WAVE");
  for (const std::vector<uint8_t>& chunk : chunks) out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

std::vector<uint8_t> MakeFormatBody(uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                                    uint16_t blockSize, uint16_t bitsPerSample, bool withExtraSize) {
  std::vector<uint8_t> out;
  Put16(out, formatTag);
  Put16(out, channels);
  Put32(out, sampleRate);
  // Bytes per second, from the block size of one frame over all channels.
  Put32(out, sampleRate * blockSize);
  Put16(out, blockSize);
  Put16(out, bitsPerSample);
  if (withExtraSize) Put16(out, 0);
  return out;
}

std::vector<uint8_t> MakeWaveBytes(uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                                   uint16_t bitsPerSample, const std::vector<uint8_t>& data,
                                   bool withExtraSize) {
  // Two channels of 16 bits give 4 bytes a frame.
  uint16_t blockSize = static_cast<uint16_t>(channels * (bitsPerSample / 8u));
  return MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(formatTag, channels, sampleRate, blockSize,
                                                                bitsPerSample, withExtraSize)),
                               MakeChunk("data", data)});
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing comes first so that the file is closed even after a short write, and a failed final
  // flush also counts as failure.
  return fclose(file) == 0 && ok;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> MakeIndexCodedPcm16(int64_t frameCount) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(frameCount) * 4);
  for (int64_t f = 0; f < frameCount; f++) {
    Put16(out, static_cast<uint32_t>(f & 0x7FFF));
    // Frame 40000 is stored as left 7232 and right 1, and decodes as 7232 + 32768. Indices repeat
    // from 2^30 on.
    Put16(out, static_cast<uint32_t>((f >> 15) & 0x7FFF));
  }
  return out;
}

int64_t DecodeIndexCodedFrame(int16_t left, int16_t right) {
  return static_cast<int64_t>(left & 0x7FFF) | (static_cast<int64_t>(right & 0x7FFF) << 15);
}

// Test fixtures: WAVE writer and index-coded sounds.
#include "support/wave_writer.h"

#include <cstdio>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

std::vector<uint8_t> MakeWaveBytes(uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                                   uint16_t bitsPerSample, const std::vector<uint8_t>& data,
                                   bool withExtraSize) {
  uint32_t blockSize = channels * (bitsPerSample / 8u);
  uint32_t fmtSize = withExtraSize ? 18 : 16;
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  Put32(out, uint32_t(4 + 8 + fmtSize + 8 + data.size() + (data.size() & 1)));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, fmtSize);
  Put16(out, formatTag);
  Put16(out, channels);
  Put32(out, sampleRate);
  Put32(out, sampleRate * blockSize);
  Put16(out, blockSize);
  Put16(out, bitsPerSample);
  if (withExtraSize) Put16(out, 0);
  PutTag(out, "data");
  Put32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
  return out;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

std::vector<uint8_t> MakeIndexCodedPcm16(int64_t frameCount) {
  std::vector<uint8_t> out;
  out.reserve(size_t(frameCount) * 4);
  for (int64_t f = 0; f < frameCount; f++) {
    Put16(out, uint32_t(f & 0x7FFF));
    Put16(out, uint32_t((f >> 15) & 0x7FFF));
  }
  return out;
}

int64_t DecodeIndexCodedFrame(int16_t left, int16_t right) {
  return int64_t(left & 0x7FFF) | (int64_t(right & 0x7FFF) << 15);
}

// Test fixtures: WAVE files written from sample bytes, and index-coded test sounds whose
// samples name their own frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A complete RIFF/WAVE file: a 16-byte fmt chunk (18 with the extra-size word when
// `withExtraSize`), then the data chunk.
std::vector<uint8_t> MakeWaveBytes(uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                                   uint16_t bitsPerSample, const std::vector<uint8_t>& data,
                                   bool withExtraSize = false);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// 16-bit stereo frames whose left sample holds bits 0..14 of the frame index and the right
// sample bits 15..29, both non-negative, so any captured frame names its source frame.
std::vector<uint8_t> MakeIndexCodedPcm16(int64_t frameCount);
int64_t DecodeIndexCodedFrame(int16_t left, int16_t right);

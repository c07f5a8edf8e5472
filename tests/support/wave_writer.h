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
// Parts of hand-made WAVE files. A chunk: tag, size word (`claimedSize` when not negative,
// else the body's size), body and pad byte. A form: `formTag` ("RIFF" or "RF64"), size
// word, "WAVE" and the chunks in order. A fmt body: 16 bytes, or 18 with the extra size.
std::vector<uint8_t> MakeChunk(const char* tag, const std::vector<uint8_t>& body, int64_t claimedSize = -1);
std::vector<uint8_t> MakeWaveForm(const char* formTag, const std::vector<std::vector<uint8_t>>& chunks);
std::vector<uint8_t> MakeFormatBody(uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                                    uint16_t blockSize, uint16_t bitsPerSample, bool withExtraSize);

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// The whole file's bytes; none when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// 16-bit stereo frames whose left sample holds bits 0..14 of the frame index and the right
// sample bits 15..29, both non-negative, so any captured frame names its source frame.
std::vector<uint8_t> MakeIndexCodedPcm16(int64_t frameCount);
int64_t DecodeIndexCodedFrame(int16_t left, int16_t right);

// The same sound in every integer sample format of a WAVE file: levels in whole 128ths of full
// scale, which 8-, 16-, 24- and 32-bit samples all hold exactly, so that whatever reads the
// file reads the same numbers from each. (A float file is stored as 16-bit on loading.)
#pragma once

#include <cstdint>
#include <vector>

struct SampleFormat {
  const char* Name;
  uint16_t BitsPerSample;
};

extern const SampleFormat kSampleFormats[4];

// A WAVE file of the interleaved `levels` (-128 to 127, in 128ths of full scale) in `format`.
std::vector<uint8_t> MakeLevelWave(const SampleFormat& format, uint16_t channels, uint32_t sampleRate,
                                   const std::vector<int>& levels);

// Levels written as unsigned 8-bit or signed 16-, 24- and 32-bit little-endian samples.
#include "tests/loop/sample_formats.h"

#include "spectrum/store/sample_store.h"
#include "tests/support/wave_writer.h"

const SampleFormat kSampleFormats[4] = {{"u8", 8}, {"s16", 16}, {"s24", 24}, {"s32", 32}};

std::vector<uint8_t> MakeLevelWave(const SampleFormat& format, uint16_t channels, uint32_t sampleRate,
                                   const std::vector<int>& levels) {
  std::vector<uint8_t> data;
  int bytes = format.BitsPerSample / 8;
  for (int level : levels) {
    // 8-bit WAVE samples are unsigned, 128 the centre; the wider ones signed.
    uint32_t word = format.BitsPerSample == 8 ? static_cast<uint32_t>(level + 128)
                                              : static_cast<uint32_t>(level) << (format.BitsPerSample - 8);
    for (int i = 0; i < bytes; i++) data.push_back(static_cast<uint8_t>(word >> (8 * i)));
  }
  return MakeWaveBytes(WAVE_FORMAT_TAG_PCM, channels, sampleRate, format.BitsPerSample, data);
}

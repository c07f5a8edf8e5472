// The WAVE reader: RIFF and RF64 files walked chunk by chunk, integer PCM kept as stored and
// 32-bit float turned into 16-bit integers. No size in the file is trusted past its end.
#include <cstdlib>
#include <cstring>

#include "spectrum/store/internal/add_sample_store.h"
#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/load_failure.h"
#include "spectrum/store/internal/load_progress.h"
#include "spectrum/store/internal/parallel_read.h"
#include "spectrum/store/internal/store_decoder.h"
#include "spectrum/store/internal/store_source.h"

namespace {

struct WaveLayout {
  uint16_t FormatTag;
  uint16_t Channels;
  uint32_t SampleRate;
  uint16_t BlockSize;
  uint16_t BitsPerSample;
  int64_t DataOffset;
  int64_t DataBytes;  // whole frames present in the file
};

uint16_t Little16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Little32(const uint8_t* p) { return uint32_t(Little16(p)) | uint32_t(Little16(p + 2)) << 16; }
uint64_t Little64(const uint8_t* p) { return uint64_t(Little32(p)) | uint64_t(Little32(p + 4)) << 32; }

bool ReadAt(FILE* file, int64_t offset, void* bytes, size_t count) {
  return fseeko(file, offset, SEEK_SET) == 0 && fread(bytes, 1, count, file) == count;
}

// Accepts the format chunk's fields when the store's layout can hold them.
bool ReadFormatChunk(const uint8_t* chunk, uint32_t chunkBytes, WaveLayout* layout) {
  layout->FormatTag = Little16(chunk);
  layout->Channels = Little16(chunk + 2);
  layout->SampleRate = Little32(chunk + 4);
  layout->BlockSize = Little16(chunk + 12);
  layout->BitsPerSample = Little16(chunk + 14);
  if (layout->Channels == 0 || layout->BlockSize == 0) return false;
  if (layout->FormatTag == WAVE_FORMAT_TAG_PCM) {
    // Without the extra-size word the block size is the one field taken as right.
    if (chunkBytes == 16) layout->BitsPerSample = uint16_t(8u * layout->BlockSize / layout->Channels);
    uint32_t bits = layout->BitsPerSample;
    return (bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
           uint32_t(layout->Channels) * (bits / 8) == layout->BlockSize;
  }
  return layout->FormatTag == WAVE_FORMAT_TAG_FLOAT && layout->BitsPerSample == 32 &&
         uint32_t(layout->Channels) * 4 == layout->BlockSize;
}

// Walks the chunks after the form type; true once both the format and the data are known.
bool FindWaveLayout(const StoreSource* source, WaveLayout* layout) {
  uint8_t header[12];
  if (!ReadAt(source->File, 0, header, sizeof header) || memcmp(header + 8, "WAVE", 4) != 0) return false;
  bool rf64 = memcmp(header, "RF64", 4) == 0;
  if (!rf64 && memcmp(header, "RIFF", 4) != 0) return false;
  bool haveDs64 = false, haveFormat = false, haveData = false;
  uint64_t ds64DataBytes = 0, dataBytes = 0;
  int64_t offset = 12;
  while (!(haveFormat && haveData) && offset <= source->FileBytes - 8) {
    uint8_t chunk[16];
    if (!ReadAt(source->File, offset, chunk, 8)) return false;
    uint32_t chunkBytes = Little32(chunk + 4);
    int64_t body = offset + 8;
    int64_t bodyLeft = source->FileBytes - body;
    uint64_t skip = chunkBytes;
    if (memcmp(chunk, "ds64", 4) == 0 && !haveDs64 && chunkBytes >= 16 && bodyLeft >= 16) {
      if (!ReadAt(source->File, body, chunk, 16)) return false;
      ds64DataBytes = Little64(chunk + 8);
      haveDs64 = true;
    } else if (memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
      if (chunkBytes < 16 || bodyLeft < 16) return false;
      if (!ReadAt(source->File, body, chunk, 16) || !ReadFormatChunk(chunk, chunkBytes, layout)) return false;
      haveFormat = true;
    } else if (memcmp(chunk, "data", 4) == 0 && !haveData) {
      layout->DataOffset = body;
      dataBytes = chunkBytes;
      haveData = true;
      if (rf64 && !haveDs64) return false;
      if (rf64) dataBytes = skip = ds64DataBytes;
    }
    if (skip > uint64_t(bodyLeft)) break;
    offset = body + int64_t(skip + (skip & 1));
  }
  if (!(haveFormat && haveData)) return false;
  uint64_t present = uint64_t(source->FileBytes - layout->DataOffset);
  if (dataBytes > present) dataBytes = present;
  layout->DataBytes = int64_t(dataBytes - dataBytes % layout->BlockSize);
  return true;
}

// Reads the integer frames straight into the store's memory; a short read keeps what came.
SampleStoreHandle ReadIntegerFrames(const StoreSource* source, const WaveLayout* layout) {
  if (CheckPromisedFrames(layout->DataBytes / layout->BlockSize, layout->BlockSize) != 0) return -1;
  uint8_t* data = static_cast<uint8_t*>(malloc(size_t(layout->DataBytes > 0 ? layout->DataBytes : 1)));
  if (data == nullptr) return NoteStoreLoadFailure(STORE_LOAD_OUT_OF_MEMORY);
  BeginStoreProgress(source, layout->DataBytes);
  int64_t got = ReadFileStretch(source, layout->DataOffset, data, layout->DataBytes);
  if (got < 0) {
    free(data);
    return -1;
  }
  return AddSampleStore(WAVE_FORMAT_TAG_PCM, layout->Channels, layout->SampleRate, layout->BitsPerSample,
                        data, got);
}

// Scales by 32768 in single precision, truncates toward zero and holds the 16-bit range; NaN
// has no meaningful level and becomes silence.
int16_t FloatSampleToPcm16(uint32_t bits) {
  float sample;
  memcpy(&sample, &bits, sizeof sample);
  float scaled = sample * 32768.0f;
  if (scaled != scaled) return 0;
  if (scaled <= -32768.0f) return -32768;
  if (scaled >= 32767.0f) return 32767;
  return int16_t(scaled);
}

// Converts the float frames piece by piece so only the 16-bit result is ever held whole.
SampleStoreHandle ReadFloatFrames(const StoreSource* source, const WaveLayout* layout) {
  int64_t samples = layout->DataBytes / 4;
  if (CheckPromisedFrames(layout->DataBytes / layout->BlockSize, int64_t(layout->Channels) * 2) != 0)
    return -1;
  uint8_t* data = static_cast<uint8_t*>(malloc(size_t(samples > 0 ? samples * 2 : 1)));
  if (data == nullptr) return NoteStoreLoadFailure(STORE_LOAD_OUT_OF_MEMORY);
  int64_t done = 0;
  BeginStoreProgress(source, samples);
  if (fseeko(source->File, layout->DataOffset, SEEK_SET) == 0) {
    uint8_t piece[16384];
    while (done < samples) {
      int64_t want = samples - done < int64_t(sizeof piece / 4) ? samples - done : int64_t(sizeof piece / 4);
      size_t got = fread(piece, 4, size_t(want), source->File);
      for (size_t i = 0; i < got; i++) {
        uint16_t pcm = uint16_t(FloatSampleToPcm16(Little32(piece + 4 * i)));
        data[2 * (done + int64_t(i))] = uint8_t(pcm);
        data[2 * (done + int64_t(i)) + 1] = uint8_t(pcm >> 8);
      }
      done += int64_t(got);
      if (ReportStoreProgress(source, int64_t(got)) != 0) {
        free(data);
        return -1;
      }
      if (int64_t(got) < want) break;
    }
  }
  return AddSampleStore(WAVE_FORMAT_TAG_PCM, layout->Channels, layout->SampleRate, 16, data, done * 2);
}

}  // namespace

SampleStoreHandle ReadWaveStore(const StoreSource* source) {
  WaveLayout layout{};
  if (!FindWaveLayout(source, &layout)) return STORE_DECODER_DECLINED;
  if (layout.FormatTag == WAVE_FORMAT_TAG_FLOAT) return ReadFloatFrames(source, &layout);
  return ReadIntegerFrames(source, &layout);
}

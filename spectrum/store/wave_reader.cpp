// The WAVE reader: RIFF and RF64 files walked chunk by chunk, integer PCM kept as stored and
// 32-bit float turned into 16-bit integers. No size in the file is trusted past its end.
#include <cstdlib>

#include "base/byte_order.h"
#include "base/regular_file.h"
#include "base/riff_chunks.h"
#include "base/sample_bytes.h"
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

// Accepts the format chunk's fields when the store's layout can hold them.
bool ReadFormatChunk(const uint8_t* chunk, uint32_t chunkBytes, WaveLayout* layout) {
  layout->FormatTag = GetLittle16(chunk);
  layout->Channels = GetLittle16(chunk + 2);
  layout->SampleRate = GetLittle32(chunk + 4);
  layout->BlockSize = GetLittle16(chunk + 12);
  layout->BitsPerSample = GetLittle16(chunk + 14);
  if (layout->Channels == 0 || layout->BlockSize == 0) return false;
  if (layout->FormatTag == WAVE_FORMAT_TAG_PCM) {
    // Without the extra-size word the block size is the one field taken as right.
    if (chunkBytes == 16)
      layout->BitsPerSample = static_cast<uint16_t>(8u * layout->BlockSize / layout->Channels);
    uint32_t bits = layout->BitsPerSample;
    return (bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
           static_cast<uint32_t>(layout->Channels) * (bits / 8) == layout->BlockSize;
  }
  return layout->FormatTag == WAVE_FORMAT_TAG_FLOAT && layout->BitsPerSample == 32 &&
         static_cast<uint32_t>(layout->Channels) * 4 == layout->BlockSize;
}

// Whether a chunk header fits at `offset`: a tag of printable characters and a size within
// the file.
bool BeginsChunk(const StoreSource* source, int64_t offset) {
  uint8_t header[8];
  if (source->FileBytes - offset < 8 || !ReadFileBytesAt(source->File, offset, header, sizeof header))
    return false;
  for (int i = 0; i < 4; i++)
    if (header[i] < 0x20 || header[i] > 0x7E) return false;
  return static_cast<int64_t>(GetLittle32(header + 4)) <= source->FileBytes - offset - 8;
}

// Walks the chunks after the form type; true once both the format and the data are known.
bool FindWaveLayout(const StoreSource* source, WaveLayout* layout) {
  RiffWalk walk;
  if (BeginRiffWalk(source->File, source->FileBytes, RIFF_WALK_AS_LOADER, &walk) != 0) return false;
  bool haveFormat = false, haveData = false;
  int64_t dataBytes = 0;
  RiffChunk chunk;
  int next = 0;
  while (!(haveFormat && haveData) && (next = NextRiffChunk(&walk, &chunk)) == 1) {
    int64_t body = chunk.Offset + 8;
    if (IsRiffChunk(chunk, "fmt ") && !haveFormat) {
      uint8_t format[16];
      if (chunk.Size < 16 || source->FileBytes - body < 16) return false;
      if (!ReadFileBytesAt(source->File, body, format, 16) ||
          !ReadFormatChunk(format, static_cast<uint32_t>(chunk.Size), layout))
        return false;
      haveFormat = true;
    } else if (IsRiffChunk(chunk, "data") && !haveData) {
      if (walk.Rf64 && walk.Ds64DataBytes < 0) return false;
      layout->DataOffset = body;
      dataBytes = chunk.Size;
      haveData = true;
    }
  }
  if (next < 0 || !(haveFormat && haveData)) return false;
  int64_t present = source->FileBytes - layout->DataOffset;
  // A recorder stopped before it wrote its sizes leaves 0 or 0xFFFFFFFF in the data chunk's,
  // its audio running to the end of the file; a 0 followed by a chunk is an empty one.
  bool unsized = !walk.Rf64 && present > 0 &&
                 (dataBytes == 0xFFFFFFFF || (dataBytes == 0 && !BeginsChunk(source, layout->DataOffset)));
  if (unsized) {
    dataBytes = present;
    NoteStoreLoadRemark(
        "its data chunk states no size, as an unfinished recording leaves it: read to the end");
  }
  if (dataBytes > present) dataBytes = present;
  layout->DataBytes = dataBytes - dataBytes % layout->BlockSize;
  return true;
}

// Reads the integer frames straight into the store's memory; a short read keeps what came.
SampleStoreHandle ReadIntegerFrames(const StoreSource* source, const WaveLayout* layout) {
  if (CheckPromisedFrames(layout->DataBytes / layout->BlockSize, layout->BlockSize) != 0) return -1;
  uint8_t* data =
      static_cast<uint8_t*>(malloc(static_cast<size_t>(layout->DataBytes > 0 ? layout->DataBytes : 1)));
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
int16_t FloatSampleToPcm16(float sample) {
  float scaled = sample * 32768.0f;
  if (scaled != scaled) return 0;
  if (scaled <= -32768.0f) return -32768;
  if (scaled >= 32767.0f) return 32767;
  return static_cast<int16_t>(scaled);
}

// Converts the float frames piece by piece so only the 16-bit result is ever held whole.
SampleStoreHandle ReadFloatFrames(const StoreSource* source, const WaveLayout* layout) {
  int64_t samples = layout->DataBytes / 4;
  if (CheckPromisedFrames(layout->DataBytes / layout->BlockSize,
                          static_cast<int64_t>(layout->Channels) * 2) != 0)
    return -1;
  uint8_t* data = static_cast<uint8_t*>(malloc(static_cast<size_t>(samples > 0 ? samples * 2 : 1)));
  if (data == nullptr) return NoteStoreLoadFailure(STORE_LOAD_OUT_OF_MEMORY);
  int64_t done = 0;
  BeginStoreProgress(source, samples);
  if (fseeko(source->File, layout->DataOffset, SEEK_SET) == 0) {
    uint8_t piece[16384];
    while (done < samples) {
      int64_t want = samples - done < static_cast<int64_t>(sizeof piece / 4)
                         ? samples - done
                         : static_cast<int64_t>(sizeof piece / 4);
      size_t got = fread(piece, 4, static_cast<size_t>(want), source->File);
      for (size_t i = 0; i < got; i++) {
        uint16_t pcm = static_cast<uint16_t>(FloatSampleToPcm16(GetSampleF32(piece + 4 * i)));
        data[2 * (done + static_cast<int64_t>(i))] = static_cast<uint8_t>(pcm);
        data[2 * (done + static_cast<int64_t>(i)) + 1] = static_cast<uint8_t>(pcm >> 8);
      }
      done += static_cast<int64_t>(got);
      if (ReportStoreProgress(source, static_cast<int64_t>(got)) != 0) {
        free(data);
        return -1;
      }
      if (static_cast<int64_t>(got) < want) break;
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

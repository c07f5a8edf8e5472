// Stores read in stretches: the frames in blocks, each run of missing blocks decoded on the
// thread that asks for it by an instance of the store's decoder opened a lead-in before it, once
// a second instance opened a lead-in earlier agrees with it bit for bit, at the same place in
// the file, over the last of the lead-in (as a segment's cut is proven against the segment
// before). Near the start, or where no such agreement is found, the run is decoded by one pass
// from the start itself. The bytes live in a mapping of the store's whole size whose pages take
// memory only once a block is decoded into them.
#include "spectrum/store/sample_stretches.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "base/regular_file.h"
#include "spectrum/store/internal/ffmpeg_input.h"
#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/store_counters.h"
#include "spectrum/store/internal/store_decoder.h"
#include "spectrum/store/internal/store_source.h"
#include "spectrum/store/internal/store_test_hooks.h"
#include "spectrum/store/internal/vorbis_copy.h"

namespace {

enum {
  BLOCK_FRAMES = 8192,
  MAX_STRETCHED = 8,     // stores read in stretches at once
  MOST_PROOF_TRIES = 8,  // proof points tried, each a check length earlier, before one pass
};

constexpr int64_t kReadFrames = 5760;

}  // namespace

struct SampleStretches {
  SampleStore Store;
  FILE* File;
  StoreSource Source;
  StretchStream Stream;
  uint8_t* Bytes;
  int64_t ByteCount;
  int64_t Blocks;
  std::unique_ptr<std::atomic<bool>[]> Decoded;
  std::mutex Decoding;  // one run decoded at a time
};

namespace {

std::atomic<SampleStretches*> gStretched[MAX_STRETCHED];

SampleStretches* FindStretches(const SampleStore* store) {
  for (std::atomic<SampleStretches*>& slot : gStretched) {
    SampleStretches* stretches = slot.load(std::memory_order_acquire);
    if (stretches != nullptr && &stretches->Store == store) return stretches;
  }
  return nullptr;
}

// An open instance of the stream's decoder and the next frame it gives.
struct StretchInstance {
  void* Instance;
  int64_t Position;
};

bool OpenInstance(const StretchStream* stream, int64_t frame, StretchInstance* instance) {
  instance->Instance = stream->Codec.Open(stream->Codec.Context, frame, &instance->Position);
  return instance->Instance != nullptr && instance->Position <= frame;
}

void CloseInstance(const StretchStream* stream, StretchInstance* instance) {
  if (instance->Instance != nullptr) stream->Codec.Close(instance->Instance);
  instance->Instance = nullptr;
}

// Reads the instance on to frame `to`, copying frames [keepFrom, keepTo) to `keep`, which holds
// frame keepFrom at its start. A sought instance reads strictly, as a segment does; the one
// from the start reads as one pass does. True when every frame up to `to` came.
bool ReadInstanceTo(const StretchStream* stream, StretchInstance* instance, int64_t to, int64_t keepFrom,
                    int64_t keepTo, uint8_t* keep, uint8_t* scratch, bool strict) {
  const int64_t block = stream->Codec.BlockBytes;
  while (instance->Position < to) {
    int64_t got = stream->Codec.Read(instance->Instance, scratch,
                                     std::min(to - instance->Position, kReadFrames), strict);
    if (got <= 0) return false;
    int64_t lo = std::max(instance->Position, keepFrom), hi = std::min(instance->Position + got, keepTo);
    if (hi > lo)
      memcpy(keep + (lo - keepFrom) * block, scratch + (lo - instance->Position) * block,
             static_cast<size_t>((hi - lo) * block));
    instance->Position += got;
  }
  return true;
}

// Whether `frames` frames are all one frame (silence, say), which proves nothing about where
// an instance stands.
bool IsOneFrameRepeated(const uint8_t* frames, int64_t count, int64_t block) {
  for (int64_t i = 1; i < count; i++)
    if (memcmp(frames, frames + i * block, static_cast<size_t>(block)) != 0) return false;
  return true;
}

// Opens `decoder` at `proof` less a lead-in, decoded to `proof`, where an instance opened a
// lead-in earlier still agrees with it there: true when it did.
bool ProveInstanceAt(const StretchStream* stream, int64_t proof, StretchInstance* decoder, uint8_t* mine,
                     uint8_t* theirs, uint8_t* scratch) {
  const int64_t block = stream->Codec.BlockBytes, check = stream->CheckFrames;
  StretchInstance earlier = {nullptr, 0};
  bool agree = OpenInstance(stream, proof - stream->LeadInFrames, decoder) &&
               OpenInstance(stream, proof - 2 * stream->LeadInFrames, &earlier) &&
               earlier.Position < decoder->Position && decoder->Position <= proof - check &&
               ReadInstanceTo(stream, decoder, proof, proof - check, proof, mine, scratch, true) &&
               ReadInstanceTo(stream, &earlier, proof, proof - check, proof, theirs, scratch, true) &&
               stream->Codec.Marker(decoder->Instance) == stream->Codec.Marker(earlier.Instance) &&
               memcmp(mine, theirs, static_cast<size_t>(check * block)) == 0 &&
               !IsOneFrameRepeated(mine, check, block);
  CloseInstance(stream, &earlier);
  if (!agree) CloseInstance(stream, decoder);
  return agree;
}

// Decodes frames [from, to) into the store's bytes with an instance proven at or before
// `from`, or failing that (or where that instance meets what a sought one may not read past)
// with one pass from the start; where `atTheEnd`, the stream must end right at `to`. True
// when the frames are the store's.
bool DecodeRun(SampleStretches* stretches, int64_t from, int64_t to, bool atTheEnd) {
  const StretchStream* stream = &stretches->Stream;
  const int64_t block = stream->Codec.BlockBytes, check = stream->CheckFrames;
  uint8_t* buffers = static_cast<uint8_t*>(malloc(static_cast<size_t>((kReadFrames + 2 * check) * block)));
  if (buffers == nullptr) return false;
  uint8_t *scratch = buffers, *mine = buffers + kReadFrames * block, *theirs = mine + check * block;
  uint8_t* bytes = stretches->Bytes + from * block;
  auto readToEnd = [&](StretchInstance* decoder, bool strict) {
    return ReadInstanceTo(stream, decoder, to, from, to, bytes, scratch, strict) &&
           (!atTheEnd || stream->Codec.Read(decoder->Instance, scratch, 1, strict) == 0);
  };
  StretchInstance decoder = {nullptr, 0};
  bool decoded = false, proven = false;
  for (int tries = 0; tries < MOST_PROOF_TRIES && !proven; tries++) {
    int64_t at = from - tries * check;
    if (at - 2 * stream->LeadInFrames - check <= 0) break;
    proven = ProveInstanceAt(stream, at, &decoder, mine, theirs, scratch);
  }
  if (proven) decoded = readToEnd(&decoder, true);
  CloseInstance(stream, &decoder);
  if (decoded) gStoreCounters.StretchRunsProven++;
  else if ((decoded =
                OpenInstance(stream, 0, &decoder) && decoder.Position == 0 && readToEnd(&decoder, false)))
    gStoreCounters.StretchRunsFromStart++;
  CloseInstance(stream, &decoder);
  free(buffers);
  return decoded;
}

void MarkDecoded(SampleStretches* stretches, int64_t firstBlock, int64_t endBlock) {
  for (int64_t b = firstBlock; b < endBlock; b++)
    stretches->Decoded[b].store(true, std::memory_order_release);
}

bool AreDecoded(const SampleStretches* stretches, int64_t firstBlock, int64_t endBlock) {
  for (int64_t b = firstBlock; b < endBlock; b++)
    if (!stretches->Decoded[b].load(std::memory_order_acquire)) return false;
  return true;
}

void FreeStretches(SampleStretches* stretches) {
  if (stretches->Bytes != nullptr) munmap(stretches->Bytes, static_cast<size_t>(stretches->ByteCount));
  if (stretches->Stream.FreeContext != nullptr)
    stretches->Stream.FreeContext(stretches->Stream.Codec.Context);
  if (stretches->File != nullptr) fclose(stretches->File);
  delete stretches;
}

// Whether the file begins as the WAVE reader's files do: it comes first in the store's order,
// and reads them whole anyway.
bool BeginsAsWave(FILE* file) {
  char head[4] = {};
  if (!ReadFileBytesAt(file, 0, head, sizeof head)) return false;
  return memcmp(head, "RIFF", 4) == 0 || memcmp(head, "RF64", 4) == 0 || memcmp(head, "BW64", 4) == 0;
}

}  // namespace

SampleStretches* OpenSampleStretches(const char* path) {
  SampleStretches* stretches = new (std::nothrow) SampleStretches{};
  if (stretches == nullptr) return nullptr;
  int64_t fileBytes = 0;
  stretches->File = OpenRegularFileStream(path, &fileBytes);
  if (stretches->File == nullptr || fileBytes <= 0 || BeginsAsWave(stretches->File)) {
    FreeStretches(stretches);
    return nullptr;
  }
  BeginLoadBudget();
  stretches->Source = {stretches->File, fileBytes, nullptr};
  if (OpenVorbisStretches(&stretches->Source, &stretches->Stream) != 0) {
    FreeStretches(stretches);
    return nullptr;
  }
  const StretchStream* stream = &stretches->Stream;
  int64_t block = stream->Codec.BlockBytes, frames = stream->Frames;
  stretches->ByteCount = frames * block;
  stretches->Blocks = (frames + BLOCK_FRAMES - 1) / BLOCK_FRAMES;
  void* bytes = mmap(nullptr, static_cast<size_t>(stretches->ByteCount), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  stretches->Bytes = bytes != MAP_FAILED ? static_cast<uint8_t*>(bytes) : nullptr;
  stretches->Decoded.reset(new (std::nothrow) std::atomic<bool>[static_cast<size_t>(stretches->Blocks)]());
  SampleStore* store = &stretches->Store;
  *store = {WAVE_FORMAT_TAG_PCM,
            static_cast<uint16_t>(stream->Channels),
            static_cast<uint32_t>(stream->Codec.SampleRate),
            static_cast<uint32_t>(stream->Codec.SampleRate * block),
            static_cast<uint16_t>(block),
            16,
            0,
            frames,
            stretches->Bytes,
            nullptr};
  // The end as one pass finds it: the last block's frames, and none after the stated length.
  int64_t lastBlock = stretches->Blocks - 1;
  bool ready = stretches->Bytes != nullptr && stretches->Decoded != nullptr &&
               DecodeRun(stretches, lastBlock * BLOCK_FRAMES, frames, true);
  if (ready) MarkDecoded(stretches, lastBlock, stretches->Blocks);
  bool listed = false;
  for (std::atomic<SampleStretches*>& slot : gStretched) {
    SampleStretches* empty = nullptr;
    listed = listed || (ready && slot.compare_exchange_strong(empty, stretches, std::memory_order_acq_rel));
  }
  if (!listed) {
    FreeStretches(stretches);
    return nullptr;
  }
  return stretches;
}

const SampleStore* GetStretchedStore(const SampleStretches* stretches) { return &stretches->Store; }

int PrepareSampleStoreFrames(const SampleStore* store, int64_t from, int64_t count) {
  SampleStretches* stretches = FindStretches(store);
  int64_t lo = std::max<int64_t>(from, 0), hi = std::min(from + count, store->FrameCount);
  if (stretches == nullptr || hi <= lo) return 0;
  int64_t firstBlock = lo / BLOCK_FRAMES, endBlock = (hi - 1) / BLOCK_FRAMES + 1;
  if (AreDecoded(stretches, firstBlock, endBlock)) return 0;
  std::lock_guard<std::mutex> hold(stretches->Decoding);
  for (int64_t b = firstBlock; b < endBlock;) {
    if (stretches->Decoded[b].load(std::memory_order_acquire)) {
      b++;
      continue;
    }
    int64_t e = b + 1;
    while (e < endBlock && !stretches->Decoded[e].load(std::memory_order_acquire)) e++;
    if (!DecodeRun(stretches, b * BLOCK_FRAMES, std::min(e * BLOCK_FRAMES, store->FrameCount), false))
      return -1;
    MarkDecoded(stretches, b, e);
    b = e;
  }
  return 0;
}

int DecodeStretchesWithFfmpeg(const SampleStretches* stretches, int threads, float* mix) {
  const char* reason = "";
  if (PrepareFfmpegForFile(stretches->Source.FileBytes, &reason) != 0) return -1;
  return DecodeVorbisCopy(&stretches->Stream.Packets, fileno(stretches->File), stretches->Source.FileBytes,
                          stretches->Store.FrameCount, threads, mix);
}

void CloseSampleStretches(SampleStretches* stretches) {
  for (std::atomic<SampleStretches*>& slot : gStretched) {
    SampleStretches* expected = stretches;
    slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }
  FreeStretches(stretches);
}

// The segment scheduler: cuts a stream of known length into a few segments per thread, which
// the threads take in turn and decode straight into the store's buffer, then walks the cuts
// in order. A cut is
// kept where the later segment's lead-in agrees bit for bit with what its predecessor wrote
// there; elsewhere the predecessor's instance simply decodes on over the later segment.
#include "spectrum/store/internal/segment_decode.h"
#include "base/frame_time.h"
#include "base/work_pool.h"
#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/load_failure.h"
#include "spectrum/store/internal/load_progress.h"
#include "spectrum/store/internal/pcm_buffer.h"
#include "spectrum/store/internal/store_counters.h"
#include "spectrum/store/internal/store_source.h"
#include "spectrum/store/internal/store_test_hooks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

enum { MAX_SEGMENTS = 64 };

// Segments a thread decodes on average: a thread that runs slow (on a busy machine, say)
// then holds up the load by a fraction of its share rather than all of it.
constexpr int kSegmentsPerThread = 2;

constexpr int64_t kReadFrames = 5760;

// A segment starts this long before its cut, and the last part of that lead-in must agree
// with the predecessor. Opus, measured here, agreed bit for bit 0.64 s after an earlier
// start; its band energies are predicted from frame to frame, so the first part is given
// room for such a difference to die out well below one rounding step.
constexpr int64_t kLeadInMs = 3000;
constexpr int64_t kCheckMs = 1000;
// Segments shorter than this do not pay for their lead-in and their thread.
constexpr int64_t kMinSegmentSeconds = 20;

enum RunStatus { RUN_AT_TARGET, RUN_ENDED, RUN_FAILED, RUN_IRREGULAR, RUN_UNOPENED };

struct SegmentRun {
  const StoreSource* Source;
  const SegmentCodec* Codec;
  PcmBuffer* Pcm;
  void* Instance;
  int64_t Start;   // frame its instance is opened at
  int64_t Cut;     // first frame this segment writes into the store
  int64_t Target;  // frame it stops at
  int64_t CheckFrames;
  int64_t Position;  // next frame the instance yields
  RunStatus Status;
  uint8_t* Check;  // its own frames [Cut - CheckFrames, Cut)
  bool CheckFilled;
  int64_t CutMarker;  // the codec's marker once the lead-in has reached the cut
};

int64_t MarkRun(const SegmentRun* run) { return run->Codec->Marker(run->Instance); }

// Reads from the run's instance into `out`, counting progress: the frames, or a status.
int64_t ReadRun(SegmentRun* run, uint8_t* out, int64_t maxFrames, bool strict, RunStatus* status) {
  int64_t got = run->Codec->Read(run->Instance, out, maxFrames, strict);
  if (got > 0 && ReportStoreProgress(run->Source, got) != 0) got = SEGMENT_READ_FAILED;
  if (got == 0) *status = RUN_ENDED;
  if (got == SEGMENT_READ_FAILED) *status = RUN_FAILED;
  if (got == SEGMENT_READ_IRREGULAR) *status = RUN_IRREGULAR;
  return got;
}

// Decodes the lead-in, keeping its last CheckFrames, then the segment itself into the store.
void* DecodeSegmentRun(void* opaque) {
  SegmentRun* run = static_cast<SegmentRun*>(opaque);
  const int64_t block = run->Codec->BlockBytes;
  int64_t checkStart = run->Cut - run->CheckFrames;
  if (run->Cut > 0) run->Instance = run->Codec->Open(run->Codec->Context, run->Start, &run->Position);
  if (run->Cut > 0 && (run->Instance == nullptr || run->Check == nullptr || run->Position > checkStart)) {
    run->Status = RUN_UNOPENED;
    return nullptr;
  }
  bool leadIn = run->Position < run->Cut;
  uint8_t* scratch =
      leadIn ? static_cast<uint8_t*>(malloc(static_cast<size_t>(kReadFrames * block))) : nullptr;
  if (leadIn && scratch == nullptr) {
    run->Status = RUN_FAILED;
    return nullptr;
  }
  RunStatus status = RUN_AT_TARGET;
  while (run->Position < run->Cut) {
    int64_t want = std::min(run->Cut - run->Position, kReadFrames);
    int64_t got = ReadRun(run, scratch, want, true, &status);
    if (got <= 0) break;
    int64_t from = run->Position > checkStart ? run->Position : checkStart;
    if (run->Position + got > from)
      memcpy(run->Check + (from - checkStart) * block, scratch + (from - run->Position) * block,
             static_cast<size_t>((run->Position + got - from) * block));
    run->Position += got;
  }
  free(scratch);
  run->CheckFilled = run->Position == run->Cut;
  if (run->CheckFilled) run->CutMarker = MarkRun(run);
  while (status == RUN_AT_TARGET && run->Position < run->Target) {
    int64_t want = std::min(run->Target - run->Position, kReadFrames);
    int64_t got = ReadRun(run, run->Pcm->Bytes + run->Position * block, want, true, &status);
    if (got > 0) run->Position += got;
  }
  run->Status = status;
  return nullptr;
}

// Reads the run's next frames into the buffer at its end, growing it only for frames that
// really came: a buffer made for the promised length is not grown by half to find the end.
// `spill` holds the frames read past a full buffer (allocated at the first need).
int64_t ReadGrowing(SegmentRun* run, bool strict, RunStatus* status, uint8_t** spill) {
  const int64_t block = run->Codec->BlockBytes;
  PcmBuffer* pcm = run->Pcm;
  pcm->Size = run->Position * block;
  int64_t room = pcm->Capacity / block - run->Position;
  if (room > 0) return ReadRun(run, pcm->Bytes + pcm->Size, std::min(room, kReadFrames), strict, status);
  if (*spill == nullptr &&
      (*spill = static_cast<uint8_t*>(malloc(static_cast<size_t>(kReadFrames * block)))) == nullptr) {
    *status = RUN_FAILED;
    NoteStoreLoadFailure(STORE_LOAD_OUT_OF_MEMORY);
    return SEGMENT_READ_FAILED;
  }
  int64_t got = ReadRun(run, *spill, kReadFrames, strict, status);
  if (got <= 0) return got;
  if (ReservePcmBuffer(pcm, got * block) != 0) {
    *status = RUN_FAILED;
    return SEGMENT_READ_FAILED;
  }
  memcpy(pcm->Bytes + pcm->Size, *spill, static_cast<size_t>(got * block));
  return got;
}

// Goes on decoding the run's instance up to `limit` (or the stream's end when negative,
// growing the buffer as it goes, which only a lone thread may do). An instance that started
// from a seek reads strictly: past an irregularity only the one-pass instance is to be trusted.
void ContinueRun(SegmentRun* run, int64_t limit) {
  bool strict = run->Cut > 0;
  const int64_t block = run->Codec->BlockBytes;
  RunStatus status = RUN_AT_TARGET;
  uint8_t* spill = nullptr;
  while (status == RUN_AT_TARGET && (limit < 0 || run->Position < limit)) {
    int64_t got = limit < 0 ? ReadGrowing(run, strict, &status, &spill)
                            : ReadRun(run, run->Pcm->Bytes + run->Position * block,
                                      std::min(limit - run->Position, kReadFrames), strict, &status);
    if (got > 0) run->Position += got;
  }
  free(spill);
  run->Status = status;
}

// A cut holds where the later segment's lead-in ends with exactly the frames the store holds
// before the cut, written by `chain`, now at the cut, read from the same place in the file. A
// stretch of one repeated frame proves nothing about alignment. The place alone would do for
// decoders whose state is at most the last packet's overlap (PCM, FLAC, Vorbis), but not for
// a sought MP3 instance, whose first frames reach back into a bit reservoir it never read (up
// to 511 bytes, several frames of a low rate), nor for Opus, whose predicted band energies and
// clipping memory settle slowly after a seek: only the samples show when a lead-in has settled.
// A segment that stopped at an irregularity is no use as a cut: its instance cannot go on, and
// the whole stream would be decoded again, where its predecessor may read on past it.
bool CutAgrees(const SegmentRun* run, const SegmentRun* chain) {
  if (!run->CheckFilled || run->Status == RUN_FAILED || run->Status == RUN_IRREGULAR ||
      run->CutMarker != MarkRun(chain))
    return false;
  const int64_t block = run->Codec->BlockBytes;
  const uint8_t* stored = run->Pcm->Bytes + (run->Cut - run->CheckFrames) * block;
  if (memcmp(stored, run->Check, static_cast<size_t>(run->CheckFrames * block)) != 0) return false;
  for (int64_t frame = 1; frame < run->CheckFrames; frame++)
    if (memcmp(run->Check, run->Check + frame * block, static_cast<size_t>(block)) != 0) return true;
  return false;
}

int SegmentCount(const SegmentCodec* codec, int64_t expectedFrames, int threads) {
  if (threads < 2) return 1;
  int64_t minFrames = gStoreTestHooks.SegmentMinFrames > 0 ? gStoreTestHooks.SegmentMinFrames
                                                           : kMinSegmentSeconds * codec->SampleRate;
  int64_t count = std::min<int64_t>(static_cast<int64_t>(threads) * kSegmentsPerThread, MAX_SEGMENTS);
  if (minFrames > 0 && expectedFrames / minFrames < count) count = expectedFrames / minFrames;
  return count < 1 ? 1 : static_cast<int>(count);
}

// Decodes every run on the threads, taken in order of their cuts.
void RunSegments(SegmentRun* runs, int count, int threads) {
  RunWorkPool(count, threads, [runs](int64_t i) { DecodeSegmentRun(&runs[i]); });
}

// Whether the run's instance can go on decoding: it stopped at its target, or at an
// irregularity that the one-pass instance reads past.
bool CanContinue(const SegmentRun* run) {
  return run->Status == RUN_AT_TARGET || (run->Status == RUN_IRREGULAR && run->Cut == 0);
}

bool MustStartOver(const SegmentRun* run) { return run->Status == RUN_IRREGULAR && run->Cut > 0; }

void CloseRun(SegmentRun* run) {
  if (run->Instance != nullptr) run->Codec->Close(run->Instance);
  run->Instance = nullptr;
  free(run->Check);
  run->Check = nullptr;
}

}  // namespace

namespace {

// Decodes the whole stream into `pcm`, which holds every expected frame when `splittable`:
// 0, or -1 when it fails.
int DecodeStoreSegments(const StoreSource* source, const SegmentCodec* codec, int64_t expectedFrames,
                        bool splittable, PcmBuffer* pcm) {
  const int64_t block = codec->BlockBytes;
  // The threads are counted against the memory bound along with the samples they decode.
  int threads = CountLoadThreads(expectedFrames * block);
  int count = splittable && expectedFrames > 0 ? SegmentCount(codec, expectedFrames, threads) : 1;
  BeginStoreProgress(source, expectedFrames);
  int64_t leadIn = gStoreTestHooks.SegmentLeadInFrames > 0 ? gStoreTestHooks.SegmentLeadInFrames
                                                           : ConvertMsToFrames(kLeadInMs, codec->SampleRate);
  int64_t checkFrames =
      gStoreTestHooks.SegmentLeadInFrames > 0 ? leadIn / 3 : ConvertMsToFrames(kCheckMs, codec->SampleRate);
  SegmentRun runs[MAX_SEGMENTS] = {};
  for (int i = 0; i < count; i++) {
    int64_t cut = expectedFrames * i / count;
    int64_t start = cut > leadIn ? cut - leadIn : 0;
    runs[i] = {source,      codec, pcm,           nullptr, start, cut, expectedFrames * (i + 1) / count,
               checkFrames, 0,     RUN_AT_TARGET, nullptr, false, 0};
    if (i > 0) runs[i].Check = static_cast<uint8_t*>(malloc(static_cast<size_t>(checkFrames * block)));
  }
  // The last segment may find more than the header promised: it fills the buffer, and
  // whatever lies beyond is decoded once the others have finished.
  runs[count - 1].Target = count > 1 ? pcm->Capacity / block : 0;
  // The first instance opens before the others, which may rely on what it found.
  runs[0].Instance = codec->Open(codec->Context, 0, &runs[0].Position);
  bool failed = runs[0].Instance == nullptr || runs[0].Position != 0;
  if (!failed && count > 1) RunSegments(runs, count, threads);
  int chain = 0;
  gStoreCounters.SegmentCount = count;
  gStoreCounters.SegmentCutsKept = 0;
  for (int i = 1; i < count && !failed; i++) {
    SegmentRun* run = &runs[chain];
    if (CanContinue(run) && run->Position < runs[i].Cut) ContinueRun(run, runs[i].Cut);
    failed = run->Status == RUN_FAILED;
    if (failed || run->Position < runs[i].Cut || MustStartOver(run)) break;
    if (CutAgrees(&runs[i], run)) {
      CloseRun(run);
      chain = i;
      gStoreCounters.SegmentCutsKept++;
    } else {
      CloseRun(&runs[i]);
    }
  }
  SegmentRun* last = &runs[chain];
  if (!failed && CanContinue(last)) ContinueRun(last, -1);
  if (!failed && MustStartOver(last)) {
    // Damage that a segment's instance cannot follow as one pass does: decode it all again
    // from the start, on this thread.
    for (int i = 0; i < count; i++) CloseRun(&runs[i]);
    last = &runs[0];
    *last = {
        source,  codec, pcm, codec->Open(codec->Context, 0, &last->Position), 0, 0, 0, 0, 0, RUN_AT_TARGET,
        nullptr, false, 0};
    BeginStoreProgress(source, expectedFrames);
    gStoreCounters.SegmentCutsKept = 0;
    if (last->Instance == nullptr) last->Status = RUN_FAILED;
    else ContinueRun(last, -1);
  }
  failed = failed || last->Status == RUN_FAILED;
  pcm->Size = failed ? 0 : last->Position * block;
  for (int i = 0; i < count; i++) CloseRun(&runs[i]);
  return failed ? -1 : 0;
}

}  // namespace

SampleStoreHandle DecodeSegmentedStore(const StoreSource* source, const SegmentCodec* codec,
                                       int64_t promisedFrames, bool splittable, bool emptyIsDamaged) {
  const int64_t block = codec->BlockBytes;
  int64_t frames = promisedFrames > 0 ? promisedFrames : 0;
  PcmBuffer pcm = {};
  HintPcmBuffer(&pcm, frames, block);
  // Segments write into their places, so the whole length must fit the buffer made for it.
  splittable = splittable && frames > 0 && frames <= pcm.Capacity / block;
  SampleStoreHandle handle = -1;
  if (DecodeStoreSegments(source, codec, frames, splittable, &pcm) == 0) {
    if (emptyIsDamaged && pcm.Size < block) NoteStoreLoadFailure(STORE_LOAD_DAMAGED);
    else
      handle =
          FinishPcmBuffer(&pcm, static_cast<uint16_t>(block / 2), static_cast<uint32_t>(codec->SampleRate));
  }
  FreePcmBuffer(&pcm);
  return handle;
}

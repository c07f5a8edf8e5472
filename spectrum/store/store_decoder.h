// What the loader shares with its decoders: the opened file, the outcome of one decoder's
// attempt, and a PCM buffer that grows from what a file really decodes to.
#pragma once

#include <cstdint>
#include <cstdio>

#include "spectrum/store/sample_store.h"

// A decoder either makes the store (its handle), declines the file so the next one may try,
// or fails outright (-1: out of memory, or the file stopped being readable).
enum { STORE_DECODER_DECLINED = -2 };

// Says why the load on this thread is failing, and returns -1 for the caller to pass on. The
// last note before a decoder gives -1, or before the last decoder declines, is what the load
// reports; with no note, a file that every decoder declines counts as damaged when it begins
// like a sound file and as having no decoder otherwise.
int NoteStoreLoadFailure(StoreLoadFailure failure);
// The same, with the decoder's own words for it in place of the failure's usual text.
int NoteStoreLoadFailureText(StoreLoadFailure failure, const char* text);

// Largest store any decoder builds, however much memory there is; a stream that decodes to
// more counts as out of memory, so a small file that expands without end cannot exhaust the machine.
extern int64_t SampleStoreByteLimit;
// Threads a decoder may split one long stream over (1: one pass on the calling thread), at
// most STORE_MAX_THREADS.
extern int StoreDecoderThreads;
enum { STORE_MAX_THREADS = 32 };

// The budget of a load is the bound itself: the decoded samples are held once, in the store's
// block, which the playable sound shares.
// Bytes this process can still take: MemAvailable less 256 MiB, and what RLIMIT_AS and
// RLIMIT_DATA leave beyond what is in use; INT64_MAX when nothing bounds it.
int64_t ReadLoadMemoryBound(void);
// The bound each load reads once, as it starts (ReadLoadMemoryBound unless pointed elsewhere).
extern int64_t (*GetLoadMemoryBound)(void);
// Starts a load: its store may hold SampleStoreByteLimit, or its share of the memory bound if
// that is less.
void BeginLoadBudget(void);
// The most bytes the current load's store may hold.
int64_t GetLoadByteBudget(void);
// 0 when `frames` of `blockBytes` each fit the current load (or the count is unknown, <= 0);
// else -1, reported as for ReportLoadOverBudget.
int CheckPromisedFrames(int64_t frames, int64_t blockBytes);
// Notes that a store of `pcmBytes` (`growing`: more than that) does not fit the load, which
// fails for want of memory; the first such note of a load keeps what it needs and what it may
// have, as GetLoadBudgetRefusal words it.
void ReportLoadOverBudget(int64_t pcmBytes, int growing);
// "its samples need ... of memory, and ... is available" for a refused load, else empty.
const char* GetLoadBudgetRefusal(void);

// FFmpeg's libraries in the order they are opened, and the file names they are opened by (those
// of the version built against); the FFmpeg decoder opens them when a file first needs it.
enum { FFMPEG_UTIL, FFMPEG_RESAMPLE, FFMPEG_CODEC, FFMPEG_FORMAT, FFMPEG_LIBRARY_COUNT };
extern const char* FfmpegLibraryNames[FFMPEG_LIBRARY_COUNT];

struct StoreSource {
  FILE* File;
  int64_t FileBytes;
  SampleStoreLoadWatch* Watch;  // null when nobody watches
};

// A reading position of one decoder instance over the loader's file descriptor.
struct FileCursor {
  int Fd;
  int64_t Position;
  int64_t FileBytes;
};
// Reads at the cursor and moves it on: the bytes read, 0 at the end, -1 on an error.
int64_t ReadFileCursor(FileCursor* cursor, void* bytes, int64_t count);
// Moves the cursor as fseek would (SEEK_END from the file's size): 0, or -1.
int SeekFileCursor(FileCursor* cursor, int64_t offset, int whence);

// Reads `bytes` of the source from `offset` into `out`, on several threads for a long
// stretch: the bytes read up to the first short read, or -1 when the load was cancelled.
int64_t ReadFileStretch(const StoreSource* source, int64_t offset, uint8_t* out, int64_t bytes);

// Called after every piece any decoder decodes, on the thread that decoded it; tests set it
// to make a load slow.
extern void (*StoreChunkHook)(void);
// Sets what the whole decode counts as, in the units the decoder will report.
void BeginStoreProgress(const StoreSource* source, int64_t totalUnits);
// Counts `units` more decoded: 0 to go on, -1 once the load has been cancelled.
int ReportStoreProgress(const StoreSource* source, int64_t units);
// True once the load has been cancelled.
bool IsStoreLoadCancelled(const StoreSource* source);

struct PcmBuffer {
  uint8_t* Bytes;
  int64_t Size;
  int64_t Capacity;
};

// The frames a header or a stream's last timestamp states, where `fileBytes` of compressed
// data can plausibly hold them at the lowest bit rate a codec is used at; else 0, the length
// unknown, so that a damaged or lying field cannot refuse a playable file.
int64_t BelieveStatedFrames(int64_t frames, int64_t blockBytes, int64_t fileBytes);
// Reserves room for the frames a header promises (believed, as above), within the load's
// budget; a failed hint is not an error, growth covers it.
void HintPcmBuffer(PcmBuffer* buffer, int64_t promisedFrames, int64_t blockBytes);
// Makes room for `freeBytes` more bytes past Size: 0, or -1 when memory or the load's budget
// runs out (the budget reported).
int ReservePcmBuffer(PcmBuffer* buffer, int64_t freeBytes);
// Hands the buffer, trimmed to its whole frames, to a new store (16-bit integer PCM).
SampleStoreHandle FinishPcmBuffer(PcmBuffer* buffer, uint16_t channels, uint32_t sampleRate);
void FreePcmBuffer(PcmBuffer* buffer);

// Each decoder reads the source from its start.
SampleStoreHandle ReadWaveStore(const StoreSource* source);
SampleStoreHandle DecodeVorbisStore(const StoreSource* source);
SampleStoreHandle DecodeOpusStore(const StoreSource* source);
SampleStoreHandle DecodeFfmpegStore(const StoreSource* source);

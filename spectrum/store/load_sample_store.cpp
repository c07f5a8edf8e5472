// LoadSampleStore: opens the dropped file once and offers it to each decoder in turn, the
// file's name playing no part in the choice, and keeps why the last load failed.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/regular_file.h"
#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/load_failure.h"
#include "spectrum/store/internal/load_progress.h"
#include "spectrum/store/internal/store_decoder.h"
#include "spectrum/store/internal/store_source.h"

namespace {

typedef SampleStoreHandle (*StoreDecoder)(const StoreSource* source);

const StoreDecoder kDecoders[] = {ReadWaveStore, DecodeVorbisStore, DecodeOpusStore, DecodeFfmpegStore};

// The notes of the load running on this thread (decoders may run their own threads too),
// and the outcome of the last load, which another thread may read once that load has ended.
thread_local StoreLoadFailure NotedFailure = STORE_LOAD_OK;
thread_local char NotedFailureText[200] = "";  // a decoder's own words for the failure, if any
thread_local char NotedRemark[200] = "";
char LastLoadRemark[200] = "";
StoreLoadFailure LastLoadFailure = STORE_LOAD_OK;
int LastLoadError = 0;
char LastLoadFailureText[200] = "no failure";

const char* DescribeLoadFailure(StoreLoadFailure failure, int error) {
  switch (failure) {
    case STORE_LOAD_OK: return "no failure";
    case STORE_LOAD_UNREADABLE: return strerror(error);
    case STORE_LOAD_NOT_REGULAR: return "not a regular file";
    case STORE_LOAD_EMPTY: return "the file is empty";
    case STORE_LOAD_NO_DECODER: return "no decoder for what it holds";
    case STORE_LOAD_DAMAGED: return "damaged: it cannot be decoded";
    case STORE_LOAD_OUT_OF_MEMORY: return "out of memory for its samples";
    case STORE_LOAD_NO_FREE_STORE: return "too many sound files are held";
    case STORE_LOAD_CANCELLED: return "the load was called off";
  }
  return "unknown failure";
}

// Whether the first bytes are the signature of a sound file format (a container, a tag or an
// MPEG audio frame): a file that begins so but decodes to nothing is damaged.
bool BeginsLikeSoundFile(int fd) {
  unsigned char head[12] = {};
  if (pread(fd, head, sizeof head, 0) < 4) return false;
  auto at = [&head](size_t offset, const char* tag) { return memcmp(head + offset, tag, strlen(tag)) == 0; };
  if ((at(0, "RIFF") || at(0, "RF64") || at(0, "BW64")) && at(8, "WAVE")) return true;
  if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return true;
  for (const char* tag : {"OggS", "fLaC", "ID3", "caff", "wvpk", "MAC ", ".snd", "#!AMR"})
    if (at(0, tag)) return true;
  return at(4, "ftyp") || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0);
}

// A failed open (or set-up of the opened file): keeps its errno, closes what was opened.
SampleStoreHandle FailToOpen(int error, int fd) {
  LastLoadError = error;
  if (fd >= 0) close(fd);
  return NoteStoreLoadFailure(STORE_LOAD_UNREADABLE);
}

// Opens the file and offers it to each decoder in turn: the handle, or -1 with a note of why.
SampleStoreHandle LoadFromPath(const char* path, SampleStoreLoadWatch* watch) {
  LastLoadError = 0;
  if (path == nullptr) return FailToOpen(EINVAL, -1);
  // Only a regular file has an end to stop at: a directory cannot be read, and a pipe or a
  // device could block the main thread for ever.
  int64_t fileBytes = 0;
  int fd = OpenRegularFile(path, &fileBytes);
  if (fd == REGULAR_FILE_NOT_REGULAR) return NoteStoreLoadFailure(STORE_LOAD_NOT_REGULAR);
  if (fd < 0) return FailToOpen(errno, -1);
  if (fileBytes <= 0) {
    close(fd);
    return NoteStoreLoadFailure(STORE_LOAD_EMPTY);
  }
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) return FailToOpen(errno, fd);
  BeginLoadBudget();
  StoreSource source = {file, fileBytes, watch};
  SampleStoreHandle handle = STORE_DECODER_DECLINED;
  for (StoreDecoder decoder : kDecoders) {
    handle = decoder(&source);
    if (handle != STORE_DECODER_DECLINED) break;
  }
  if (handle == STORE_DECODER_DECLINED && NotedFailure == STORE_LOAD_OK)
    NoteStoreLoadFailure(BeginsLikeSoundFile(fd) ? STORE_LOAD_DAMAGED : STORE_LOAD_NO_DECODER);
  fclose(file);
  if (IsStoreLoadCancelled(&source)) {
    ReleaseSampleStore(handle);
    return NoteStoreLoadFailure(STORE_LOAD_CANCELLED);
  }
  return handle < 0 ? -1 : handle;
}

}  // namespace

SampleStoreHandle LoadSampleStore(const char* path) { return LoadSampleStoreWatched(path, nullptr); }

SampleStoreHandle LoadSampleStoreWatched(const char* path, SampleStoreLoadWatch* watch) {
  // The memory a store let go of just before is counted as free only once it is.
  WaitForSampleBlockFrees();
  NotedFailure = STORE_LOAD_OK;
  NotedFailureText[0] = '\0';
  NotedRemark[0] = '\0';
  SampleStoreHandle handle = LoadFromPath(path, watch);
  // A failure that no step explained leaves the file counted as damaged.
  if (handle < 0 && NotedFailure == STORE_LOAD_OK) NotedFailure = STORE_LOAD_DAMAGED;
  LastLoadFailure = handle >= 0 ? STORE_LOAD_OK : NotedFailure;
  // Every failure for want of memory says how much was needed or available.
  const char* text = LastLoadFailure == STORE_LOAD_OUT_OF_MEMORY
                         ? DescribeLoadMemoryFailure()
                         : DescribeLoadFailure(LastLoadFailure, LastLoadError);
  if (handle < 0 && NotedFailureText[0] != '\0') text = NotedFailureText;
  snprintf(LastLoadFailureText, sizeof LastLoadFailureText, "%s", text);
  snprintf(LastLoadRemark, sizeof LastLoadRemark, "%s", handle >= 0 ? NotedRemark : "");
  return handle;
}

StoreLoadFailure GetLastLoadFailure(void) { return LastLoadFailure; }

int GetLastLoadError(void) { return LastLoadError; }

const char* GetLastLoadFailureText(void) { return LastLoadFailureText; }

const char* GetLastLoadRemark(void) { return LastLoadRemark; }

void NoteStoreLoadRemark(const char* text) { snprintf(NotedRemark, sizeof NotedRemark, "%s", text); }

int NoteStoreLoadFailure(StoreLoadFailure failure) {
  NotedFailure = failure;
  return -1;
}

int NoteStoreLoadFailureText(StoreLoadFailure failure, const char* text) {
  snprintf(NotedFailureText, sizeof NotedFailureText, "%s", text);
  return NoteStoreLoadFailure(failure);
}

// A copy read back through the store and compared with the file it copies.
#include "tools/loop/commands/internal/export_check.h"

#include <cstdio>
#include <cstring>

#include "tools/loop/tags/loop_export.h"

namespace {

// Loads the exported copy again and accepts it only if its format, frame count and sample bytes
// all match the original. The checks run in that order because the byte comparison takes its sizes
// from the original alone and would read past the samples of a shorter copy. The first mismatch
// ends the checks and is described in the caller's problem buffer.
bool HaveSameFormat(const SampleStore* a, const SampleStore* b) {
  return a->FormatTag == b->FormatTag && a->Channels == b->Channels && a->SampleRate == b->SampleRate &&
         a->BitsPerSample == b->BitsPerSample && a->BlockSize == b->BlockSize;
}

// The first frame at which the two stores' bytes differ, or -1.
int64_t FindFirstDifferentFrame(const SampleStore* a, const SampleStore* b) {
  size_t bytes = static_cast<size_t>(a->FrameCount) * a->BlockSize;
  if (memcmp(a->Samples, b->Samples, bytes) == 0) return -1;
  // The loop needs no bound, since memcmp has already found a difference within these frames. With
  // a BlockSize of 4, frame 3 compares bytes 12 to 15.
  for (int64_t frame = 0;; ++frame) {
    size_t at = static_cast<size_t>(frame) * a->BlockSize;
    if (memcmp(a->Samples + at, b->Samples + at, a->BlockSize) != 0) return frame;
  }
}

}  // namespace

int CheckExportedCopy(const SampleStore* original, const std::string& copyPath, char* problem) {
  SampleStoreHandle handle = LoadSampleStore(copyPath.c_str());
  const SampleStore* copy = GetSampleStore(handle);
  int64_t different = -1;
  bool same = false;
  if (copy == nullptr) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "the copy cannot be read back: %s",
             GetLastLoadFailureText());
  } else if (!HaveSameFormat(original, copy)) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "the copy reads back in another sample format");
  } else if (copy->FrameCount != original->FrameCount) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "the copy reads back as %lld frames, not %lld",
             static_cast<long long>(copy->FrameCount), static_cast<long long>(original->FrameCount));
  } else if ((different = FindFirstDifferentFrame(original, copy)) >= 0) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES,
             "the copy's audio differs from the file's from frame %lld on",
             static_cast<long long>(different));
  } else {
    same = true;
  }
  // Every branch ends up here, so the handle is given back on failure too, and only after the last
  // read through copy.
  ReleaseSampleStore(handle);
  return same ? 0 : -1;
}

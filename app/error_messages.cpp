// The player's messages on stderr, each one line beginning "Tamsurel: ": they name the file and
// the reason, and come once for each drop or each change in how the loop file reads.
#include "app/internal/error_messages.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/loop/loop_file.h"
#include "base/message_text.h"

static bool LoopFileWasRead = false;
static bool LoopFileMissingReported = false;
static LoopFileStatus ReportedLoopFileStatus = {LOOP_FILE_READ, 0, 0};
static bool EmptySectionReported = false;
static int64_t ReportedEmptyStartMs = 0;
static int64_t ReportedEmptyEndMs = 0;

void ResetErrorMessages(void) {
  LoopFileWasRead = false;
  LoopFileMissingReported = false;
  ReportedLoopFileStatus = {LOOP_FILE_READ, 0, 0};
  EmptySectionReported = false;
  ReportedEmptyStartMs = 0;
  ReportedEmptyEndMs = 0;
}

void ReportDroppedFileFailure(const char* path, SampleStoreHandle store, SoundHandle sound) {
  const SampleStore* samples = GetSampleStore(store);
  // A load called off by closing the window needs no word.
  if (samples == nullptr && GetLastLoadFailure() == STORE_LOAD_CANCELLED) return;
  if (samples == nullptr) {
    // The reason may name a file too: a library that did not load.
    fprintf(stderr, "Tamsurel: cannot load '%s': %s\n", EscapeControlCharacters(path).c_str(),
            EscapeControlCharacters(GetLastLoadFailureText()).c_str());
  } else if (sound < 0) {
    fprintf(stderr,
            "Tamsurel: cannot play '%s': no sound can be made of %u channels of %u-bit samples at %u Hz\n",
            EscapeControlCharacters(path).c_str(), static_cast<unsigned>(samples->Channels),
            static_cast<unsigned>(samples->BitsPerSample), static_cast<unsigned>(samples->SampleRate));
  } else if (GetLastLoadRemark()[0] != '\0') {
    fprintf(stderr, "Tamsurel: '%s': %s\n", EscapeControlCharacters(path).c_str(), GetLastLoadRemark());
  }
}

// The working directory for a message, escaped, or words for it.
static std::string GetMessageDirectory(void) {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) != nullptr ? EscapeControlCharacters(path) : "the working directory";
}

// The file is read on every pass: only a change is worth a line, and a missing file only once.
void ReportLoopFileStatus(void) {
  LoopFileStatus status = GetLoopSectionFileStatus();
  bool changed = status.State != ReportedLoopFileStatus.State || status.Error != ReportedLoopFileStatus.Error;
  ReportedLoopFileStatus = status;
  if (status.State == LOOP_FILE_READ) LoopFileWasRead = true;
  bool missing = status.State == LOOP_FILE_MISSING;
  if (status.State == LOOP_FILE_READ || !changed || (missing && LoopFileMissingReported)) return;
  std::string directory = GetMessageDirectory();
  if (missing && LoopFileWasRead) {
    fprintf(stderr, "Tamsurel: \"%s\" is gone from %s: the loop section last read stays\n",
            LOOP_SECTION_FILE_NAME, directory.c_str());
  } else if (missing) {
    fprintf(stderr, "Tamsurel: no \"%s\" in %s: the loop section is 0 to 0 until one appears\n",
            LOOP_SECTION_FILE_NAME, directory.c_str());
  } else {
    const char* why = status.State == LOOP_FILE_NOT_REGULAR ? "not a regular file" : strerror(status.Error);
    fprintf(stderr, "Tamsurel: cannot read \"%s\" in %s: %s\n", LOOP_SECTION_FILE_NAME, directory.c_str(),
            why);
  }
  LoopFileMissingReported = LoopFileMissingReported || missing;
}

// A missing or unreadable file has its own line, and a sound of no length has no section at all.
void ReportEmptyLoopSection(const LoopSection* section, int64_t totalMs) {
  LoopFileStatus status = GetLoopSectionFileStatus();
  bool empty = status.State == LOOP_FILE_READ && totalMs > 0 && section->LoopEndMs <= section->LoopStartMs;
  if (!empty) {
    EmptySectionReported = false;
    return;
  }
  if (EmptySectionReported && ReportedEmptyStartMs == section->LoopStartMs &&
      ReportedEmptyEndMs == section->LoopEndMs)
    return;
  EmptySectionReported = true;
  ReportedEmptyStartMs = section->LoopStartMs;
  ReportedEmptyEndMs = section->LoopEndMs;
  std::string directory = GetMessageDirectory();
  char stopped[96] = "";
  if (status.ValuesRead < 6)
    snprintf(stopped, sizeof stopped, " (the reading ended after %d of the six values)", status.ValuesRead);
  fprintf(
      stderr,
      "Tamsurel: \"%s\" in %s gives no loop section: its end, %lld ms, is not after its start, %lld ms%s\n",
      LOOP_SECTION_FILE_NAME, directory.c_str(), static_cast<long long>(section->LoopEndMs),
      static_cast<long long>(section->LoopStartMs), stopped);
}

// The player's messages on stderr, each one line beginning "Tamsurel: ": they name the file and
// the reason, and come once for each drop or each change in how the loop file reads.
#include "app/internal/error_messages.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "app/loop/loop_file.h"

static bool LoopFileWasRead = false;
static bool LoopFileMissingReported = false;
static LoopFileStatus ReportedLoopFileStatus = {LOOP_FILE_READ, 0};

void ResetErrorMessages(void) {
  LoopFileWasRead = false;
  LoopFileMissingReported = false;
  ReportedLoopFileStatus = {LOOP_FILE_READ, 0};
}

void ReportDroppedFileFailure(const char* path, SampleStoreHandle store, SoundHandle sound) {
  const SampleStore* samples = GetSampleStore(store);
  // A load called off by closing the window needs no word.
  if (samples == nullptr && GetLastLoadFailure() == STORE_LOAD_CANCELLED) return;
  if (samples == nullptr) {
    fprintf(stderr, "Tamsurel: cannot load '%s': %s\n", path, GetLastLoadFailureText());
  } else if (sound < 0) {
    fprintf(stderr,
            "Tamsurel: cannot play '%s': no sound can be made of %u channels of %u-bit samples at %u Hz\n",
            path, unsigned(samples->Channels), unsigned(samples->BitsPerSample),
            unsigned(samples->SampleRate));
  }
}

// The file is read on every pass: only a change is worth a line, and a missing file only once.
void ReportLoopFileStatus(void) {
  LoopFileStatus status = GetLoopSectionFileStatus();
  bool changed = status.State != ReportedLoopFileStatus.State || status.Error != ReportedLoopFileStatus.Error;
  ReportedLoopFileStatus = status;
  if (status.State == LOOP_FILE_READ) LoopFileWasRead = true;
  bool missing = status.State == LOOP_FILE_MISSING;
  if (status.State == LOOP_FILE_READ || !changed || (missing && LoopFileMissingReported)) return;
  char directory[PATH_MAX];
  if (getcwd(directory, sizeof directory) == nullptr)
    snprintf(directory, sizeof directory, "the working directory");
  if (missing && LoopFileWasRead) {
    fprintf(stderr, "Tamsurel: \"%s\" is gone from %s: the loop section last read stays\n",
            LOOP_SECTION_FILE_NAME, directory);
  } else if (missing) {
    fprintf(stderr, "Tamsurel: no \"%s\" in %s: the loop section is 0 to 0 until one appears\n",
            LOOP_SECTION_FILE_NAME, directory);
  } else {
    const char* why = status.State == LOOP_FILE_NOT_REGULAR ? "not a regular file" : strerror(status.Error);
    fprintf(stderr, "Tamsurel: cannot read \"%s\" in %s: %s\n", LOOP_SECTION_FILE_NAME, directory, why);
  }
  LoopFileMissingReported = LoopFileMissingReported || missing;
}

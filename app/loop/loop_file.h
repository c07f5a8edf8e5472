// The rules of "spectrum loop time.csv": reading its six values into a loop section and making
// the loop start and end from them. No media code, so that the player and the loop tool share it.
#pragma once

#include <cstdint>

// Name of the loop-section file, looked up in the working directory.
#define LOOP_SECTION_FILE_NAME "spectrum loop time.csv"

enum {
  LOOP_SECTION_READ_LIMIT = 65536,  // bytes read from one opening at most; the rest counts as absent
};

// The six values of the file and the bounds made from them.
struct LoopSection {
  int32_t StartMinutes;
  int32_t StartSeconds;
  int32_t StartMilliseconds;
  int32_t EndMinutes;
  int32_t EndSeconds;
  int32_t EndMilliseconds;
  int64_t LoopStartMs;
  int64_t LoopEndMs;
  int64_t PreviousLoopStartMs;  // LoopStartMs at the end of the previous playing pass
};

// Opens the file and reads the six values into `section` by the reading rules (a value a read
// does not produce keeps what it held); returns the opening, which the caller keeps until it is
// done and then closes with CloseLoopSectionFile (-1 when it failed).
int ReadLoopSectionFile(LoopSection* section);
void CloseLoopSectionFile(int opening);

// How the last ReadLoopSectionFile found the file, for a caller that tells the user; the rules
// themselves never report anything. Error is the errno of a failed open or read, else 0.
enum LoopFileState {
  LOOP_FILE_READ = 0,     // opened and read (what the text held is the reading rules' business)
  LOOP_FILE_MISSING,      // no file of that name
  LOOP_FILE_NOT_REGULAR,  // a directory, a pipe or a device of that name
  LOOP_FILE_UNREADABLE,   // there, but the open or a read failed
};
struct LoopFileStatus {
  LoopFileState State;
  int Error;
};
LoopFileStatus GetLoopSectionFileStatus(void);

// Sets LoopStartMs and LoopEndMs of `section` from its six values, clamped against the total time.
void ComputeLoopSectionBounds(LoopSection* section, int64_t totalMs);

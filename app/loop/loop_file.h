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
  // The line "frames START END" after the six values: the loop's first frame and the first
  // frame after it. Set by each read that takes all six values afresh and then finds the line;
  // every other read clears FramesRead, so a pair never outlives the values it was written with.
  bool FramesRead;
  int64_t FramesStart;
  int64_t FramesEnd;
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
  int ValuesRead;  // of the six, the ones the read took
};
LoopFileStatus GetLoopSectionFileStatus(void);

// Sets LoopStartMs and LoopEndMs of `section` from its six values, clamped against the total time.
void ComputeLoopSectionBounds(LoopSection* section, int64_t totalMs);

// Whether the frames pair of the last read holds for a sound of `frameCount` frames at
// `sampleRate` whose bounds ComputeLoopSectionBounds has set: read afresh, inside the data,
// and inside the milliseconds the six values give, floor(START x 1000 / rate) being the
// start and ceil(END x 1000 / rate) the end (or END the end of the data for an end clamped
// there; an END in the data's last partial millisecond rounds up past the total time, and the
// six values' end, clamped back, must be that millisecond). Then the sound loops over exactly
// [FramesStart, FramesEnd).
bool HasLoopSectionFrames(const LoopSection* section, uint32_t sampleRate, int64_t frameCount);

// The frames that a sound of `frameCount` frames at `sampleRate` loops over once
// ComputeLoopSectionBounds has set the bounds, as the player's sound plays them: the frames
// pair where it holds, else the bounds landed by the rules of base/frame_time.h, a section with
// no length wrapping at the end of the data. The sound plays [*startFrame, *endFrame) round.
void LandLoopSectionFrames(const LoopSection* section, uint32_t sampleRate, int64_t frameCount,
                           int64_t* startFrame, int64_t* endFrame);

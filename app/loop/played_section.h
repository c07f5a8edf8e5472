// What the player plays of a sound for the current directory's loop file, worked out as the
// player works it out: its bounds from the six values and the total time, and the frames the
// sound wraps between.
#pragma once

#include <cstdint>

#include "app/loop/loop_file.h"
#include "base/frame_time.h"

struct PlayedSection {
  uint32_t SampleRate;
  int64_t FrameCount;
  int64_t TotalMs;
  LoopFileStatus LoopFile;  // how the read found the loop file
  LoopSection Section;
  bool FramesPair;     // the loop file's frames pair holds, and gives the two frames
  int64_t StartFrame;  // the sound plays [StartFrame, EndFrame) over and over
  int64_t EndFrame;
};

// Reads the loop file of the working directory as the player's first read of a run does.
void ReadPlayedSection(uint32_t sampleRate, int64_t frameCount, PlayedSection* played);

// Whether the player loops the section; when not, it restarts from the start at every pass.
bool IsSectionLooped(const PlayedSection* played);

// The round that the player's --seam plays of the loop [start, end) with `sideFrames` frames on
// each side of the wrap: from First to the loop end, then from the loop start to SkipFrom, where
// playback skips on to First. A loop no longer than two sides plays whole, from First.
struct SeamRound {
  int64_t First;     // sideFrames before the end, or the start for a loop shorter than that
  int64_t SkipFrom;  // sideFrames after the start, or First for a loop that plays whole
};
SeamRound GetSeamRound(int64_t startFrame, int64_t endFrame, int64_t sideFrames);

// Writes a frame-exact loop file for the loop [startFrame, endFrame) at `sampleRate`: the six
// values floor(start x 1000 / rate) and ceil(end x 1000 / rate), which the pair lies inside,
// then "frames START END". Its length, as snprintf gives it.
int FormatLoopSectionText(int64_t startFrame, int64_t endFrame, uint32_t sampleRate, char* text,
                          int textBytes);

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

// Writes a frame-exact loop file for the loop [startFrame, endFrame) at `sampleRate`: the six
// values floor(start x 1000 / rate) and ceil(end x 1000 / rate), which the pair lies inside,
// then "frames START END". Its length, as snprintf gives it.
int FormatLoopSectionText(int64_t startFrame, int64_t endFrame, uint32_t sampleRate, char* text,
                          int textBytes);

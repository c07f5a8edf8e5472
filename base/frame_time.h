// Milliseconds and sample frames: the conversions and the rules by which a loop start and a
// loop end land on a frame. The mixer, the play clock and the loop tool all go through these,
// so the tool always names the frames the player plays. Exact for every 64-bit input.
#pragma once

#include <cstdint>

// floor(ms x rate / 1000): the frame a start or a seek at `ms` lands on, held to the 64-bit
// range; 0 for a rate of 0 or less.
int64_t ConvertMsToFrames(int64_t ms, int64_t rate);
// ceil(ms x rate / 1000): the frame an end at `ms` lands on, the first whose time reaches it,
// held likewise.
int64_t ConvertEndMsToFrames(int64_t ms, int64_t rate);
// floor(frames x 1000 / rate), held to the 64-bit range likewise.
int64_t ConvertFramesToMs(int64_t frames, int64_t rate);
// ceil(frames x 1000 / rate): the first millisecond whose time a loop end at `frames` reaches.
int64_t ConvertEndFramesToMs(int64_t frames, int64_t rate);

// The frame a loop pass starts from for a loop start at `frame` or at `ms`: frame 0 for one
// outside the data.
int64_t LandLoopStartFrame(int64_t frame, int64_t frameCount);
int64_t LandLoopStartMs(int64_t ms, int64_t rate, int64_t frameCount);
// The frame a loop pass ends before for a loop end at `ms`: an end at or past the total time
// is the end of the data, so the loop there stays the data's own.
int64_t LandLoopEndMs(int64_t ms, int64_t rate, int64_t frameCount);
// Where a pass from `startFrame` wraps: `endFrame`, unless that lies at or before the start or
// past the data, and then the end of the data.
int64_t ResolveLoopWrapFrame(int64_t startFrame, int64_t endFrame, int64_t frameCount);

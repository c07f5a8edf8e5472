// Where SDL_mixer 2.6 wraps an Ogg Opus loop: its reader cuts the packet that runs past the
// loop end by the overrun counted in bytes rather than frames, so it wraps early unless the
// end falls where that cut lands on it.
#pragma once

#include <cstdint>

#include "tools/loop/tags/tag_fields.h"

// The chunk of frames a game opens SDL_mixer's audio with, the most one read takes.
enum { SDL_MIXER_CHUNK_FRAMES = 2048 };

// The frame SDL_mixer wraps before, reading on from `readFrom` (0 on the first pass, the loop
// start after each wrap) towards the loop end `loopEnd` that its tags give; -1 where the
// packets do not reach it.
int64_t FindSdlOpusWrap(const OpusPacketEnds* packets, int64_t readFrom, int64_t loopEnd);
// The loop end to write so that SDL_mixer wraps before `endFrame` on every pass of a loop from
// `startFrame`, or -1 where no loop end makes it.
int64_t PlanSdlOpusLoopEnd(const OpusPacketEnds* packets, int64_t startFrame, int64_t endFrame);

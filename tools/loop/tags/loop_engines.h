// The engines a loop is exported for and checked against: how each reads a loop from a file's
// tags, one row each, so that a new engine is a new row. From a row come both what `show`
// says the engine plays and the tags `export --for` writes. Each row follows the engine's own
// public source, faults included, in the version its comment names.
#pragma once

#include <cstdint>

#include "tools/loop/tags/loop_export.h"
#include "tools/loop/tags/tag_fields.h"

enum {
  ENGINE_REASON_BYTES = 240,
  ENGINE_RULE_LIMIT = 5,
  ENGINE_NAME_LIMIT = 5,
};

// How an engine turns a tag's text into frames (internal/engine_values.h reads each).
enum EngineValueForm {
  ENGINE_VALUE_TAG,          // as the tool reads it: a sample count or a [[H:]M:]S[.fraction] time
  ENGINE_VALUE_SAMPLES,      // the tool's reading of digits alone: a sample count
  ENGINE_VALUE_DIGITS,       // the digits just after the "=", what follows them ignored; none: not read
  ENGINE_VALUE_NUMBER,       // as C's strtol takes it: blanks, a sign, digits, the rest ignored; none is 0
  ENGINE_VALUE_SDL_TIME,     // SDL_mixer's _Mix_ParseTime: a number as strtoll takes it, or H:M:S.fraction
  ENGINE_VALUE_ZMUSIC_TIME,  // ZMusic's S_ParseTimeTag: digits, or [[H:]M:]S[.mmm]; anything else: not read
};

// How a row reads the fields of one container.
enum EngineFieldFlag {
  ENGINE_ANY_CASE = 1,                  // names in any case; else exactly as given
  ENGINE_SEPARATOR_DROPPED = 2,         // a "_" or "-" after LOOP is dropped before names are compared
  ENGINE_LENGTH_AS_NUMBER = 4,          // the length read as strtoll reads it, whatever the other values
  ENGINE_NO_START_IS_ZERO = 8,          // an end or a length without a start: the loop starts at 0
  ENGINE_NO_END_IS_THE_END = 16,        // a start without an end or a length: the loop runs to the end
  ENGINE_END_CLAMPED = 32,              // an end past the file's end is its end
  ENGINE_ZERO_START_OFF = 64,           // a start of 0, or a length of 0, turns looping off
  ENGINE_START_ONLY = 128,              // only a start: the loop runs to the end of the file
  ENGINE_LAST_OF_END_AND_LENGTH = 256,  // both read: the one written last counts; else the length
  ENGINE_OPUS_CUT_IN_BYTES = 512,       // SDL_mixer's cut of the last Opus packet (internal/sdl_opus_wrap.h)
};

// The names are those the engine compares, null after the last.
struct EngineFieldRule {
  TagContainer Container;
  const char* Starts[ENGINE_NAME_LIMIT];
  const char* Lengths[ENGINE_NAME_LIMIT];
  const char* Ends[ENGINE_NAME_LIMIT];  // the first frame after the loop
  EngineValueForm Values;
  unsigned Flags;
};

// How a row reads a WAVE file's smpl loop end.
enum EngineSmplEnd {
  ENGINE_SMPL_NONE = 0,
  ENGINE_SMPL_LAST_FRAME,          // the stored end is the loop's last frame
  ENGINE_SMPL_LAST_FRAME_OR_DATA,  // the same, but an end at the file's length is that length, of a lone loop
  ENGINE_SMPL_NEXT_FRAME,          // the stored end is the first frame after the loop
};

struct LoopEngine {
  const char* Name;  // as --for takes it
  const char* Title;
  EngineFieldRule Rules[ENGINE_RULE_LIMIT];
  int RuleCount;
  EngineSmplEnd Smpl;
  TagContainer ConvertTo[ENGINE_RULE_LIMIT];  // those whose loops it plays exactly, for a refusal
  bool Shown;                                 // listed by show; the tool's own form is not an engine's
};

extern const LoopEngine kLoopEngines[];
extern const int kLoopEngineCount;

// The row of --for NAME, or null.
const LoopEngine* FindLoopEngine(const char* name);

// What an engine plays from a file: a loop, or none with the reason.
struct EngineLoop {
  bool Loops;
  int64_t StartFrame;
  int64_t EndFrame;                  // the frame it wraps before, wherever its tags put the end
  char Reason[ENGINE_REASON_BYTES];  // why there is none, or a note on the loop (empty: none)
};

void ReadEngineLoop(const LoopEngine* engine, const TagFile* file, uint32_t sampleRate, int64_t frameCount,
                    EngineLoop* loop);
// The tags that make the engine wrap from `endFrame` back to `startFrame` in `container`
// (whose Opus packets, for that container, are `opus`): 0, or -1 with the reason and what
// would work in `problem` when no tags it reads from this container make it.
int PlanEngineLoop(const LoopEngine* engine, TagContainer container, const OpusPacketEnds* opus,
                   int64_t startFrame, int64_t endFrame, int64_t frameCount, LoopTagPlan* plan,
                   char* problem);

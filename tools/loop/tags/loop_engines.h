// The engines a loop is exported for and checked against: how each reads a loop from a file's
// tags, one row each, so that a new engine is a new row. From a row come both what `show`
// says the engine plays and the tags `export --for` writes.
#pragma once

#include <cstdint>

#include "tools/loop/tags/loop_export.h"
#include "tools/loop/tags/tag_fields.h"

enum {
  ENGINE_REASON_BYTES = 200,
  ENGINE_RULE_LIMIT = 5,
};

// How a row reads the fields of one container.
enum EngineFieldFlag {
  ENGINE_ANY_CASE = 1,                 // names in any case; else exactly as given
  ENGINE_TIMES = 2,                    // HH:MM:SS.mmm as well as sample counts
  ENGINE_ZERO_START_OFF = 4,           // a start of 0, or a length of 0, turns looping off
  ENGINE_START_ONLY = 8,               // only a start: the loop runs to the end of the file
  ENGINE_LAST_OF_END_AND_LENGTH = 16,  // both read: the one written last counts
};

struct EngineFieldRule {
  TagContainer Container;
  const char* Start;
  const char* OtherStart;  // null: one name only
  const char* Length;      // null: no length is read
  const char* End;         // the first frame after the loop; null: no end is read
  const char* OtherEnd;
  unsigned Flags;
};

// How a row reads a WAVE file's smpl loop end.
enum EngineSmplEnd {
  ENGINE_SMPL_NONE = 0,
  ENGINE_SMPL_LAST_FRAME,          // the stored end is the loop's last frame
  ENGINE_SMPL_LAST_FRAME_OR_DATA,  // the same, but an end at the file's length is that length
  ENGINE_SMPL_NEXT_FRAME,          // the stored end is the first frame after the loop
};

struct LoopEngine {
  const char* Name;  // as --for takes it
  const char* Title;
  EngineFieldRule Rules[ENGINE_RULE_LIMIT];
  int RuleCount;
  EngineSmplEnd Smpl;
  const char* ConvertTo;  // the containers it reads loops from, for a refusal
  bool Shown;             // listed by show; the tool's own form is not an engine's
};

extern const LoopEngine kLoopEngines[];
extern const int kLoopEngineCount;

// The row of --for NAME, or null.
const LoopEngine* FindLoopEngine(const char* name);

// What an engine plays from a file: a loop, or none with the reason.
struct EngineLoop {
  bool Loops;
  int64_t StartFrame;
  int64_t EndFrame;
  char Reason[ENGINE_REASON_BYTES];  // why there is none, or a note on the loop (empty: none)
};

void ReadEngineLoop(const LoopEngine* engine, const TagFile* file, uint32_t sampleRate, int64_t frameCount,
                    EngineLoop* loop);
// The tags that give the engine [startFrame, endFrame) in `container`: 0, or -1 with the reason
// and what would work in `problem` when it cannot read this loop from this container.
int PlanEngineLoop(const LoopEngine* engine, TagContainer container, int64_t startFrame, int64_t endFrame,
                   int64_t frameCount, LoopTagPlan* plan, char* problem);

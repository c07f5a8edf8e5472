// Loop points as sound files carry them: Vorbis comments, ID3 TXXX frames and WAVE smpl loops,
// each read into a start frame and an end frame, with the reason when a tag cannot be used.
#pragma once

#include <cstdint>

enum {
  LOOP_TAG_SOURCE_LIMIT = 16,
  LOOP_TAG_NAME_BYTES = 48,
  LOOP_TAG_PROBLEM_BYTES = 160,
  QUOTED_TAG_BYTES = 32,
};

// One place in a file that names a loop. EndFrame is the first frame after the loop.
struct LoopTagSource {
  char Name[LOOP_TAG_NAME_BYTES];
  int64_t StartFrame;
  int64_t EndFrame;
  char Problem[LOOP_TAG_PROBLEM_BYTES];  // empty when the loop is usable
};

struct LoopTags {
  int Count;
  LoopTagSource Sources[LOOP_TAG_SOURCE_LIMIT];
};

// The tag texts of one source; null where a name is absent.
struct LoopTagTexts {
  const char* Start;   // LOOPSTART or LOOP_START
  const char* Length;  // LOOPLENGTH
  const char* End;     // LOOPEND or LOOP_END, the first frame after the loop
};

// Reads every loop the file at `path` names, judged against the file's rate and length:
// 0, or -1 when the file cannot be opened.
int ReadLoopTags(const char* path, uint32_t sampleRate, int64_t frameCount, LoopTags* tags);
// The same for fields already read.
struct TagFile;
void FindLoopTags(const TagFile* file, uint32_t sampleRate, int64_t frameCount, LoopTags* tags);

// Adds a source made from the texts when any of them is there: sample counts or
// HH:MM:SS.mmm times; a missing length and end mean the loop runs to the end of the file.
void AddLoopTagTexts(LoopTags* tags, const char* name, const LoopTagTexts* texts, uint32_t sampleRate,
                     int64_t frameCount);
// One tag's text in frames: a sample count, or a [[H:]M:]S[.fraction] time at `sampleRate`
// floored to a frame. True on success, else false with the reason, naming `label`, in `problem`.
bool ParseTagFrames(const char* label, const char* text, uint32_t sampleRate, int64_t* frames, char* problem);
// Adds a source of known frames, checked against the file's length like any other.
void AddLoopTagFrames(LoopTags* tags, const char* name, int64_t startFrame, int64_t endFrame,
                      int64_t frameCount);

// The start of a tag's text for a message, cut short to QUOTED_TAG_BYTES; whoever prints the
// message escapes it.
void QuoteTagText(const char* text, char* quoted);
// Whether a tag name is one of the loop names (any case), which an export replaces.
bool IsLoopTagName(const char* key);

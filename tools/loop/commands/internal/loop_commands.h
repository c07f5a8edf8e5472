// The subcommands of tamsurel-loop and what they share: the sound loaded through the store,
// and one-line messages on stderr. Each returns the program's exit status.
#pragma once

#include <cstdint>

#include "app/loop/played_section.h"
#include "spectrum/store/sample_store.h"
#include "tools/loop/tags/loop_tags.h"
#include "tools/loop/tags/tag_fields.h"

enum {
  LOOP_EXIT_SUCCESS = 0,
  LOOP_EXIT_NOT_READ = 1,  // no tags, or a file that cannot be read or written
  LOOP_EXIT_USAGE = 2,
};

// Prints the usage or the version when an argument asks for one: true, with the exit status.
bool AnswerLoopToolQuestion(int argc, char** argv, int* exitCode);
int RunShowCommand(const char* path);
int RunImportCommand(const char* path);
struct LoopEngine;
// Exports for `engine`, a row of the engine table.
int RunExportCommand(const char* path, const char* outPath, bool force, const LoopEngine* engine);
struct SeamOutputs;
int RunSeamCommand(const char* path, int64_t windowMs, const SeamOutputs* outputs);
struct LoopArguments;
int RunFindCommand(const LoopArguments* arguments);

// A sound decoded by the store, with its tags and the section the loop file gives for it.
struct LoopSound {
  SampleStoreHandle Handle;
  const SampleStore* Store;
  LoopTags Tags;
  TagFile Fields;  // the tags as the file holds them
  PlayedSection Played;
};

// Loads the sound at `path`, with its tags where `withTags`: 0, or -1 after saying why on stderr.
int LoadLoopSound(const char* path, bool withTags, LoopSound* sound);
void ReleaseLoopSound(LoopSound* sound);
// Prints "tamsurel-loop: " and the message as one line on stderr; returns `status`.
int ReportLoopFailure(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same for a message that stops nothing.
void ReportLoopNote(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Says on stderr that the loop file's frames pair does not fit the sound at `path`, where it
// Says that the loop file gives `path` no loop, and why: LOOP_EXIT_NOT_READ.
int ReportSectionNotLooped(const char* path, const PlayedSection* played);
// does not, and which frames the loop file's milliseconds give instead.
void WarnStaleFramesPair(const char* path, const PlayedSection* played);
// The first usable tagged loop, or null.
const LoopTagSource* FindUsableLoop(const LoopTags* tags);
// "frames S to E (m:ss.mmm to m:ss.mmm)" of a loop at `sampleRate`.
void FormatLoopFrames(int64_t startFrame, int64_t endFrame, uint32_t sampleRate, char* text, int textBytes);

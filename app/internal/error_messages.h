// What went wrong, said on stderr in one line each: a dropped file that gives no store or no
// sound, or that the store read otherwise than it says, and a loop-section file that is
// missing or cannot be read. The window shows none of it.
#pragma once

#include <cstdint>

#include "media/media.h"
#include "spectrum/store/sample_store.h"

// After a load of `path`: names the file and why when the store or the sound failed, or what
// the store read otherwise than the file says.
void ReportDroppedFileFailure(const char* path, SampleStoreHandle store, SoundHandle sound);
// After each read of the loop-section file: a missing file once per run, an unreadable one
// once each time it becomes unreadable.
void ReportLoopFileStatus(void);
// After the bounds of each read: a section that ends at or before its start, once each time
// it becomes so or moves.
struct LoopSection;
void ReportEmptyLoopSection(const LoopSection* section, int64_t totalMs);
// Forgets what was reported, for a new run.
void ResetErrorMessages(void);

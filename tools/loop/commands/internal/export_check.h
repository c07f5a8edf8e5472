// The check every export makes before its copy takes its place: the copy, read back through the
// store, must hold the file's frames, as many and byte for byte.
#pragma once

#include <string>

#include "spectrum/store/sample_store.h"

// 0 when the file at `copyPath` decodes to the frames of `original`; else -1 with what differs
// in `problem` (LOOP_EXPORT_PROBLEM_BYTES).
int CheckExportedCopy(const SampleStore* original, const std::string& copyPath, char* problem);

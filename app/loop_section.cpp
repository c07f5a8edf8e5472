// The player's loop section: the file's rules applied to the one section the run keeps, and the
// user told when the file is missing, cannot be read, or gives no section.
#include "app/internal/loop_section.h"
#include "app/internal/error_messages.h"
#include "app/internal/globals.h"

int ReadLoopSection(void) {
  int opening = ReadLoopSectionFile(&CurrentLoopSection);
  ReportLoopFileStatus();
  return opening;
}

void ComputeLoopBounds(int64_t totalMs) {
  ComputeLoopSectionBounds(&CurrentLoopSection, totalMs);
  ReportEmptyLoopSection(&CurrentLoopSection, totalMs);
}

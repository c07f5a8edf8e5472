// What a long find is doing, on stderr while it runs, when stderr is a terminal and the run
// has taken a second: one line, rewritten in place and cleared at the end.
#pragma once

void StartFindProgress(void);
// Sets the line's text (copied); any thread.
void SetFindProgress(const char* format, ...) __attribute__((format(printf, 1, 2)));
void StopFindProgress(void);

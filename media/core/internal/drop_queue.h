// The queue of dropped file paths that backends append to and the kit's drop calls take from.
#pragma once

// Appends one path behind those waiting: 0, or -1 when it is refused (queue full, or the path
// does not fit MEDIA_PATH_CAPACITY with its terminating zero; it is skipped, never cut).
int QueueDroppedPath(const char* path);
void ClearDropQueue(void);

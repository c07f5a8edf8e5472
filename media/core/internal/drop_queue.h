// The queue of dropped file paths that backends append to and the kit's drop calls take from,
// and what a drop brought that the queue could not take, said once a cause at each pump.
#pragma once

// Why QueueDroppedPath refused a path.
enum { DROP_QUEUE_FULL = -1, DROP_PATH_TOO_LONG = -2 };

// Appends one path behind those waiting: 0, else DROP_QUEUE_FULL, or DROP_PATH_TOO_LONG when
// it does not fit MEDIA_PATH_CAPACITY with its terminating zero (it is skipped, never cut).
int QueueDroppedPath(const char* path);
// Empties the queue and forgets what it refused.
void ClearDropQueue(void);

// A path a drop on the window brought: queued, or counted against the cause of its refusal.
// Nothing is queued or counted while the kit does not accept drops.
void OfferDroppedPath(const char* utf8Path);
// Counts an item a drop brought that names no file of this computer, as the drop gave it.
void NoteDroppedItemNotAFile(const char* item);
// Says on stderr what the drops since the last call could not queue, one line for each cause
// however many paths it holds, and forgets it.
void ReportRefusedDrops(void);

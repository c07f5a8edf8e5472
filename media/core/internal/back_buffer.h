// The 1920 x 1080 32-bit back buffer and its book-keeping of changed rows, shared by the
// rasteriser, the text drawer and the backends that present it.
#pragma once

#include <cstdint>

#include "media/media.h"

// Pixels 0x00RRGGBB, row after row, MEDIA_SCREEN_WIDTH per row.
uint32_t* GetBackBufferPixels(void);
// Finds the first run of changed rows at or after `from`: 1 with rows *top..*end-1, or 0.
int FindChangedRowRun(int from, int* top, int* end);
// Records that rows top..bottom-1 were drawn on; the caller has clipped them to the buffer.
void MarkRowsDrawn(int top, int bottom);
// Forgets the changed rows once a backend has shown them.
void ForgetChangedRows(void);
// Clears the mark of each changed row whose pixels equal those it had when last settled, and
// keeps the others' pixels as the ones shown: a row drawn again alike is no change. Returns
// how many rows stay changed. A backend calls it at present, before it looks at the rows.
int SettleChangedRows(void);
// Makes the whole buffer black and every row changed, as at start-up, with nothing shown yet.
void ResetBackBuffer(void);

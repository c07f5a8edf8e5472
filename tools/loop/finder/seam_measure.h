// How good a loop's wrap is, judged by what the file holds: the wrap from `end` back to `start`
// is perfect when the frames from `start` on are those from `end` on, and the frames before
// `start` those before `end`. Compared over a window long enough for the lowest notes, and in
// a high band (the step from frame to frame) over a few milliseconds, where a click lives.
// Where the file has no music after the end nor before the start (a loop of the whole file),
// the join itself is judged: how well the frames before the end predict those from the start
// on, against how well they predict their own next frames. `seam` and `find` judge and refine
// every loop by this measure.
#pragma once

#include <cstdint>

#include "spectrum/store/sample_store.h"

enum {
  SEAM_FULL_BAND_MS = 25,  // each side of the wrap: a whole period down to 40 Hz, and more
  SEAM_HIGH_BAND_MS = 3,
  SEAM_DEFAULT_WINDOW_MS = 50,  // how far either side of an end a better one is looked for
  SEAM_MAX_WINDOW_MS = 1000,
};

// What a mismatch rests on: the music on both sides of the two ends, after them only (a loop
// starting at the file's start), before them only (a loop ending at the file's end), or the
// join itself where there is neither.
enum SeamEvidence { SEAM_EVIDENCE_BOTH, SEAM_EVIDENCE_AFTER, SEAM_EVIDENCE_BEFORE, SEAM_EVIDENCE_JOIN };

// The energy of the difference between the two neighbourhoods against the energy of both:
// 0 for a wrap the file's own continuation cannot tell from, about 1 for unrelated sound. For
// the join itself, the excess of the join's prediction error over the file's own against both.
struct SeamMismatch {
  double FullBand;
  double HighBand;
  SeamEvidence Evidence;
};

// The step the wrap puts in beyond the file's own step there (the difference of the frame
// played after the wrap and the frame the file goes on with), and the mean step around both ends.
struct SeamJump {
  double Jump;
  double TypicalStep;
};

// FullBand + HighBand: what a refinement minimises.
double GetSeamMismatchTotal(const SeamMismatch* mismatch);
// The mismatch of the wrap from `end` to `start`, 0 <= start < end <= frames: 0, or -1 when the
// loop does not lie inside the store.
int MeasureSeamMismatch(const SampleStore* store, int64_t start, int64_t end, SeamMismatch* mismatch);
void MeasureSeamJump(const SampleStore* store, int64_t start, int64_t end, SeamJump* jump);
// The end, after `start`, that no end within `reach` frames of it betters,
// reached from `end` by steps to the best end within reach: a refinement of its own result
// stays where it is. Of equal ends the nearer wins.
int64_t RefineLoopEnd(const SampleStore* store, int64_t start, int64_t end, int64_t reach,
                      SeamMismatch* mismatch);
// The start, before `end`, that no start within `reach` frames of it betters, for a loop that
// ends where its music ends: judged by the music before both ends alone, whatever follows `end`.
int64_t RefineLoopStart(const SampleStore* store, int64_t start, int64_t end, int64_t reach,
                        SeamMismatch* mismatch);

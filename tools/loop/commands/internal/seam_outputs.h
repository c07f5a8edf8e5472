// The seam round written out for ears and eyes: as WAVE, the very frames that tamsurel --seam
// plays across the wrap; as PNG, their waveform with the file's own continuation past the loop
// end drawn faintly beside it and the join marked.
#pragma once

#include <cstdint>

#include "app/loop/played_section.h"
#include "spectrum/store/sample_store.h"

enum {
  SEAM_PLOT_WIDTH = 1600,  // pixels of the PNG
  SEAM_PLOT_HEIGHT = 500,
  SEAM_PLOT_MARGIN = 40,  // around the waveform, which spans the width less a margin each side
};

// What seam writes besides its report.
struct SeamOutputs {
  const char* RenderPath;  // null for none
  const char* PlotPath;    // null for none
  int64_t SideMs;          // the seam round's length on each side of the wrap
  bool Force;              // an existing file may be replaced
};

// The frames [round.First, end) then [start, round.SkipFrom) of `store` as a WAVE file of the
// store's own format, at `outPath`: 0, or -1 after saying why on stderr.
int WriteSeamRender(const SampleStore* store, const PlayedSection* played, SeamRound round,
                    const char* outPath, bool force);
// The round's picture at `outPath` (SEAM_PLOT_WIDTH x SEAM_PLOT_HEIGHT): 0, or -1 after saying
// why on stderr.
int WriteSeamPlot(const SampleStore* store, const PlayedSection* played, SeamRound round, const char* outPath,
                  bool force);
// The x of the join in the plot: the margin, then the part before the loop end as its share of
// the round.
int GetSeamPlotJoinX(const PlayedSection* played, SeamRound round);

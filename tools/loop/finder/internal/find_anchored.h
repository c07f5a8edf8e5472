// The candidates anchored at the music's end: the whole of the music, and bodies after an
// intro that end where the music ends.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/loop/finder/internal/find_match.h"
#include "tools/loop/finder/internal/find_music_span.h"
#include "tools/loop/finder/loop_finder.h"

// The whole of the music as one loop, judged by its join and by how its length sits on the grid;
// and the file's whole sound, tail and lead-in kept, as the next to try.
void AddWholeLoop(const SampleStore* store, const FindFeatures* features, const MusicSpan& span,
                  const FindSearch& search, std::vector<LoopCandidate>* candidates);
// Bodies ending where the music ends, each starting a whole number of beats before that end
// where the music before the start matches the music before the end best.
void AddToEndLoops(const SampleStore* store, const FindFeatures* features, const MusicSpan& span,
                   const FindSearch& search, int threads, std::vector<LoopCandidate>* candidates);

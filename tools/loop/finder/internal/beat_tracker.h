// aubio's tempo tracker taken step by step from its parts: its spectral flux needs only the
// magnitudes of each spectrum, and the phases that aubio's phase vocoder works out beside them
// (an arc tangent a bin) were most of the finder's time. The magnitudes come from another
// transform and are summed in another order, so they round otherwise than aubio's; the beats
// are the tempo object's.
#pragma once

#include <cstdint>

struct BeatTracker;

// A tracker over windows of `window` samples moved on by `hop`, as aubio's tempo object with
// its default onset function (spectral flux); throws std::bad_alloc where aubio cannot allocate.
BeatTracker* OpenBeatTracker(int window, int hop, uint32_t sampleRate);
// Takes the next `hop` samples: what the tempo object gives for them (0, or where in them the
// beat falls, as a fraction of the hop), and in *lastBeat the frame of the latest beat counted
// from the first sample taken.
float TrackBeatStep(BeatTracker* tracker, const float* samples, int64_t* lastBeat);
void CloseBeatTracker(BeatTracker* tracker);

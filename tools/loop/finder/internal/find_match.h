// How well the neighbourhoods of two points of a sound match, from the finder's features: the
// measure every kind of candidate is scored by, over analysis frames for a search and over
// features taken at the very frames for a refined loop.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/loop/finder/loop_finder.h"

// What bounds a search: loop lengths in analysis frames, how many candidates are wanted, how
// far an end or a start is refined.
struct FindSearch {
  int64_t MinLag, MaxLag;
  int64_t MinFrames, MaxFrames;  // the same in store frames
  int64_t Widest;                // frames compared each side of an end, at most
  int64_t Radius;                // lengths this close are one loop
  int Top;
  int64_t Reach;  // store frames
};

struct LagMatch {
  int64_t Lag;
  int64_t Start;  // in analysis frames
  double Score;
};

// Frames compared each side of the ends of a loop `lag` frames long: a third of the loop, so
// that a stretch played twice and no more matches wholly over a third of its starts.
int64_t GetHalfNeighbourhood(int64_t lag, int64_t widest);
// The best start from `startLo` to `startHi` for a loop `lag` frames long whose end lies
// from `endLo` to `endHi`, frames from `endLimit` on left out of the comparison; of starts
// scoring alike, the one on the sharpest onset. Its score is -1 where none can be judged.
LagMatch MatchLag(const FindFeatures* features, int64_t lag, int64_t startLo, int64_t startHi, int64_t endLo,
                  int64_t endHi, int64_t endLimit, int64_t half);
// The score of the wrap from store frame `end` to `start` from features taken at those frames,
// the sound from `endLimit` on left out; `coarse` where too little of it can be compared.
double ScoreNeighbourhoods(const SampleStore* store, const FindFeatures* features, int64_t start, int64_t end,
                           int64_t endLimit, int64_t half, double coarse);
// Whether a repetition through analysis frame `start` lasts as long as a loop `lag` frames
// long plays: the best match of a stretch of most of the loop's length (or of what the file
// can hold twice) reaching `start` with the stretch `lag` later. A passage played again inside a piece
// that then goes elsewhere matches for the passage alone.
double ScoreContinuation(const FindFeatures* features, int64_t start, int64_t lag);
// A loop's score as ranked: among near-equal scores, the longer loop (as long as `longest`
// gains as much as two starts scoring alike may differ by).
double RankLoop(double score, int64_t length, int64_t longest);
// Matches a loop of each of `lags` by `match`, keeps the best ranked of each loop length (of
// two scoring alike, the earlier start; at most twice the candidates wanted, none too poor to
// be worth it) and appends them refined by `refine`; both on up to `threads` threads.
void SearchLags(const std::vector<int64_t>& lags, const FindSearch& search, int threads,
                const std::function<LagMatch(int64_t)>& match,
                const std::function<LoopCandidate(const LagMatch&)>& refine,
                std::vector<LoopCandidate>* candidates);
// Where the repetition through a loop from analysis frame `start`, `lag` frames long, runs:
// from `*first` (its first pass) to `*last` (the end of its last), window by window of
// `window` frames while those a loop apart match.
void MeasureRepeatRun(const FindFeatures* features, int64_t start, int64_t lag, int64_t window,
                      int64_t* first, int64_t* last);
// The store frame of the grid's beat within `reach` store frames of `frame`, else `frame`.
int64_t SnapToBeat(const FindFeatures* features, int64_t frame, double reach);

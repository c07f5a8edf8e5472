// Why find offers nothing, said so that a user can act on it: what was searched (the lengths,
// the kinds, near which points), the best that fell short, and what to try.
#pragma once

#include <cstdint>
#include <string>

#include "tools/loop/finder/loop_finder.h"

// What one search looked at, in seconds.
struct FindSearched {
  double MinSeconds, MaxSeconds;
  double DefaultBeats;  // the beats the shortest loop was derived from; 0 where it was not
  double SoundSeconds;
  double MusicFrom, MusicTo;  // the span of the music: the whole of it, and where bodies end
  const FindOptions* Options;
  bool HasBest;  // a candidate was judged but scored below what is offered
  LoopKind BestKind;
  double BestScore;
  double MinScore;
};

// The length range admits no loop at all.
void DescribeTooShort(const FindSearched* searched, std::string* problem);
// Candidates were looked for and none scored enough.
void DescribeNothingOffered(const FindSearched* searched, std::string* problem);

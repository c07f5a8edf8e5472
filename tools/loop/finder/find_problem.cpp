// The one line find prints when it offers nothing.
#include <cstdio>

#include "tools/loop/finder/internal/find_problem.h"

#include "base/message_text.h"
#include "base/time_text.h"

namespace {

// " near 0:01.500" or " near 0:01.500-0:30.500": the points as given.
void AppendNearPoints(const FindOptions* options, std::string* out) {
  auto time = [](int64_t ms, std::string* text) {
    char formatted[32];
    FormatLoopTime(ms, formatted, sizeof formatted);
    *text += formatted;
  };
  *out += " near ";
  time(options->NearStartMs, out);
  if (options->NearEndMs < 0) return;
  *out += "-";
  time(options->NearEndMs, out);
}

// Where the shortest loop came from.
void AppendShortestOrigin(const FindSearched* s, std::string* out) {
  // The first match wins: a pair of points outranks --min-length, which outranks the beat default.
  // A lone start point falls through to the later cases, and a --min-length of 0 still counts as
  // given.
  if (s->Options->Near && s->Options->NearEndMs >= 0) *out += " (from the given points)";
  else if (s->Options->MinLengthSeconds >= 0) *out += " (--min-length)";
  else if (s->DefaultBeats > 0) AppendFormat(out, " (%.0f beats of its tempo, the default)", s->DefaultBeats);
  else *out += " (the default where no steady beat is heard)";
}

}  // namespace

// With a shortest loop of 4 s from --min-length and 6 s of sound, the line reads "too short for a
// loop of 4.0 s or more (--min-length): the sound lasts 6.0 s; try --min-length 3.0".
void DescribeTooShort(const FindSearched* s, std::string* problem) {
  problem->clear();
  AppendFormat(problem, "too short for a loop of %.1f s or more", s->MinSeconds);
  AppendShortestOrigin(s, problem);
  // The upper limit is named only where it lies below the lower one, since the two together then
  // leave no length to search.
  if (s->Options->MaxLengthSeconds >= 0 && s->Options->MaxLengthSeconds < s->MinSeconds)
    AppendFormat(problem, " and of %.1f s or less (--max-length)", s->Options->MaxLengthSeconds);
  if (s->Options->Near) AppendNearPoints(s->Options, problem);
  // Half the sound is the longest loop that fits in it twice.
  AppendFormat(problem, ": the sound lasts %.1f s; try --min-length %.1f", s->SoundSeconds,
               s->SoundSeconds / 2);
}

void DescribeNothingOffered(const FindSearched* s, std::string* problem) {
  problem->clear();
  const FindOptions* options = s->Options;
  // Equality counts: 8 s fits twice in 16 s but not in 15 s.
  bool twice = 2 * s->MinSeconds <= s->SoundSeconds;
  if (options->Near && !twice) {
    // A loop this long has no second pass in the file to be compared with.
    AppendFormat(problem, "a loop of %.1f s or more", s->MinSeconds);
    AppendNearPoints(options, problem);
    AppendFormat(
        problem,
        " cannot repeat in %.1f s of sound, and the music's own span (%.1f s to %.1f s) lies elsewhere; "
        "seam judges that section's join as it stands",
        s->SoundSeconds, s->MusicFrom, s->MusicTo);
    return;
  }
  AppendFormat(problem, "no loop scores %.2f or more", s->MinScore);
  if (s->HasBest) AppendFormat(problem, " (the best, %s, %.2f)", GetLoopKindName(s->BestKind), s->BestScore);
  AppendFormat(problem, ": searched repetitions of %.1f s to %.1f s", s->MinSeconds, s->MaxSeconds);
  AppendShortestOrigin(s, problem);
  // Around given points the line ends here, without the whole-music and to-the-end kinds named
  // below.
  if (options->Near) {
    AppendNearPoints(options, problem);
    *problem += "; try other points, or find without --near";
    return;
  }
  AppendFormat(problem, ", bodies ending where the music ends at %.1f s, and the whole music from %.1f s",
               s->MusicTo, s->MusicFrom);
  // 2 s is suggested only where it would lower a given limit or none was given: 5 gets the hint, 2
  // or 1.5 does not.
  if (options->MinLengthSeconds < 0 || options->MinLengthSeconds > 2)
    *problem += "; try --min-length 2 for shorter loops, or --near START-END at a loop you hear";
  else *problem += "; try --near START-END at a loop you hear";
}

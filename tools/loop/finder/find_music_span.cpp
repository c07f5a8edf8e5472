// The music's span: sound found in windows of a quarter millisecond against a level far below
// the music's own, and the end of the last bar where the grid has a beat after the last note
// struck and before the sound dies away.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/loop/finder/internal/find_music_span.h"
#include "tools/loop/finder/store_frames.h"

namespace {

constexpr double kBelowMusic = 1e-3;     // sound is no more than 30 dB under the music's mean level
constexpr double kAtOnceSeconds = 0.01;  // a first sound this close to the start is the start
constexpr double kNoteShare = 0.25;      // of the onset strength typical at beats, a struck note
constexpr double kLongestTail = 3.5;     // seconds a tail of sound dying away lasts at most
enum { SCAN_BLOCK = 4096 };

// The first frame of the window of `window` frames, from `from` on (or, backwards, the frame
// after the last window before `from`), whose mean square exceeds `level`; -1 where none does.
int64_t ScanForSound(const SampleStore* store, int64_t from, bool forwards, int64_t window, double level) {
  std::vector<float> mono(SCAN_BLOCK);
  int64_t frames = store->FrameCount;
  for (int64_t block = 0; block * SCAN_BLOCK < frames; block++) {
    int64_t first = forwards ? from + block * SCAN_BLOCK : from - (block + 1) * SCAN_BLOCK;
    ReadStoreMono(store, first, SCAN_BLOCK, mono.data());
    for (int64_t w = 0; w + window <= SCAN_BLOCK; w += window) {
      int64_t at = forwards ? w : SCAN_BLOCK - window - w;
      double sum = 0;
      for (int64_t i = at; i < at + window; i++) sum += static_cast<double>(mono[i]) * mono[i];
      if (sum / static_cast<double>(window) <= level) continue;
      // Within the window, the first (or last) frame that is itself above the level.
      int64_t i = forwards ? at : at + window - 1, step = forwards ? 1 : -1;
      while (i != (forwards ? at + window - 1 : at) && static_cast<double>(mono[i]) * mono[i] <= level)
        i += step;
      return forwards ? std::max<int64_t>(0, first + i) : std::min(frames, first + i + 1);
    }
    if (forwards ? first + SCAN_BLOCK >= frames : first <= 0) break;
  }
  return -1;
}

// The onset strength a beat of this music typically has: the median over the grid's beats of
// the strongest onset within a frame of each.
double GetBeatOnset(const FindFeatures* f) {
  std::vector<double> onsets;
  for (double at = f->Grid.Phase; at < static_cast<double>(f->Count) * f->Hop; at += f->Grid.Period) {
    int64_t t = llround(at / f->Hop);
    double strongest = 0;
    for (int64_t u = std::max<int64_t>(0, t - 1); u <= std::min(f->Count - 1, t + 1); u++)
      strongest = std::max(strongest, static_cast<double>(f->Onset[static_cast<size_t>(u)]));
    onsets.push_back(strongest);
  }
  if (onsets.empty()) return 0;
  std::nth_element(onsets.begin(), onsets.begin() + static_cast<ptrdiff_t>(onsets.size() / 2), onsets.end());
  return onsets[onsets.size() / 2];
}

}  // namespace

void FindMusicSpan(const SampleStore* store, const FindFeatures* f, MusicSpan* span) {
  double rate = store->SampleRate;
  double level = std::max(f->SilentPower, std::pow(10.0, f->Mean[FIND_LOUDNESS]) * kBelowMusic);
  int64_t window = std::max<int64_t>(4, llround(rate / 4000));
  int64_t first = ScanForSound(store, 0, true, window, level);
  int64_t last = ScanForSound(store, store->FrameCount, false, window, level);
  span->First = first < 0 || first <= kAtOnceSeconds * rate ? 0 : first;
  span->SoundEnd = last < 0 ? store->FrameCount : last;
  span->End = span->SoundEnd;
  if (f->Grid.Period <= 0) return;
  // The last note struck: its attack lies in the second hop before the end of the window of
  // the frame whose onset shows it. Sound that stops shows as an onset too, but quieter.
  double note = kNoteShare * GetBeatOnset(f);
  auto loudness = [&](int64_t u) {
    return f->Values[static_cast<size_t>(u * FIND_DIMENSIONS + FIND_LOUDNESS)];
  };
  auto struckAt = [&](int64_t u) {
    return f->Sound[static_cast<size_t>(u)] && f->Onset[static_cast<size_t>(u)] > note &&
           loudness(u) >= loudness(u - 1);
  };
  int64_t t = std::min(f->Count, span->SoundEnd / f->Hop) - 1;
  while (t > 0 && !struckAt(t)) t--;
  double struck = static_cast<double>((t + 2) * f->Hop);
  double beat = f->Grid.Phase + std::ceil((struck - f->Grid.Phase) / f->Grid.Period) * f->Grid.Period;
  // A beat short of the sound's end by less than a frame of the analysis is its end.
  if (beat < static_cast<double>(span->SoundEnd - f->Hop) &&
      beat >= static_cast<double>(span->SoundEnd) - kLongestTail * rate)
    span->End = llround(beat);
}

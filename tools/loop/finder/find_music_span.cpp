// The music's span: sound found in windows of a quarter millisecond against a level far below
// the music's own, and the end of the last bar where the grid has a beat after which the sound
// only dies away.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/loop/finder/internal/find_music_span.h"
#include "tools/loop/finder/store_frames.h"

namespace {

constexpr double kBelowMusic = 1e-3;  // sound is no more than 30 dB under the music's mean level,
constexpr double kFaint = 1e-5;       // or 50 dB where it lasts longer than a codec's smear
constexpr double kSmearSeconds = 0.02;
constexpr double kAtOnceSeconds = 0.01;  // a first sound this close to the start is the start
constexpr double kLongestTail = 3.5;     // seconds a tail of sound dying away lasts at most
constexpr double kDiesAway = 0.1;        // by its end a tail is 10 dB under the bar before it, at least
constexpr double kFadedOut = 0.01;       // and 20 dB under the music's mean level
constexpr double kProbeSeconds = 0.05;   // the sound compared at the ends of a tail
constexpr double kRiseDecibels = 3;      // a tail rises above the beat before it by less than this
enum { SCAN_BLOCK = 4096, BAR_BEATS = 4 };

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

// The mean square of the mono mix of frames [from, from + count).
double GetMeanSquare(const SampleStore* store, int64_t from, int64_t count) {
  std::vector<float> mono(static_cast<size_t>(count));
  ReadStoreMono(store, from, count, mono.data());
  double sum = 0;
  for (float value : mono) sum += static_cast<double>(value) * value;
  return count > 0 ? sum / static_cast<double>(count) : 0;
}

}  // namespace

void FindMusicSpan(const SampleStore* store, const FindFeatures* f, MusicSpan* span) {
  double rate = store->SampleRate;
  double mean = std::pow(10.0, f->Mean[FIND_LOUDNESS]);
  double faint = std::max(f->SilentPower, mean * kFaint), level = std::max(faint, mean * kBelowMusic);
  int64_t window = std::max<int64_t>(4, llround(rate / 4000)), smear = llround(kSmearSeconds * rate);
  // Faint sound that the music follows within a codec's smear is that smear (pre-echo before an
  // attack, ringing after a cut); longer, it is the music played softly.
  int64_t first = ScanForSound(store, 0, true, window, level),
          softFirst = ScanForSound(store, 0, true, window, faint);
  int64_t last = ScanForSound(store, store->FrameCount, false, window, level),
          softLast = ScanForSound(store, store->FrameCount, false, window, faint);
  if (softFirst >= 0 && first - softFirst > smear) first = softFirst;
  if (softLast >= 0 && softLast - last > smear) last = softLast;
  span->First = first < 0 || static_cast<double>(first) <= kAtOnceSeconds * rate ? 0 : first;
  span->SoundEnd = last < 0 ? store->FrameCount : last;
  span->End = span->SoundEnd;
  if (f->Grid.Period <= 0) return;
  // A file cut off while the music sounds has no tail: its end is the music's.
  int64_t probe = llround(kProbeSeconds * rate), beatFrames = llround(f->Grid.Period / f->Hop);
  if (GetMeanSquare(store, span->SoundEnd - probe, probe) >=
      kFadedOut * std::pow(10.0, f->Mean[FIND_LOUDNESS]))
    return;
  // Else the end of the last bar: the first bar line after which the sound only dies
  // away, never as loud again as in the beat before it (echoes of its notes are quieter), and
  // by its end 10 dB under it at least.
  int64_t soundEnd = std::min(f->Count, span->SoundEnd / f->Hop);
  double rise = kRiseDecibels / 10 * f->Factor[FIND_LOUDNESS];
  auto loudest = [&](int64_t from, int64_t to) {
    double most = -HUGE_VAL;
    for (int64_t t = std::max<int64_t>(0, from); t < std::min(to, f->Count); t++)
      if (f->Sound[static_cast<size_t>(t)])
        most = std::max(
            most, static_cast<double>(f->Values[static_cast<size_t>(t * FIND_DIMENSIONS + FIND_LOUDNESS)]));
    return most;
  };
  // Its beats counted from the first sound, the music's first downbeat (a tracker may have
  // settled on the beats between); a bar line of four beats first, else any beat.
  double downbeat = static_cast<double>(span->First),
         from = std::max(downbeat, static_cast<double>(span->SoundEnd) - kLongestTail * rate);
  for (int beats : {static_cast<int>(BAR_BEATS), 1}) {
    double step = beats * f->Grid.Period;
    for (double line = downbeat + std::ceil((from - downbeat) / step) * step;
         line < static_cast<double>(span->SoundEnd - f->Hop); line += step) {
      int64_t end = llround(line), t = end / f->Hop;
      if (loudest(t + 1, soundEnd) + rise < loudest(t - beatFrames, t) &&
          GetMeanSquare(store, span->SoundEnd - probe, probe) <
              kDiesAway * GetMeanSquare(store, end - probe, probe)) {
        span->End = end;
        return;
      }
    }
  }
}

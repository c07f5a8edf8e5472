// The loop finder behind `find`: the sound described frame by frame by features made for music,
// the wraps whose neighbourhoods match over several seconds found from them, and each refined
// to the frame by the seam measure.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "spectrum/store/sample_store.h"
#include "tools/loop/finder/seam_measure.h"

enum {
  FIND_DIMENSIONS = 22,  // 12 pitch classes, 8 octave bands, loudness and onset strength
  FIND_LOUDNESS = 20,    // the dimension of the loudness: log10 of the mean square, full scale a half
  FIND_DEFAULT_TOP = 5,
  FIND_NEAR_MS = 2000,  // --near looks this far either side of the given points
};

struct FindOptions {
  int Top;
  double MinLengthSeconds;  // negative: at least 20 % of the file and 2 s
  double MaxLengthSeconds;  // negative: up to the whole file
  bool Near;
  int64_t NearStartMs;
  int64_t NearEndMs;  // negative: only the start is given
  int64_t WindowMs;   // how far either side an end is refined
  bool Json;
  int Apply;  // the candidate to write to the loop file, counted from 1; 0 for none
};

// The music's beats, and the steady grid fitted to them.
struct FindBeats {
  std::vector<int64_t> Beats;  // the store frames aubio's tracker marked
  double Period;               // store frames a beat; 0 where no steady beat was found
  double Phase;                // the grid's first beat at or after frame 0, in store frames
  double OnGrid;               // the share of the marked beats that lie on the grid
};

// The analysis frames of a sound: frame t stands for the sound around store frame t x Hop.
struct FindFeatures {
  // What they were taken from: the store, or for a store read in stretches another decode of
  // the whole file, whose frames stand where the store's do.
  const SampleStore* Source;
  int Hop;
  int64_t Count;
  std::vector<float> Values;   // Count x FIND_DIMENSIONS, each dimension scaled to its weight
  std::vector<float> Onset;    // how sharply sound sets in at each frame
  std::vector<uint8_t> Sound;  // whether the frame holds sound rather than silence
  double TypicalDistance;      // the median squared distance of frames far apart
  // What standardising took: per dimension the mean and the factor; and the silence threshold.
  double Mean[FIND_DIMENSIONS];
  double Factor[FIND_DIMENSIONS];
  double SilentPower;
  FindBeats Grid;
};

// Where a loop lies in the file: the whole of its music (a lead-in before the first beat and a
// tail after the last bar left out), a body that ends where the music ends (an intro before
// it), or a stretch inside that the music goes on after.
enum LoopKind { LOOP_KIND_WHOLE, LOOP_KIND_TO_END, LOOP_KIND_INSIDE };

struct LoopCandidate {
  LoopKind Kind;
  int64_t StartFrame;
  int64_t EndFrame;  // the first frame after the loop
  double Score;      // 0 to 1: how well the neighbourhoods of the two ends match
  SeamMismatch Seam;
  SeamJump Jump;
};

// Runs `job` for every index below `count` on up to `threads` threads (the caller's alone for one),
// counting finished indices in `done` where it is given. A thread that cannot start leaves its
// share to the others; the first exception of a job is thrown here once every thread has ended.
void RunFindJobs(int64_t count, int threads, const std::function<void(int64_t)>& job,
                 std::atomic<int64_t>* done);
// The analysis hop for a sound at `sampleRate`, in frames: about 20 ms, a power of two.
int GetFindHop(uint32_t sampleRate);
// The lock every FFTW plan is made and destroyed under: FFTW's planner is not safe on several
// threads at once (its plans, once made, run anywhere).
std::mutex& GetPlanLock(void);

// "whole file", "to the end", "inside".
const char* GetLoopKindName(LoopKind kind);
void TrackFindBeats(const SampleStore* store, int threads, FindBeats* grid);
void ComputeFindFeatures(const SampleStore* store, int threads, FindFeatures* features);
// The standardised features of `count` frames `features->Hop` apart, the first centred on store
// frame `first`, as ComputeFindFeatures made them for the whole sound (from the same decode of
// it): for a loop whose ends lie between the analysis frames.
void ComputeFeatureRun(const FindFeatures* features, int64_t first, int64_t count, float* values,
                       uint8_t* sound);
// The ranked candidates, best first, refined to the frame: empty when nothing repeats, with
// the reason in `problem`.
void FindLoopCandidates(const SampleStore* store, const FindFeatures* features, const FindOptions* options,
                        int threads, std::vector<LoopCandidate>* candidates, std::string* problem);

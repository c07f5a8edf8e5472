// The loop lengths worth a closer look over a whole file: for every lag at once, the mean
// distance of each frame to the frame that lag later, from the features' autocorrelation by
// FFTW; the lags where it dips deepest are the candidates' lengths.
#include <fftw3.h>

#include <algorithm>
#include <mutex>

#include "tools/loop/finder/find_memory.h"
#include "tools/loop/finder/internal/find_lags.h"

namespace {

enum { MOST_LAGS = 48 };
constexpr int kTransformThreads = 4;

// The forward and backward plans over one pair of buffers, destroyed however the search ends.
// FFTW's planner ends the process where it cannot allocate its tables (about the transform's
// size in complex values for each), so there must be room for them first.
struct TransformPlans {
  fftwf_plan Forward, Backward;
  TransformPlans(int64_t size, FindTransformBuffers* buffers) {
    EnsureFindRoom(static_cast<size_t>(size) * 4 * sizeof(float));
    std::lock_guard<std::mutex> hold(GetPlanLock());
    Forward = fftwf_plan_dft_r2c_1d(static_cast<int>(size), buffers->Real, buffers->Spectrum, FFTW_ESTIMATE);
    Backward = fftwf_plan_dft_c2r_1d(static_cast<int>(size), buffers->Spectrum, buffers->Real, FFTW_ESTIMATE);
  }
  ~TransformPlans() {
    std::lock_guard<std::mutex> hold(GetPlanLock());
    fftwf_destroy_plan(Forward);
    fftwf_destroy_plan(Backward);
  }
  TransformPlans(const TransformPlans&) = delete;
  TransformPlans& operator=(const TransformPlans&) = delete;
};

}  // namespace

void SelectLoopLags(const FindFeatures* features, int64_t minLag, int64_t maxLag, int64_t radius, int threads,
                    std::vector<int64_t>* lags) {
  lags->clear();
  int64_t count = features->Count;
  if (maxLag - minLag + 1 <= MOST_LAGS) {
    for (int64_t lag = minLag; lag <= maxLag; lag++) lags->push_back(lag);
    return;
  }
  int64_t size = 1;
  while (size < 2 * count) size *= 2;
  int64_t bins = size / 2 + 1;
  std::vector<double> power(static_cast<size_t>(bins), 0.0);
  std::mutex sumLock;
  std::vector<double> energy(static_cast<size_t>(count + 1), 0.0);
  std::vector<double> distance(static_cast<size_t>(maxLag + 1), 0.0);
  FindTransformBuffers sum(size);
  TransformPlans plans(size, &sum);
  // The autocorrelation summed over the dimensions: the sum of their power spectra, back. Each
  // thread holds two buffers of the transform's size, some 4 MB an hour of sound; a few threads
  // do the transforms in a small part of the run.
  RunFindJobs(
      FIND_DIMENSIONS, std::min(threads, kTransformThreads),
      [&](int64_t d) {
        FindTransformBuffers one(size);
        for (int64_t t = 0; t < size; t++)
          one.Real[t] = t < count ? features->Values[static_cast<size_t>(t * FIND_DIMENSIONS + d)] : 0.0f;
        fftwf_execute_dft_r2c(plans.Forward, one.Real, one.Spectrum);
        std::lock_guard<std::mutex> hold(sumLock);
        for (int64_t k = 0; k < bins; k++)
          power[static_cast<size_t>(k)] += static_cast<double>(one.Spectrum[k][0]) * one.Spectrum[k][0] +
                                           static_cast<double>(one.Spectrum[k][1]) * one.Spectrum[k][1];
      },
      nullptr);
  for (int64_t k = 0; k < bins; k++) {
    sum.Spectrum[k][0] = static_cast<float>(power[static_cast<size_t>(k)]);
    sum.Spectrum[k][1] = 0;
  }
  fftwf_execute_dft_c2r(plans.Backward, sum.Spectrum, sum.Real);
  for (int64_t t = 0; t < count; t++) {
    double e = 0;
    for (int d = 0; d < FIND_DIMENSIONS; d++)
      e += static_cast<double>(features->Values[static_cast<size_t>(t * FIND_DIMENSIONS + d)]) *
           features->Values[static_cast<size_t>(t * FIND_DIMENSIONS + d)];
    energy[static_cast<size_t>(t + 1)] = energy[static_cast<size_t>(t)] + e;
  }
  for (int64_t lag = minLag; lag <= maxLag; lag++) {
    double correlation = static_cast<double>(sum.Real[lag]) / static_cast<double>(size);
    double both = energy[static_cast<size_t>(count - lag)] + energy[static_cast<size_t>(count)] -
                  energy[static_cast<size_t>(lag)];
    distance[static_cast<size_t>(lag)] = (both - 2 * correlation) / static_cast<double>(count - lag);
  }
  // The deepest dips, each the lowest within `radius` of itself.
  std::vector<int64_t> dips;
  for (int64_t lag = minLag; lag <= maxLag; lag++) {
    bool lowest = true;
    for (int64_t other = std::max(minLag, lag - radius); other <= std::min(maxLag, lag + radius) && lowest;
         other++)
      lowest = distance[static_cast<size_t>(other)] > distance[static_cast<size_t>(lag)] ||
               (other >= lag && distance[static_cast<size_t>(other)] >= distance[static_cast<size_t>(lag)]);
    if (lowest) dips.push_back(lag);
  }
  std::sort(dips.begin(), dips.end(), [&](int64_t a, int64_t b) {
    return distance[static_cast<size_t>(a)] < distance[static_cast<size_t>(b)] ||
           (distance[static_cast<size_t>(a)] == distance[static_cast<size_t>(b)] && a < b);
  });
  if (dips.size() > MOST_LAGS) dips.resize(MOST_LAGS);
  // A dip's neighbours too: a repetition inside the file may match best a frame off the
  // whole file's dip.
  for (int64_t lag : dips)
    for (int64_t near = std::max(minLag, lag - 1); near <= std::min(maxLag, lag + 1); near++)
      if (std::find(lags->begin(), lags->end(), near) == lags->end()) lags->push_back(near);
}

// The seam of a loop measured on the decoded samples: the wrap's jump against the steps
// around it, and a search of the ends near the current one by waveform match.
#include "tools/loop/internal/seam_match.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/frame_time.h"
#include "tools/loop/internal/played_section.h"

namespace {

// One sample of `store` as a fraction of full scale.
double GetStoreSample(const SampleStore* store, int64_t frame, int channel) {
  const uint8_t* at = store->Samples + frame * store->BlockSize + channel * (store->BitsPerSample / 8);
  if (store->FormatTag == WAVE_FORMAT_TAG_FLOAT) {
    float value;
    memcpy(&value, at, sizeof value);
    return std::isfinite(value) ? double(value) : 0.0;
  }
  switch (store->BitsPerSample) {
    case 8: return (int(at[0]) - 128) / 128.0;
    case 16: return int16_t(uint16_t(at[0] | at[1] << 8)) / 32768.0;
    case 24:
      return int32_t(uint32_t(at[0]) << 8 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 24) / 2147483648.0;
    default:
      return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24) /
             2147483648.0;
  }
}

// Mean squared difference of the frames around `end` and those around `start`, over the
// pairs that lie inside the store.
double MeasureMismatch(const SampleStore* store, int64_t start, int64_t end, int64_t halfWindow) {
  double sum = 0;
  int64_t pairs = 0;
  for (int64_t j = -halfWindow; j < halfWindow; j++) {
    int64_t a = start + j, b = end + j;
    if (a < 0 || b < 0 || a >= store->FrameCount || b >= store->FrameCount) continue;
    for (int c = 0; c < store->Channels; c++) {
      double difference = GetStoreSample(store, a, c) - GetStoreSample(store, b, c);
      sum += difference * difference;
    }
    pairs++;
  }
  return pairs > 0 ? sum / double(pairs * store->Channels) : HUGE_VAL;
}

// Mean step of one channel from a frame to the next over [from, to).
void AddSteps(const SampleStore* store, int64_t from, int64_t to, double* sum, int64_t* count) {
  if (from < 0) from = 0;
  if (to > store->FrameCount - 1) to = store->FrameCount - 1;
  for (int64_t k = from; k < to; k++)
    for (int c = 0; c < store->Channels; c++) {
      *sum += std::fabs(GetStoreSample(store, k + 1, c) - GetStoreSample(store, k, c));
      (*count)++;
    }
}

}  // namespace

int MeasureSeam(const SampleStore* store, int64_t startFrame, int64_t endFrame, int64_t endMs,
                SeamReport* report) {
  if (store == nullptr || store->Channels == 0 || startFrame < 0 || endFrame <= startFrame ||
      endFrame > store->FrameCount)
    return -1;
  int64_t halfWindow = int64_t(store->SampleRate) * SEAM_MATCH_MS / 1000;
  int64_t reach = int64_t(store->SampleRate) * SEAM_SEARCH_MS / 1000;
  if (halfWindow < 1) halfWindow = 1;
  report->JumpAtWrap = 0;
  for (int c = 0; c < store->Channels; c++) {
    double jump = std::fabs(GetStoreSample(store, startFrame, c) - GetStoreSample(store, endFrame - 1, c));
    if (jump > report->JumpAtWrap) report->JumpAtWrap = jump;
  }
  double stepSum = 0;
  int64_t steps = 0;
  AddSteps(store, endFrame - 1 - halfWindow, endFrame - 1, &stepSum, &steps);
  AddSteps(store, startFrame, startFrame + halfWindow, &stepSum, &steps);
  report->TypicalStep = steps > 0 ? stepSum / double(steps) : 0;
  report->EndMismatch = MeasureMismatch(store, startFrame, endFrame, halfWindow);
  report->BestEndFrame = endFrame;
  report->BestEndMismatch = report->EndMismatch;
  // Nearer ends first, so that of equal matches the one closest to the current end wins.
  for (int64_t distance = 1; distance <= reach; distance++) {
    for (int64_t end : {endFrame - distance, endFrame + distance}) {
      if (end <= startFrame || end > store->FrameCount) continue;
      double mismatch = MeasureMismatch(store, startFrame, end, halfWindow);
      if (mismatch < report->BestEndMismatch) {
        report->BestEndMismatch = mismatch;
        report->BestEndFrame = end;
      }
    }
  }
  // The frames that whole milliseconds land on, nearer ones first as above.
  report->BestLoopEndMs = endMs;
  report->BestLoopEndFrame = endFrame;
  report->BestLoopEndMismatch = report->EndMismatch;
  int64_t totalMs = ConvertFramesToMs(store->FrameCount, store->SampleRate);
  for (int64_t distance = 1; distance <= SEAM_SEARCH_MS; distance++) {
    for (int64_t ms : {endMs - distance, endMs + distance}) {
      int64_t end = LandLoopEndMs(ms, store->SampleRate, store->FrameCount);
      if (ms < 0 || ms > totalMs || end <= startFrame) continue;
      double mismatch = MeasureMismatch(store, startFrame, end, halfWindow);
      if (mismatch < report->BestLoopEndMismatch) {
        report->BestLoopEndMismatch = mismatch;
        report->BestLoopEndFrame = end;
        report->BestLoopEndMs = ms;
      }
    }
  }
  return 0;
}

// `seam`: how clean the current loop's wrap is against the file's own continuation, and the
// loop end near it that the seam measure rates best, with the loop file that gives it; and, when
// asked, the seam round that the player's --seam plays, as sound and as a picture.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "base/frame_time.h"
#include "tools/loop/commands/internal/find_output.h"
#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/commands/internal/seam_outputs.h"
#include "tools/loop/finder/seam_measure.h"

namespace {

// What the seam figure of a loop rests on, as seam says it.
const char* DescribeEvidence(SeamEvidence evidence) {
  switch (evidence) {
    case SEAM_EVIDENCE_BOTH: return "the music around the end against that around the start";
    case SEAM_EVIDENCE_AFTER: return "the music after the end against that after the start";
    case SEAM_EVIDENCE_BEFORE: return "the music before the end against that before the start";
    case SEAM_EVIDENCE_JOIN:
      return "the join itself against the file's own frames (no music after the end or before the start)";
  }
  return "";
}

// How much better an end's seam is than the current end's, ending the line: a gain only where
// both rest on the same evidence and are figures.
void PrintSeamGain(int64_t frame, const SeamMismatch* seam, int64_t currentFrame,
                   const SeamMismatch* current) {
  double total = GetSeamMismatchTotal(seam), currentTotal = GetSeamMismatchTotal(current);
  bool comparable =
      seam->Evidence == current->Evidence && std::isfinite(total) && std::isfinite(currentTotal);
  if (frame == currentFrame) printf(", the current end\n");
  else if (comparable && total > 0)
    printf(", seam better by %.1f dB\n", 10 * std::log10(currentTotal / total));
  else printf(", seam %s by %s\n", FormatSeamFigure(seam).c_str(), GetSeamEvidenceName(seam->Evidence));
}

void PrintSeam(const SeamMismatch* seam) {
  printf("seam by %s: %s", DescribeEvidence(seam->Evidence), FormatSeamFigure(seam).c_str());
  auto band = [](double part) { return part > 0 ? 10 * std::log10(part) : -HUGE_VAL; };
  if (!std::isnan(GetSeamDecibels(seam)))
    printf(" (full band %.1f dB, high band %.1f dB)", band(seam->FullBand), band(seam->HighBand));
  printf("\n");
}

// Refuses an output that exists without --force, or that is FILE itself: 0, or the usage status.
int CheckSeamOutput(const char* path, const char* outPath, bool force) {
  struct stat in, out;
  if (outPath == nullptr || stat(outPath, &out) != 0) return 0;
  if (stat(path, &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    return ReportLoopFailure(LOOP_EXIT_USAGE, "%s: the seam round cannot replace the file itself", outPath);
  if (!force) return ReportLoopFailure(LOOP_EXIT_USAGE, "%s exists; --force replaces it", outPath);
  return 0;
}

// Writes the seam round that the player's --seam plays of the loop, as asked: the exit status.
int WriteSeamOutputs(const LoopSound& sound, const SeamOutputs* outputs) {
  const PlayedSection& played = sound.Played;
  const int64_t side = ConvertMsToFrames(outputs->SideMs, played.SampleRate);
  const SeamRound round = GetSeamRound(played.StartFrame, played.EndFrame, side);
  char before[128], after[128];
  FormatLoopFrames(round.First, played.EndFrame, played.SampleRate, before, sizeof before);
  FormatLoopFrames(played.StartFrame, round.SkipFrom, played.SampleRate, after, sizeof after);
  if (outputs->RenderPath != nullptr) {
    if (WriteSeamRender(sound.Store, &played, round, outputs->RenderPath, outputs->Force) != 0)
      return LOOP_EXIT_NOT_READ;
    printf("%s: the seam round, %s, then %s\n", outputs->RenderPath, before, after);
  }
  if (outputs->PlotPath != nullptr) {
    if (WriteSeamPlot(sound.Store, &played, round, outputs->PlotPath, outputs->Force) != 0)
      return LOOP_EXIT_NOT_READ;
    printf("%s: %d x %d, the seam round's waveform, the join at x %d\n", outputs->PlotPath, SEAM_PLOT_WIDTH,
           SEAM_PLOT_HEIGHT, GetSeamPlotJoinX(&played, round));
  }
  return LOOP_EXIT_SUCCESS;
}

}  // namespace

int RunSeamCommand(const char* path, int64_t windowMs, const SeamOutputs* outputs) {
  for (const char* outPath : {outputs->RenderPath, outputs->PlotPath}) {
    int refused = CheckSeamOutput(path, outPath, outputs->Force);
    if (refused != 0) return refused;
  }
  LoopSound sound;
  if (LoadLoopSound(path, false, &sound) != 0) return LOOP_EXIT_NOT_READ;
  WarnStaleFramesPair(path, &sound.Played);
  const PlayedSection& played = sound.Played;
  SeamMismatch current;
  int status = LOOP_EXIT_SUCCESS;
  if (!IsSectionLooped(&played)) {
    status = ReportSectionNotLooped(path, &played);
  } else if (MeasureSeamMismatch(sound.Store, played.StartFrame, played.EndFrame, &current) != 0) {
    status = ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: the loop lies outside the sound", path);
  } else {
    uint32_t rate = played.SampleRate;
    char frames[128];
    FormatLoopFrames(played.StartFrame, played.EndFrame, rate, frames, sizeof frames);
    printf("loop: %s\n", frames);
    PrintSeam(&current);
    SeamJump jump;
    MeasureSeamJump(sound.Store, played.StartFrame, played.EndFrame, &jump);
    printf("jump at the wrap beyond the file's own step: %.5f of full scale; typical step around it: %.5f",
           jump.Jump, jump.TypicalStep);
    if (jump.TypicalStep > 0) printf(" (%.1f times)", jump.Jump / jump.TypicalStep);
    printf("\n");
    SeamMismatch best;
    int64_t reach = std::max<int64_t>(1, ConvertMsToFrames(windowMs, rate));
    int64_t bestEnd = RefineLoopEnd(sound.Store, played.StartFrame, played.EndFrame, reach, &best);
    printf("best loop end within %lld ms: frame %lld (%+lld frames)", static_cast<long long>(windowMs),
           static_cast<long long>(bestEnd), static_cast<long long>(bestEnd - played.EndFrame));
    PrintSeamGain(bestEnd, &best, played.EndFrame, &current);
    // The frames pair gives the loop to the frame, whichever milliseconds the loop file held.
    char text[160];
    FormatLoopSectionText(played.StartFrame, bestEnd, rate, text, sizeof text);
    printf("loop file:\n%s", text);
    status = WriteSeamOutputs(sound, outputs);
  }
  ReleaseLoopSound(&sound);
  return status;
}

// `seam`: how clean the current loop's seam is, and the loop file that would make it cleaner.
#include <climits>
#include <cmath>
#include <cstdio>

#include "tools/loop/internal/loop_commands.h"
#include "tools/loop/internal/seam_match.h"

namespace {

// How much better an end's waveform match is than the current end's, ending the line.
void PrintMatchGain(int64_t frame, double mismatch, int64_t currentFrame, double currentMismatch) {
  // The mismatches are mean squared differences, hence 10 and not 20 times the logarithm: from
  // 0.004 down to 0.001 is 6.0 dB better. A mismatch of zero is printed as exact, because the
  // ratio would divide by it.
  if (frame == currentFrame) printf(", the current end\n");
  else if (mismatch > 0)
    printf(", waveform match better by %.1f dB\n", 10 * std::log10(currentMismatch / mismatch));
  else printf(", waveform match exact\n");
}

}  // namespace

// Once the sound is loaded, every outcome runs on to the single release at the end; only a failed
// load returns early.
int RunSeamCommand(const char* path) {
  LoopSound sound;
  if (LoadLoopSound(path, false, &sound) != 0) return LOOP_EXIT_NOT_READ;
  // A reference into `sound`, so it must not be used after `ReleaseLoopSound`.
  const PlayedSection& played = sound.Played;
  SeamReport report;
  int status = LOOP_EXIT_SUCCESS;
  // The checks run in this order so that a section without a loop gets its own message before any
  // measuring. `report` starts uninitialised and is read only in the last branch, after
  // `MeasureSeam` has returned 0.
  if (!IsSectionLooped(&played)) {
    status = ReportLoopFailure(LOOP_EXIT_NOT_READ, "the loop file gives no loop for %s (end not after start)",
                               path);
  } else if (MeasureSeam(sound.Store, played.StartFrame, played.EndFrame, played.Section.LoopEndMs,
                         &report) != 0) {
    status = ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: the loop lies outside the sound", path);
  } else {
    char frames[128];
    FormatLoopFrames(played.StartFrame, played.EndFrame, played.SampleRate, frames, sizeof frames);
    printf("loop: %s\n", frames);
    printf("jump at the wrap: %.5f of full scale; typical step around it: %.5f", report.JumpAtWrap,
           report.TypicalStep);
    // The ratio is left out when the typical step is 0, as in digital silence, where it would
    // divide by zero.
    if (report.TypicalStep > 0) printf(" (%.1f times)", report.JumpAtWrap / report.TypicalStep);
    printf("\n");
    printf("best loop end within %d ms: frame %lld (%+lld frames)", SEAM_SEARCH_MS,
           (long long)report.BestEndFrame, (long long)(report.BestEndFrame - played.EndFrame));
    PrintMatchGain(report.BestEndFrame, report.BestEndMismatch, played.EndFrame, report.EndMismatch);
    // Converts the best frame to milliseconds and back to see whether a loop file can express it.
    // At 44100 Hz a millisecond spans 44.1 frames, so most frames have no millisecond of their
    // own.
    int64_t endMs = ChooseLoopEndMs(report.BestEndFrame, played.SampleRate, played.FrameCount);
    if (LandLoopEndMs(endMs, played.SampleRate, played.FrameCount) != report.BestEndFrame) {
      // The loop file holds milliseconds: its six values are for the best end they reach.
      endMs = report.BestLoopEndMs;
      printf("no millisecond lands on it; best of the ends they reach: %lld ms, frame %lld (%+lld frames)",
             (long long)endMs, (long long)report.BestLoopEndFrame,
             (long long)(report.BestLoopEndFrame - played.EndFrame));
      PrintMatchGain(report.BestLoopEndFrame, report.BestLoopEndMismatch, played.EndFrame,
                     report.EndMismatch);
    }
    char text[128];
    // `endMs` is by now either the millisecond that lands exactly on the best end or the best
    // reachable one. The start is passed on as the section holds it, so the suggestion moves only
    // the end. The text is printed, and no file is written here.
    FormatLoopMsText(played.Section.LoopStartMs, endMs, text, sizeof text);
    printf("loop file:\n%s", text);
  }
  ReleaseLoopSound(&sound);
  return status;
}

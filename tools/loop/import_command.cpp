// `import`: the loop file written from a file's loop tags, in the milliseconds that make the
// player wrap at the tagged frames, or as near to them as whole milliseconds come.
#include <climits>
#include <cstdio>

#include "tools/loop/atomic_file.h"
#include "tools/loop/loop_commands.h"

namespace {

// Says which millisecond stands for a tagged frame and where the player lands with it.
void ReportChoice(const char* point, int64_t frame, int64_t ms, int64_t landed) {
  char time[32];
  FormatLoopTime(ms, time, sizeof time);
  if (landed == frame)
    printf("loop %s: frame %lld -> %lld ms (%s), exact\n", point, (long long)frame, (long long)ms, time);
  else
    printf("loop %s: frame %lld -> %lld ms (%s), lands on frame %lld, %+lld frames\n", point,
           (long long)frame, (long long)ms, time, (long long)landed, (long long)(landed - frame));
}

}  // namespace

int RunImportCommand(const char* path) {
  LoopSound sound;
  if (LoadLoopSound(path, true, &sound) != 0) return LOOP_EXIT_NOT_READ;
  const LoopTagSource* loop = FindUsableLoop(&sound.Tags);
  uint32_t rate = sound.Store->SampleRate;
  int64_t totalMs = sound.Played.TotalMs;
  int status = LOOP_EXIT_SUCCESS;
  if (loop == nullptr && sound.Tags.Count == 0) {
    status = ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: no loop tags", path);
  } else if (loop == nullptr) {
    status = ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: %s: %s", path, sound.Tags.Sources[0].Name,
                               sound.Tags.Sources[0].Problem);
  } else if (totalMs > INT32_MAX) {
    status =
        ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: longer than the loop file's milliseconds can reach", path);
  } else {
    int64_t frames = sound.Store->FrameCount;
    int64_t startMs = ChooseLoopStartMs(loop->StartFrame, rate, frames);
    int64_t endMs = ChooseLoopEndMs(loop->EndFrame, rate, frames);
    printf("from %s\n", loop->Name);
    ReportChoice("start", loop->StartFrame, startMs, LandLoopStartMs(startMs, rate, frames));
    ReportChoice("end", loop->EndFrame, endMs, LandLoopEndMs(endMs, rate, frames));
    char text[128];
    int length = FormatLoopSectionText(startMs, endMs, text, sizeof text);
    if (WriteFileAtomically(LOOP_SECTION_FILE_NAME, text, size_t(length), LOOP_SECTION_FILE_NAME ".bak") != 0)
      status = ReportLoopFailure(LOOP_EXIT_NOT_READ, "\"%s\" cannot be written here", LOOP_SECTION_FILE_NAME);
  }
  ReleaseLoopSound(&sound);
  return status;
}

// `import`: the loop file written from a file's loop tags: the frames pair of the tagged loop,
// after the six values whose milliseconds it lies inside.
#include <cstdio>

#include "base/frame_time.h"
#include "base/time_text.h"
#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/commands/internal/loop_file_writer.h"

namespace {

// Says which millisecond of the six values stands for a tagged frame; the frames pair beside
// them makes the player land on the frame itself.
void ReportChoice(const char* point, int64_t frame, int64_t ms) {
  char time[32];
  FormatLoopTime(ms, time, sizeof time);
  printf("loop %s: frame %lld -> %lld ms (%s) and the frames pair, exact\n", point,
         static_cast<long long>(frame), static_cast<long long>(ms), time);
}

}  // namespace

int RunImportCommand(const char* path) {
  LoopSound sound;
  if (LoadLoopSound(path, true, &sound) != 0) return LOOP_EXIT_NOT_READ;
  const LoopTagSource* loop = FindUsableLoop(&sound.Tags);
  uint32_t rate = sound.Store->SampleRate;
  int status = LOOP_EXIT_SUCCESS;
  bool replaced = false;
  if (loop == nullptr && sound.Tags.Count == 0) {
    status = ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: no loop tags", path);
  } else if (loop == nullptr) {
    status = ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: %s: %s", path, sound.Tags.Sources[0].Name,
                               sound.Tags.Sources[0].Problem);
  } else if (WriteLoopFileFor(path, &sound, loop->StartFrame, loop->EndFrame, &replaced) !=
             LOOP_EXIT_SUCCESS) {
    status = LOOP_EXIT_NOT_READ;
  } else {
    // Said only once the player's reading of the file written has been found to give the loop.
    printf("from %s\n", loop->Name);
    ReportChoice("start", loop->StartFrame, ConvertFramesToMs(loop->StartFrame, rate));
    ReportChoice("end", loop->EndFrame, ConvertEndFramesToMs(loop->EndFrame, rate));
  }
  ReleaseLoopSound(&sound);
  return status;
}

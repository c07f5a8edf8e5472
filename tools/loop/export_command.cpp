// `export`: a copy of the file with the loop the player plays for the loop file in its tags,
// written to a temporary file beside OUT, read back and compared with the file, and only then put
// in place whole; the file itself is never changed.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/regular_file.h"
#include "tools/loop/internal/atomic_file.h"
#include "tools/loop/internal/export_check.h"
#include "tools/loop/internal/loop_commands.h"
#include "tools/loop/internal/loop_export.h"
#include "tools/loop/internal/wave_chunks.h"

namespace {

// Writes the copy into the temporary file, which stays open: 0, or -1 with the reason in `problem`.
int WriteLoopCopy(const char* path, const TemporaryFile& temporary, const PlayedSection* played,
                  char* problem) {
  int64_t inBytes = 0;
  FILE* in = OpenRegularFileStream(path, &inBytes);
  if (in == nullptr) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "cannot be opened");
    return -1;
  }
  WaveChunkList chunks;
  bool wave = ListWaveChunks(in, inBytes, &chunks) == 0;
  int result = -1;
  int fd = wave ? dup(temporary.Fd) : -1;
  if (!wave) {
    result = ExportMediaLoop(path, temporary.Path, played->StartFrame, played->EndFrame, problem);
  } else if (FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr; out == nullptr) {
    if (fd >= 0) close(fd);
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "the copy cannot be written");
  } else {
    result = ExportWaveLoop(in, inBytes, chunks, out, played->StartFrame, played->EndFrame,
                            played->SampleRate, problem);
    bool stored = fflush(out) == 0 && fsync(fileno(out)) == 0;
    stored = fclose(out) == 0 && stored;
    if (result == 0 && !stored) {
      result = -1;
      snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "the copy cannot be written");
    }
  }
  fclose(in);
  return result;
}

// Writes the checked copy of the loaded `sound` at `path` to `outPath`: the exit status.
int ExportCheckedCopy(const char* path, const char* outPath, bool force, const LoopSound& sound) {
  const PlayedSection& played = sound.Played;
  if (!IsSectionLooped(&played))
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "the loop file gives no loop for %s (end not after start)",
                             path);
  TemporaryFile temporary;
  if (CreateTemporaryBeside(outPath, &temporary) != 0)
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: cannot be written: %s", outPath, strerror(errno));
  char problem[LOOP_EXPORT_PROBLEM_BYTES] = "";
  if (WriteLoopCopy(path, temporary, &played, problem) != 0 ||
      CheckExportedCopy(sound.Store, temporary.Path, problem) != 0) {
    DiscardTemporary(&temporary);
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: %s", path, problem);
  }
  if (PlaceTemporary(&temporary, outPath, force) != 0)
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: cannot be put in place: %s", outPath, strerror(errno));
  char frames[128];
  FormatLoopFrames(played.StartFrame, played.EndFrame, played.SampleRate, frames, sizeof frames);
  printf("%s: LOOPSTART %lld LOOPLENGTH %lld, %s\n", outPath, (long long)played.StartFrame,
         (long long)(played.EndFrame - played.StartFrame), frames);
  return LOOP_EXIT_SUCCESS;
}

}  // namespace

int RunExportCommand(const char* path, const char* outPath, bool force) {
  struct stat in, out;
  if (stat(outPath, &out) == 0) {
    if (stat(path, &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
      return ReportLoopFailure(LOOP_EXIT_USAGE, "%s: the copy cannot replace the file itself", outPath);
    if (!force) return ReportLoopFailure(LOOP_EXIT_USAGE, "%s exists; --force replaces it", outPath);
  }
  LoopSound sound;
  if (LoadLoopSound(path, false, &sound) != 0) return LOOP_EXIT_NOT_READ;
  // The file's frames stay loaded: the copy is compared with them before it takes its place.
  int status = ExportCheckedCopy(path, outPath, force, sound);
  ReleaseLoopSound(&sound);
  return status;
}

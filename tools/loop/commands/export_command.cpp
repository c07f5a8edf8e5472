// `export`: a copy of the file with the loop the player plays for the loop file in its tags, in
// the form one engine reads, written to a temporary file beside OUT, read back and compared with
// the file, and only then put in place whole; the file itself is never changed, and a loop the
// engine cannot read from it writes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/message_text.h"
#include "base/regular_file.h"
#include "tools/loop/commands/internal/export_check.h"
#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/files/atomic_file.h"
#include "tools/loop/files/file_bytes.h"
#include "tools/loop/tags/loop_engines.h"
#include "tools/loop/tags/loop_export.h"
#include "tools/loop/tags/wave_chunks.h"

namespace {

// Writes the copy into the temporary file `fd`, which stays open: 0, or -1 with the reason in
// `problem`.
int WriteLoopCopy(FILE* in, int64_t inBytes, TagContainer container, int fd, const LoopTagPlan& plan,
                  uint32_t sampleRate, char* problem) {
  int result = -1;
  // What no call set stays 0, so that only a failed call's reason is added below.
  errno = 0;
  if (container != TAG_CONTAINER_WAVE) {
    result = ExportTaggedLoop(in, inBytes, container, fd, plan, problem);
  } else if (WaveChunkList chunks; ListWaveChunks(in, inBytes, &chunks) != 0) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "is no WAVE form");
  } else if (FILE* out = fdopen(dup(fd), "wb"); out == nullptr) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "the copy cannot be written");
  } else {
    result = ExportWaveLoop(in, inBytes, chunks, out, plan, sampleRate, problem);
    if (fclose(out) != 0 && result == 0) {
      result = -1;
      snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "the copy cannot be written");
    }
  }
  if (result == 0 && fsync(fd) != 0) {
    result = -1;
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "the copy cannot be written");
  }
  // A write that failed (a full disk, a quota) says why in the system's words.
  size_t used = strlen(problem);
  if (result != 0 && errno != 0 && used < LOOP_EXPORT_PROBLEM_BYTES)
    snprintf(problem + used, LOOP_EXPORT_PROBLEM_BYTES - used, ": %s", strerror(errno));
  return result;
}

// "LOOPSTART=1 LOOPLENGTH=2" and the smpl loop as the copy holds them.
std::string DescribePlan(const LoopTagPlan& plan, TagContainer container) {
  std::string text;
  for (const TagField& field : plan.Fields) text += (text.empty() ? "" : " ") + field.Key + "=" + field.Value;
  if (container == TAG_CONTAINER_WAVE)
    text += (text.empty() ? "" : ", ") + std::string("smpl loop ") + std::to_string(plan.SmplStart) + " to " +
            std::to_string(plan.SmplStoredEnd);
  return text;
}

// Writes the checked copy of the loaded `sound` at `path` to `outPath`, in the form of the
// plan, for the file `in` of `container`: the exit status.
int ExportCheckedCopy(const char* path, FILE* in, int64_t inBytes, TagContainer container,
                      const char* outPath, bool force, const LoopSound& sound, const LoopTagPlan& plan) {
  TemporaryFile temporary;
  if (CreateTemporaryBeside(outPath, &temporary) != 0)
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: cannot be written: %s", outPath, strerror(errno));
  char problem[LOOP_EXPORT_PROBLEM_BYTES] = "";
  if (WriteLoopCopy(in, inBytes, container, temporary.Fd, plan, sound.Played.SampleRate, problem) != 0 ||
      CheckExportedCopy(sound.Store, temporary.Path, problem) != 0) {
    DiscardTemporary(&temporary);
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: %s", path, problem);
  }
  if (PlaceTemporary(&temporary, outPath, force) != 0)
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: cannot be put in place: %s", outPath, strerror(errno));
  const PlayedSection& played = sound.Played;
  char frames[128];
  FormatLoopFrames(played.StartFrame, played.EndFrame, played.SampleRate, frames, sizeof frames);
  printf("%s: %s, %s\n", EscapeControlCharacters(outPath).c_str(), DescribePlan(plan, container).c_str(),
         frames);
  return LOOP_EXIT_SUCCESS;
}

// Plans the copy of the loaded `sound` for `engine` and writes it: the exit status.
int ExportForEngine(const char* path, const char* outPath, bool force, const LoopSound& sound,
                    const LoopEngine* engine) {
  const PlayedSection& played = sound.Played;
  if (!IsSectionLooped(&played)) return ReportSectionNotLooped(path, &played);
  int64_t inBytes = 0;
  FILE* in = OpenRegularFileStream(path, &inBytes);
  if (in == nullptr) return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: cannot be opened", path);
  TagContainer container = FindFileContainer(in, inBytes);
  // Where an engine wraps an Opus loop can hang on the packets the end falls in.
  OpusPacketEnds opus = {0, {}};
  if (container == TAG_CONTAINER_OGG_OPUS) ReadOpusPacketEnds(in, inBytes, &opus);
  LoopTagPlan plan;
  char problem[LOOP_EXPORT_PROBLEM_BYTES] = "";
  int status = LOOP_EXIT_SUCCESS;
  if (container == TAG_CONTAINER_OTHER)
    status = ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: is no Ogg, FLAC, MP3 or WAVE file", path);
  else if (PlanEngineLoop(engine, container, &opus, played.StartFrame, played.EndFrame, played.FrameCount,
                          &plan, problem) != 0)
    status = ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: %s", path, problem);
  else status = ExportCheckedCopy(path, in, inBytes, container, outPath, force, sound, plan);
  fclose(in);
  return status;
}

}  // namespace

int RunExportCommand(const char* path, const char* outPath, bool force, const LoopEngine* engine) {
  struct stat in, out;
  if (stat(outPath, &out) == 0) {
    if (stat(path, &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
      return ReportLoopFailure(LOOP_EXIT_USAGE, "%s: the copy cannot replace the file itself", outPath);
    if (!force) return ReportLoopFailure(LOOP_EXIT_USAGE, "%s exists; --force replaces it", outPath);
  } else if (!force && lstat(outPath, &out) == 0) {
    // A link that leads nowhere still holds the name the copy would take.
    return ReportLoopFailure(LOOP_EXIT_USAGE, "%s is a symbolic link to nothing; --force replaces it",
                             outPath);
  }
  LoopSound sound;
  if (LoadLoopSound(path, false, &sound) != 0) return LOOP_EXIT_NOT_READ;
  WarnStaleFramesPair(path, &sound.Played);
  // The file's frames stay loaded: the copy is compared with them before it takes its place.
  int status = ExportForEngine(path, outPath, force, sound, engine);
  ReleaseLoopSound(&sound);
  return status;
}

// Writing the loop file for a loop: a symbolic link at its name is written through only to a
// loop file, and the file written is read back by the player's reader and rule, so that what
// the tool says plays is what the player plays.
#include "tools/loop/commands/internal/loop_file_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "base/regular_file.h"
#include "tools/loop/files/atomic_file.h"

namespace {

// Whether `bytes` are a text of numbers, as a loop file holds: text only, its first word a
// number (or nothing at all). Null when they are, else why not.
const char* FindLoopTextProblem(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c == 0 || c == 0x7F || (c < 0x20 && strchr(" \t\n\v\f\r", c) == nullptr)) return "it is not text";
  size_t first = bytes.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string::npos || strchr("+-0123456789", bytes[first]) != nullptr) return nullptr;
  return "it does not begin with a number";
}

// Why the file that a symbolic link at the loop file's name leads to must not be replaced, or
// null where it may be (or where there is no link, or it leads nowhere, which the write itself
// refuses): only a loop file may be, never the sound or any other file the link names.
const char* FindLinkedFileProblem(void) {
  struct stat info;
  if (lstat(LOOP_SECTION_FILE_NAME, &info) != 0 || !S_ISLNK(info.st_mode)) return nullptr;
  int64_t fileBytes = 0;
  int fd = OpenRegularFile(LOOP_SECTION_FILE_NAME, &fileBytes);
  if (fd == REGULAR_FILE_NOT_REGULAR) return "it is not a regular file";
  if (fd < 0) return errno == ENOENT ? nullptr : strerror(errno);
  // One byte past the limit tells a file the player reads whole from a larger one.
  std::string bytes(LOOP_SECTION_READ_LIMIT + 1, '\0');
  size_t got = 0;
  ssize_t more = 0;
  while (got < bytes.size() && (more = read(fd, &bytes[got], bytes.size() - got)) != 0) {
    if (more < 0 && errno == EINTR) continue;
    if (more < 0) break;
    got += static_cast<size_t>(more);
  }
  int error = errno;
  close(fd);
  if (more < 0) return strerror(error);
  bytes.resize(got);
  if (const char* problem = FindLoopTextProblem(bytes)) return problem;
  return got > LOOP_SECTION_READ_LIMIT ? "it is larger than the 64 KiB the player reads of a loop file"
                                       : nullptr;
}

// The file a symbolic link at the loop file's name leads to, for a message.
std::string ReadLinkedName(void) {
  char target[PATH_MAX];
  ssize_t length = readlink(LOOP_SECTION_FILE_NAME, target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string("?");
}

}  // namespace

int WriteLoopFileFor(const char* path, const LoopSound* sound, int64_t startFrame, int64_t endFrame,
                     bool* replaced) {
  if (sound->Played.TotalMs >= INT32_MAX)
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: longer than the loop file's milliseconds can reach",
                             path);
  if (const char* problem = FindLinkedFileProblem())
    return ReportLoopFailure(LOOP_EXIT_NOT_READ,
                             "\"%s\" is a link to '%s', which is no loop file (%s): nothing was written",
                             LOOP_SECTION_FILE_NAME, ReadLinkedName().c_str(), problem);
  uint32_t rate = sound->Store->SampleRate;
  char text[160];
  int length = FormatLoopSectionText(startFrame, endFrame, rate, text, sizeof text);
  *replaced = access(LOOP_SECTION_FILE_NAME, F_OK) == 0;
  if (WriteFileAtomically(LOOP_SECTION_FILE_NAME, text, static_cast<size_t>(length),
                          LOOP_SECTION_FILE_NAME ".bak") != 0)
    return ReportLoopFailure(LOOP_EXIT_NOT_READ, "\"%s\" cannot be written here: %s", LOOP_SECTION_FILE_NAME,
                             strerror(errno));
  PlayedSection played;
  ReadPlayedSection(rate, sound->Store->FrameCount, &played);
  if (IsSectionLooped(&played) && played.StartFrame == startFrame && played.EndFrame == endFrame)
    return LOOP_EXIT_SUCCESS;
  char heard[128], meant[128];
  FormatLoopFrames(played.StartFrame, played.EndFrame, rate, heard, sizeof heard);
  FormatLoopFrames(startFrame, endFrame, rate, meant, sizeof meant);
  return ReportLoopFailure(LOOP_EXIT_NOT_READ, "\"%s\" is written, but the player plays %s from it, not %s",
                           LOOP_SECTION_FILE_NAME, heard, meant);
}

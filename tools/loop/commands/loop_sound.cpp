// What every subcommand starts from: the sound decoded, its loop tags read and the loop file
// of the working directory applied to it; and the tool's messages.

#include <cstdarg>
#include <cstdio>

#include "base/frame_time.h"
#include "base/message_text.h"
#include "base/time_text.h"
#include "tools/loop/commands/internal/loop_commands.h"

namespace {

void PrintLoopMessage(const char* format, va_list arguments) {
  char message[512];
  vsnprintf(message, sizeof message, format, arguments);
  // One line, whatever a file name or a tag holds, and nothing in it that steers a terminal.
  fprintf(stderr, "tamsurel-loop: %s\n", EscapeControlCharacters(message).c_str());
}

}  // namespace

int ReportLoopFailure(int status, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintLoopMessage(format, arguments);
  va_end(arguments);
  return status;
}

void ReportLoopNote(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintLoopMessage(format, arguments);
  va_end(arguments);
}

void WarnStaleFramesPair(const char* path, const PlayedSection* played) {
  const LoopSection& section = played->Section;
  if (played->LoopFile.State != LOOP_FILE_READ || !section.FramesRead || played->FramesPair) return;
  char frames[128];
  FormatLoopFrames(played->StartFrame, played->EndFrame, played->SampleRate, frames, sizeof frames);
  ReportLoopNote(
      "%s: the loop file's frames %lld %lld no longer fit this sound (they lie outside its six values' "
      "milliseconds or the sound), so its milliseconds stand: %s",
      path, static_cast<long long>(section.FramesStart), static_cast<long long>(section.FramesEnd), frames);
}

int LoadLoopSound(const char* path, bool withTags, LoopSound* sound) {
  sound->Handle = LoadSampleStore(path);
  sound->Store = GetSampleStore(sound->Handle);
  if (sound->Store == nullptr || sound->Store->SampleRate == 0) {
    bool made = sound->Store != nullptr;
    ReleaseLoopSound(sound);
    // The store's own words for why, as the player gives them: the system's reason, what the
    // samples need and what there was, damaged, no decoder.
    if (!made) return ReportLoopFailure(-1, "%s: %s", path, GetLastLoadFailureText());
    return ReportLoopFailure(-1, "%s: cannot be read as a sound file", path);
  }
  sound->Tags.Count = 0;
  if (withTags && ReadTagFile(path, &sound->Fields) != 0) {
    ReleaseLoopSound(sound);
    return ReportLoopFailure(-1, "%s: cannot be opened", path);
  }
  if (withTags)
    FindLoopTags(&sound->Fields, sound->Store->SampleRate, sound->Store->FrameCount, &sound->Tags);
  ReadPlayedSection(sound->Store->SampleRate, sound->Store->FrameCount, &sound->Played);
  return 0;
}

void ReleaseLoopSound(LoopSound* sound) {
  ReleaseSampleStore(sound->Handle);
  sound->Handle = -1;
  sound->Store = nullptr;
}

const LoopTagSource* FindUsableLoop(const LoopTags* tags) {
  for (int i = 0; i < tags->Count; i++)
    if (tags->Sources[i].Problem[0] == '\0') return &tags->Sources[i];
  return nullptr;
}

void FormatLoopFrames(int64_t startFrame, int64_t endFrame, uint32_t sampleRate, char* text, int textBytes) {
  char start[32], end[32];
  FormatLoopTime(ConvertFramesToMs(startFrame, sampleRate), start, sizeof start);
  FormatLoopTime(ConvertFramesToMs(endFrame, sampleRate), end, sizeof end);
  snprintf(text, static_cast<size_t>(textBytes), "frames %lld to %lld (%s to %s)",
           static_cast<long long>(startFrame), static_cast<long long>(endFrame), start, end);
}

int ReportSectionNotLooped(const char* path, const PlayedSection* played) {
  // A start before 0 with an end of 0 is after its start, yet the player loops nothing there.
  const char* why =
      played->Section.LoopEndMs > played->Section.LoopStartMs ? "end not after 0" : "end not after start";
  return ReportLoopFailure(LOOP_EXIT_NOT_READ, "the loop file gives no loop for %s (%s)", path, why);
}

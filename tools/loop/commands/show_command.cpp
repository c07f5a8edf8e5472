// `show`: the loops a file's tags name, the section the loop file gives, whether they agree,
// and the loop each engine plays from the tags.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/message_text.h"
#include "base/time_text.h"
#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/tags/loop_engines.h"

namespace {

// Prints two lines: what the loop file holds, then what the player makes of it. The times come
// from the section's milliseconds, the frames from the played loop, so the two can differ slightly
// when a frames pair is in use.
void ShowPlayedSection(const PlayedSection* played) {
  const LoopSection& s = played->Section;
  char start[32], end[32], frames[128];
  FormatLoopTime(s.LoopStartMs, start, sizeof start);
  FormatLoopTime(s.LoopEndMs, end, sizeof end);
  FormatLoopFrames(played->StartFrame, played->EndFrame, played->SampleRate, frames, sizeof frames);
  // A loop file that cannot be read leaves the section of the first read of a run: 0 to 0.
  if (played->LoopFile.State == LOOP_FILE_MISSING)
    printf("loop file: none here, so the player keeps 0 0 0 / 0 0 0\n");
  else if (played->LoopFile.State == LOOP_FILE_NOT_REGULAR)
    printf("loop file: not a regular file, so the player keeps 0 0 0 / 0 0 0\n");
  else if (played->LoopFile.State == LOOP_FILE_UNREADABLE)
    printf("loop file: unreadable (%s), so the player keeps 0 0 0 / 0 0 0\n",
           strerror(played->LoopFile.Error));
  else
    printf("loop file: %d %d %d / %d %d %d", s.StartMinutes, s.StartSeconds, s.StartMilliseconds,
           s.EndMinutes, s.EndSeconds, s.EndMilliseconds);
  // Finishes the line that the last branch above left open. The other three states have already
  // ended theirs, so both tests here ask for LOOP_FILE_READ again.
  if (played->LoopFile.State == LOOP_FILE_READ && s.FramesRead)
    printf(", frames %lld %lld%s\n", static_cast<long long>(s.FramesStart),
           static_cast<long long>(s.FramesEnd),
           played->FramesPair ? "" : " ignored: they lie outside those milliseconds or the sound");
  else if (played->LoopFile.State == LOOP_FILE_READ) printf("\n");
  if (IsSectionLooped(played)) printf("player: %s to %s, %s\n", start, end, frames);
  else
    printf("player: %s to %s, no loop: it restarts from frame %lld at every displayed frame\n", start, end,
           static_cast<long long>(played->StartFrame));
}

// Compares one tag source with the played loop, frame for frame. An unusable source is passed
// over, as RunShowCommand has already printed its problem. A positive difference means the tag
// lies later: a tag start of 44100 against a played start of 44000 gives +100.
void ShowAgreement(const LoopTagSource& source, const PlayedSection* played) {
  if (source.Problem[0] != '\0') return;
  long long startDifference = source.StartFrame - played->StartFrame;
  long long endDifference = source.EndFrame - played->EndFrame;
  // Asked before the differences, so that a tag on the same frames as a section that does not loop
  // is not said to agree.
  if (!IsSectionLooped(played)) printf("%s: differs, the loop file gives no loop\n", source.Name);
  else if (startDifference == 0 && endDifference == 0) printf("%s: agrees with the loop file\n", source.Name);
  else
    printf("%s: differs from the loop file by %+lld frames at the start, %+lld at the end\n", source.Name,
           startDifference, endDifference);
}

// Each engine's loop from the tags as they stand, beside the loop file's.
void ShowEngineLoops(const TagFile* fields, const PlayedSection* played) {
  printf("engines, from the tags as they stand:\n");
  for (int i = 0; i < kLoopEngineCount; i++) {
    const LoopEngine* engine = &kLoopEngines[i];
    if (!engine->Shown) continue;
    EngineLoop loop;
    // Works from the raw tag fields, not from the sources in LoopTags, so an engine's result is
    // separate from the problems listed for those sources.
    ReadEngineLoop(engine, fields, played->SampleRate, played->FrameCount, &loop);
    // Reason has two uses: without a loop it is the whole answer, and with one it is a remark
    // added after the frames, left out when empty.
    if (!loop.Loops) {
      printf("  %s: %s\n", engine->Title, EscapeControlCharacters(loop.Reason).c_str());
      continue;
    }
    char frames[128];
    FormatLoopFrames(loop.StartFrame, loop.EndFrame, played->SampleRate, frames, sizeof frames);
    printf("  %s: %s", engine->Title, frames);
    if (loop.Reason[0] != '\0') printf(", %s", EscapeControlCharacters(loop.Reason).c_str());
    long long startDifference = loop.StartFrame - played->StartFrame,
              endDifference = loop.EndFrame - played->EndFrame;
    if (!IsSectionLooped(played)) printf(", the loop file gives no loop\n");
    else if (startDifference == 0 && endDifference == 0) printf(", agrees with the loop file\n");
    else
      printf(", differs from the loop file by %+lld frames at the start, %+lld at the end\n", startDifference,
             endDifference);
  }
}

// A LOOPEND and a LOOPLENGTH that end the loop on different frames: readers differ in which
// they take.
void ShowEndAndLengthDisagree(const TagFile* fields, uint32_t sampleRate) {
  // All three fields are needed, since the length gives an end only when added to the start. With
  // one absent there is nothing to compare and nothing is printed.
  const TagField* start = FindLoopTagField(fields, "LOOPSTART", "LOOP_START");
  const TagField* length = FindLoopTagField(fields, "LOOPLENGTH", nullptr);
  const TagField* end = FindLoopTagField(fields, "LOOPEND", "LOOP_END");
  if (start == nullptr || length == nullptr || end == nullptr) return;
  int64_t startFrame = 0, lengthFrames = 0, endFrame = 0;
  char problem[LOOP_TAG_PROBLEM_BYTES];
  // A value that does not parse ends the comparison silently; the text left in `problem` is not
  // shown here.
  if (!ParseTagFrames("start", start->Value.c_str(), sampleRate, &startFrame, problem) ||
      !ParseTagFrames("length", length->Value.c_str(), sampleRate, &lengthFrames, problem) ||
      !ParseTagFrames("end", end->Value.c_str(), sampleRate, &endFrame, problem))
    return;
  // Start 1000 with length 5000 ends at 6000, so an end tag of 6001 is reported: the comparison
  // allows no tolerance, not even one frame.
  long long byLength = startFrame + lengthFrames;
  if (byLength == endFrame) return;
  // The names are taken from the fields found, so the message shows the spelling that matched,
  // such as LOOP_END. Both are escaped because this text goes to standard output without passing
  // through ReportLoopFailure.
  std::string lengthKey = EscapeControlCharacters(length->Key.c_str()),
              endKey = EscapeControlCharacters(end->Key.c_str());
  printf("%s and %s disagree: the loop ends at frame %lld by %s, at %lld by %s\n", lengthKey.c_str(),
         endKey.c_str(), byLength, lengthKey.c_str(), static_cast<long long>(endFrame), endKey.c_str());
}

// A loop tag whose value holds a NUL byte, which the tag's text is read only up to.
void ShowValuesCutAtNul(const TagFile* fields) {
  // The search covers the whole std::string, while c_str() read as C text stops at the first NUL.
  // A value of "12", a NUL and "34" is therefore found here and shown as "12".
  for (const TagField& field : fields->Fields)
    if (IsLoopTagName(field.Key.c_str()) && field.Value.find('\0') != std::string::npos)
      printf("%s holds a NUL byte: it is read only up to it, as \"%s\"\n",
             EscapeControlCharacters(field.Key.c_str()).c_str(),
             EscapeControlCharacters(field.Value.c_str()).c_str());
}

}  // namespace

// Lists the tag sources first, then oddities in the raw fields, then the loop file's section, and
// last the comparisons with it, which refer to what is already on screen.
int RunShowCommand(const char* path) {
  LoopSound sound;
  // A failed load has already printed its reason and released the store, so returning at once
  // leaks nothing.
  if (LoadLoopSound(path, true, &sound) != 0) return LOOP_EXIT_NOT_READ;
  char total[32];
  FormatLoopTime(sound.Played.TotalMs, total, sizeof total);
  printf("%s: %u Hz, %lld frames (%s)\n", EscapeControlCharacters(path).c_str(), sound.Store->SampleRate,
         static_cast<long long>(sound.Store->FrameCount), total);
  for (int i = 0; i < sound.Tags.Count; i++) {
    const LoopTagSource& source = sound.Tags.Sources[i];
    char frames[128];
    FormatLoopFrames(source.StartFrame, source.EndFrame, sound.Store->SampleRate, frames, sizeof frames);
    if (source.Problem[0] != '\0')
      printf("%s: unusable: %s\n", source.Name, EscapeControlCharacters(source.Problem).c_str());
    else
      printf("%s: %s, length %lld\n", source.Name, frames,
             static_cast<long long>(source.EndFrame - source.StartFrame));
  }
  ShowValuesCutAtNul(&sound.Fields);
  ShowEndAndLengthDisagree(&sound.Fields, sound.Store->SampleRate);
  ShowPlayedSection(&sound.Played);
  for (int i = 0; i < sound.Tags.Count; i++) ShowAgreement(sound.Tags.Sources[i], &sound.Played);
  ShowEngineLoops(&sound.Fields, &sound.Played);
  int count = sound.Tags.Count;
  // Everything that reads the store comes before this call, which sets the Store pointer to null.
  ReleaseLoopSound(&sound);
  // The count includes unusable sources, so a file whose tags all have problems still exits with
  // success; only one with no source at all fails, after the player's section has been printed.
  // The path is passed unescaped because ReportLoopFailure escapes the whole message.
  if (count == 0) return ReportLoopFailure(LOOP_EXIT_NOT_READ, "%s: no loop tags", path);
  return LOOP_EXIT_SUCCESS;
}

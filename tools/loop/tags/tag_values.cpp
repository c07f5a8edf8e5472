// Loop tag texts turned into frames: sample counts or HH:MM:SS.mmm times, each checked, and
// the loop they make checked against the file's length.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/time_text.h"
#include "tools/loop/tags/loop_tags.h"

namespace {

// Past this a frame count is no real file's, and sums of two stay far inside 64 bits.
constexpr int64_t kMostTagFrames = static_cast<int64_t>(1) << 52;

// A [[H:]M:]S[.fraction] time in frames at `sampleRate`, floored as the player floors: true on success.
bool ParseTagTime(const char* text, uint32_t sampleRate, int64_t* frames) {
  TimeText time;
  if (!ParseTimeText(text, text + strlen(text), &time)) return false;
  // At 48000 Hz this product would overflow 64 bits past about 53 hours. As an example, 62.5
  // seconds at 44100 Hz are 62500000000 * 44100 / 1000000000 = 2756250 frames.
  __int128 nanoseconds = static_cast<__int128>(GetTimeTextSeconds(&time)) * 1000000000 + time.Nanoseconds;
  __int128 count = nanoseconds * sampleRate / 1000000000;
  if (count > kMostTagFrames) return false;
  *frames = static_cast<int64_t>(count);
  return true;
}

// A new source named `name`, or null when the list is full.
LoopTagSource* AddLoopTagSource(LoopTags* tags, const char* name) {
  if (tags->Count >= LOOP_TAG_SOURCE_LIMIT) return nullptr;
  LoopTagSource* source = &tags->Sources[tags->Count++];
  snprintf(source->Name, sizeof source->Name, "%s", name);
  // A point that is not read stays -1, and Problem stays empty unless a parse or a check fails.
  source->StartFrame = -1;
  source->EndFrame = -1;
  source->Problem[0] = '\0';
  return source;
}

// Keeps the first problem found and leaves the frames as they are. The end is the frame after the
// loop's last: in a file of 1000 frames a loop from 0 to 1000 passes, while a start of 1000 does
// not.
void CheckLoopFrames(LoopTagSource* source, int64_t frameCount) {
  long long start = source->StartFrame, end = source->EndFrame, frames = frameCount;
  if (start < 0 || end < 0) snprintf(source->Problem, sizeof source->Problem, "loop point below frame 0");
  else if (start >= frameCount)
    snprintf(source->Problem, sizeof source->Problem, "loop start %lld is past the end (%lld frames)", start,
             frames);
  else if (end > frameCount)
    snprintf(source->Problem, sizeof source->Problem, "loop end %lld is past the end (%lld frames)", end,
             frames);
  else if (end <= start)
    snprintf(source->Problem, sizeof source->Problem, "loop end %lld is not after its start %lld", end,
             start);
}

}  // namespace

bool ParseTagFrames(const char* label, const char* text, uint32_t sampleRate, int64_t* frames,
                    char* problem) {
  char quoted[QUOTED_TAG_BYTES];
  // Quoted before the spaces are trimmed, so that a message shows the text as the tag holds it.
  QuoteTagText(text, quoted);
  while (isspace(static_cast<unsigned char>(*text))) text++;
  char trimmed[64];
  size_t length = strlen(text);
  while (length > 0 && isspace(static_cast<unsigned char>(text[length - 1]))) length--;
  // A text too long for the copy is never tried as a time; the digit scan below reads `text`
  // itself and so handles any length.
  bool fits = length < sizeof trimmed;
  if (fits) {
    memcpy(trimmed, text, length);
    trimmed[length] = '\0';
  }
  const char* reason = nullptr;
  if (length == 0) {
    reason = "is empty";
  } else if (text[0] == '-') {
    reason = "is negative";
  } else if (fits && strchr(trimmed, ':') != nullptr) {
    if (sampleRate == 0 || !ParseTagTime(trimmed, sampleRate, frames)) reason = "is no time of this file";
  } else {
    const char* digits = text[0] == '+' ? text + 1 : text;
    size_t digitCount = 0;
    while (digits + digitCount < text + length && isdigit(static_cast<unsigned char>(digits[digitCount])))
      digitCount++;
    int64_t value = 0;
    // The limit, 2^52 = 4503599627370496, has 16 digits, so 16 are enough to compare with it and
    // cannot overflow `value`.
    for (size_t i = 0; i < digitCount && i < 16; i++) value = value * 10 + (digits[i] - '0');
    // The digits must reach the end of the trimmed text, so "123abc" and a lone "+" are refused
    // here, before any look at the size.
    if (digitCount == 0 || digits + digitCount != text + length) reason = "is not a number";
    else if (digitCount > 16 || value > kMostTagFrames) reason = "is too large";
    else *frames = value;
  }
  if (reason == nullptr) return true;
  snprintf(problem, LOOP_TAG_PROBLEM_BYTES, "%s \"%s\" %s", label, quoted, reason);
  return false;
}

void QuoteTagText(const char* text, char* quoted) { snprintf(quoted, QUOTED_TAG_BYTES, "%s", text); }

// The tag editor drops the TXXX frames this accepts before it writes its own, so a name added here
// is also removed from exported files.
bool IsLoopTagName(const char* key) {
  const char* const names[] = {"LOOPSTART", "LOOPLENGTH", "LOOPEND", "LOOP_START", "LOOP_END"};
  for (const char* name : names)
    if (strcasecmp(key, name) == 0) return true;
  return false;
}

void AddLoopTagTexts(LoopTags* tags, const char* name, const LoopTagTexts* texts, uint32_t sampleRate,
                     int64_t frameCount) {
  // With no text at all the source takes up no slot. Otherwise it is added before parsing, so that
  // a bad text has a place for its problem.
  if (texts->Start == nullptr && texts->Length == nullptr && texts->End == nullptr) return;
  LoopTagSource* source = AddLoopTagSource(tags, name);
  if (source == nullptr) return;
  if (texts->Start == nullptr) {
    snprintf(source->Problem, sizeof source->Problem, "a loop length or end but no LOOPSTART");
    return;
  }
  if (!ParseTagFrames("LOOPSTART", texts->Start, sampleRate, &source->StartFrame, source->Problem)) return;
  if (texts->Length != nullptr) {
    int64_t length = 0;
    if (!ParseTagFrames("LOOPLENGTH", texts->Length, sampleRate, &length, source->Problem)) return;
    // A length wins over an end: start 1000 and length 5000 end at 6000, whatever LOOPEND says.
    // Each part is at most 2^52, so the sum cannot overflow.
    source->EndFrame = source->StartFrame + length;
  } else if (texts->End != nullptr) {
    if (!ParseTagFrames("LOOPEND", texts->End, sampleRate, &source->EndFrame, source->Problem)) return;
  } else {
    source->EndFrame = frameCount;
  }
  CheckLoopFrames(source, frameCount);
}

// For points already in frames. `endFrame` is the frame after the last one played, so a loop of
// frame 10 alone is 10 to 11; equal points are reported as a problem.
void AddLoopTagFrames(LoopTags* tags, const char* name, int64_t startFrame, int64_t endFrame,
                      int64_t frameCount) {
  LoopTagSource* source = AddLoopTagSource(tags, name);
  if (source == nullptr) return;
  source->StartFrame = startFrame;
  source->EndFrame = endFrame;
  CheckLoopFrames(source, frameCount);
}

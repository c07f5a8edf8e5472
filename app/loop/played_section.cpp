// The player's loop section for a given sound, its seam round, and the millisecond that lands on
// a frame.
#include "app/loop/played_section.h"

#include <climits>
#include <cstdio>

#include "base/time_text.h"

// Goes from file to milliseconds to frames: the bounds need the total time, which comes from the
// frame count and rate.
void ReadPlayedSection(uint32_t sampleRate, int64_t frameCount, PlayedSection* played) {
  played->SampleRate = sampleRate;
  played->FrameCount = frameCount;
  played->TotalMs = ConvertFramesToMs(frameCount, sampleRate);
  played->Section = LoopSection{};
  int opening = ReadLoopSectionFile(&played->Section);
  // The status call names no section or opening, so it directly follows the read it describes.
  played->LoopFile = GetLoopSectionFileStatus();
  CloseLoopSectionFile(opening);
  ComputeLoopSectionBounds(&played->Section, played->TotalMs);
  played->FramesPair = HasLoopSectionFrames(&played->Section, sampleRate, frameCount);
  LandLoopSectionFrames(&played->Section, sampleRate, frameCount, &played->StartFrame, &played->EndFrame);
}

bool IsSectionLooped(const PlayedSection* played) {
  // The second test matters for a negative start: -5 to 0 has length but is not looped.
  return played->Section.LoopEndMs > played->Section.LoopStartMs && played->Section.LoopEndMs > 0;
}

SeamRound GetSeamRound(int64_t startFrame, int64_t endFrame, int64_t sideFrames) {
  // With sides of 2000, [1000, 9000) gives First 7000 and SkipFrom 3000; [1000, 5000) fails at
  // 3000 < 3000, since nothing lies between the sides.
  if (startFrame + sideFrames < endFrame - sideFrames)
    return SeamRound{endFrame - sideFrames, startFrame + sideFrames};
  // Held to the start: [1000, 2500) with sides of 2000 would otherwise begin at 500.
  int64_t first = endFrame - sideFrames > startFrame ? endFrame - sideFrames : startFrame;
  return SeamRound{first, first};
}

// Writes the six values of a loop file for the two times into `text`: its length.
static int FormatLoopMsText(int64_t startMs, int64_t endMs, char* text, int textBytes) {
  TimeParts start = SplitTimeMs(startMs), end = SplitTimeMs(endMs);
  return snprintf(text, static_cast<size_t>(textBytes), "%lld %lld %lld\n%lld %lld %lld\n",
                  static_cast<long long>(start.Minutes), static_cast<long long>(start.Seconds),
                  static_cast<long long>(start.Milliseconds), static_cast<long long>(end.Minutes),
                  static_cast<long long>(end.Seconds), static_cast<long long>(end.Milliseconds));
}

int FormatLoopSectionText(int64_t startFrame, int64_t endFrame, uint32_t sampleRate, char* text,
                          int textBytes) {
  int64_t startMs = ConvertFramesToMs(startFrame, sampleRate);
  // Rounded up, unlike the start: at 44100, frame 44101 gives 1001 ms.
  int64_t endMs = ConvertEndFramesToMs(endFrame, sampleRate);
  int length = FormatLoopMsText(startMs, endMs, text, textBytes);
  // Stops when the text is already cut off; textBytes - length would be zero or negative, and a
  // negative size cast to size_t becomes huge.
  if (length < 0 || length >= textBytes) return length;
  return length + snprintf(text + length, static_cast<size_t>(textBytes - length), "frames %lld %lld\n",
                           static_cast<long long>(startFrame), static_cast<long long>(endFrame));
}

// libFuzzer target for the loop file's reading: arbitrary bytes as "spectrum loop time.csv",
// read as the player and the tool read it, for sounds of a few lengths and rates. A frames pair
// that holds must lie inside the sound and give a loop; whatever the text, the section played
// lies inside the sound; and a loop file written for a pair reads back as that pair.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/loop/loop_file.h"
#include "app/loop/played_section.h"

namespace {

char gFuzzDirectory[] = "/tmp/tamsurel-loop-file-fuzz-XXXXXX";

void LeaveFuzzDirectory(void) {
  unlink(LOOP_SECTION_FILE_NAME);
  rmdir(gFuzzDirectory);
}

// The working directory of the run: a directory of its own, made once and gone at the end.
void EnterFuzzDirectory(void) {
  static bool entered = false;
  if (entered) return;
  if (mkdtemp(gFuzzDirectory) == nullptr || chdir(gFuzzDirectory) != 0) abort();
  atexit(LeaveFuzzDirectory);
  entered = true;
}

void WriteLoopFile(const uint8_t* data, size_t size) {
  FILE* file = fopen(LOOP_SECTION_FILE_NAME, "wb");
  if (file == nullptr || fwrite(data, 1, size, file) != size || fclose(file) != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzDirectory();
  WriteLoopFile(data, size);
  const struct {
    uint32_t Rate;
    int64_t Frames;
  } sounds[] = {{44100, 529210}, {48000, 1}, {8000, 8000 * 3600}, {44100, 0}};
  for (const auto& sound : sounds) {
    PlayedSection played;
    ReadPlayedSection(sound.Rate, sound.Frames, &played);
    if (played.FramesPair &&
        !(0 <= played.StartFrame && played.StartFrame < played.EndFrame && played.EndFrame <= sound.Frames))
      abort();
    if (played.StartFrame < 0 || played.StartFrame > sound.Frames || played.EndFrame > sound.Frames) abort();
    if (!played.FramesPair || played.EndFrame - played.StartFrame < 1) continue;
    // What the tool writes for the loop it read must read back as the same loop.
    char text[160];
    int length = FormatLoopSectionText(played.StartFrame, played.EndFrame, sound.Rate, text, sizeof text);
    if (length <= 0 || length >= static_cast<int>(sizeof text)) abort();
    WriteLoopFile(reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(length));
    PlayedSection back;
    ReadPlayedSection(sound.Rate, sound.Frames, &back);
    if (!back.FramesPair || back.StartFrame != played.StartFrame || back.EndFrame != played.EndFrame) abort();
    WriteLoopFile(data, size);
  }
  return 0;
}

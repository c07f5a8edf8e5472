// FFmpeg's libraries are opened by the first file that needs them and not before: a WAVE file
// loads without them, and where they are missing a file only FFmpeg decodes is refused with
// that reason. Each case runs in a fresh process, as the libraries stay open once opened.
#include <cstdio>
#include <cstring>
#include <string>

#include "spectrum/store/internal/ffmpeg_library.h"
#include "tests/spectrum/store/store_fixtures.h"
#include "tests/support/ffmpeg_tool.h"

namespace {

bool IsMapped(const char* library) {
  FILE* maps = fopen("/proc/self/maps", "r");
  char line[4096];
  bool found = false;
  while (maps != nullptr && fgets(line, sizeof line, maps) != nullptr)
    if (strstr(line, library) != nullptr) found = true;
  if (maps != nullptr) fclose(maps);
  return found;
}

// 0 when FFmpeg is first mapped by the load of `needsFfmpeg`, else the step that went wrong.
int LoadInTurn(const std::string& wave, const std::string& needsFfmpeg) {
  if (IsMapped("libavformat")) return 1;
  if (LoadSampleStore(wave.c_str()) < 0 || IsMapped("libavformat")) return 2;
  if (LoadSampleStore(needsFfmpeg.c_str()) < 0 || !IsMapped("libavformat")) return 3;
  return 0;
}

// Says the reason on stderr for the death test to match.
int LoadWithoutFfmpeg(const std::string& wave, const std::string& needsFfmpeg) {
  FfmpegLibraryNames[FFMPEG_FORMAT] = "libavformat-absent.so";
  for (int attempt = 1; attempt <= 2; attempt++) {
    if (LoadSampleStore(needsFfmpeg.c_str()) != -1 || GetLastLoadFailure() != STORE_LOAD_NO_DECODER)
      return attempt;
    fprintf(stderr, "%s\n", GetLastLoadFailureText());
  }
  return LoadSampleStore(wave.c_str()) >= 0 ? 0 : 3;
}

TEST(StoreFfmpegLibrary, OpenedByTheFirstFileThatNeedsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string wave = StoreFixturePath("plain.wav");
  std::string mp3 = StoreFixturePath("needs ffmpeg.mp3");
  ASSERT_TRUE(WriteFileBytes(wave, MakeWaveBytes(1, 2, 8000, 16, MakeIndexCodedPcm16(800))));
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.5 -c:a libmp3lame '" +
                        mp3 + "'"));
  EXPECT_EXIT(_exit(LoadInTurn(wave, mp3)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(_exit(LoadWithoutFfmpeg(wave, mp3)), testing::ExitedWithCode(0),
              "FFmpeg's libraries did not load \\(libavformat-absent.so");
}

}  // namespace

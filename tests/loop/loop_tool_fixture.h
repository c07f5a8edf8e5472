// Fixtures of the loop tool's tests: the tool run as a user runs it, the tags that FFmpeg's
// own reader sees, sound files of every container made by the `ffmpeg` command, and WAVE
// files with smpl chunks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/memory_room.h"
#include "spectrum/store/testing/testing.h"
#include "tests/app/scenario.h"
#include "tests/app/working_directory.h"
#include "tests/support/wave_writer.h"

// Each test runs in a working directory of its own, removed after it.
class LoopDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override { EnterTemporaryWorkingDirectory(&directory); }
  void TearDown() override { LeaveTemporaryWorkingDirectory(&directory); }
  TemporaryWorkingDirectory directory;
};

// The memory room that every load and every find reads while a LoopRoomTest runs, in place of
// the machine's: no bound until the test sets one.
extern MemoryRoom gLoopTestRoom;
class LoopRoomTest : public LoopDirectoryTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

struct ToolRun {
  int Status;
  std::string Out;
  std::string Err;
};

// Runs tamsurel-loop in the working directory with `arguments` (quoted by the caller), after
// the shell commands of `shellPrefix` (a ulimit, say) where given.
ToolRun RunLoopToolBinary(const std::string& arguments, const std::string& shellPrefix = "");

// Every format and stream tag that ffprobe shows for the file, by name.
std::map<std::string, std::string> ProbeTags(const std::string& path);

// A stereo 16-bit noise WAVE (no tags) of `frames` frames, the same for every seed.
std::vector<uint8_t> MakeNoisePcm16(int64_t frames, uint32_t seed);
// `name` in the container of its extension (wav, ogg, opus, flac, mp3), encoded from 2 s of
// stereo noise at 44.1 kHz; true on success.
bool WriteEncodedNoise(const std::string& name);

// The body of a smpl chunk with the given loops as (start, last frame) pairs, claiming
// `claimedLoops` loops (the pairs' count when negative), followed by `samplerData`.
std::vector<uint8_t> MakeSmplBody(const std::vector<std::pair<uint32_t, uint32_t>>& loops,
                                  int64_t claimedLoops = -1, const std::vector<uint8_t>& samplerData = {});

// The names in the working directory, sorted.
std::vector<std::string> ListWorkingDirectory(void);

// Whether the two files decode through the store to the same format and the same samples.
bool HaveSameAudio(const std::string& a, const std::string& b);

// Plays `path` in the player as a user does (dropped at pass 2, a tap at pass 6, the window
// closed at `closePass`) and gives the runs heard, after checking that the player exits cleanly.
std::vector<HeardRun> PlayDroppedFile(const char* path, int closePass);
// Checks that every heard run starts at `start` and, but for the first (the first pass restarts
// once more from the start) and the last (cut by the end of the run), ends at `end`.
void ExpectWrapsBetween(const std::vector<HeardRun>& runs, int64_t start, int64_t end);

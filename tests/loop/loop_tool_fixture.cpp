// The loop tool's test fixtures.
#include "tests/loop/loop_tool_fixture.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "media/script/script.h"
#include "spectrum/store/sample_store.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/wave_writer.h"
#include "tools/loop/finder/internal/find_test_hooks.h"

namespace {

// Runs the command through the shell and gathers its standard output; standard error isn't
// captured unless the command redirects it. The status is the exit code, or -1 when the pipe can't
// be opened or the command ends without a normal exit, as by a signal.
std::string ReadPipe(const std::string& command, int* status) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return text;
  }
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
  // Closing comes after the read has reached the end of output, so the command is never cut off
  // while still writing.
  int result = pclose(pipe);
  *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return text;
}

void PutLittle32(std::vector<uint8_t>* bytes, uint32_t value) {
  for (int i = 0; i < 4; i++) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Reads the global at each call, so a test can change the room after SetUp has installed this
// hook.
MemoryRoom GetLoopTestRoom(void) { return gLoopTestRoom; }

}  // namespace

MemoryRoom gLoopTestRoom = {INT64_MAX, INT64_MAX};

void LoopRoomTest::SetUp() {
  LoopDirectoryTest::SetUp();
  // The global outlives a test, so a bound set by the previous one is cleared here.
  gLoopTestRoom = {INT64_MAX, INT64_MAX};
  GetStoreTestHooks()->MemoryBound = GetLoopTestRoom;
  gFindTestHooks.ReadRoom = GetLoopTestRoom;
}

// The hooks are process-wide: left in place, they would impose this test's room on later tests.
void LoopRoomTest::TearDown() {
  GetStoreTestHooks()->MemoryBound = ReadMemoryRoom;
  gFindTestHooks.ReadRoom = ReadMemoryRoom;
  LoopDirectoryTest::TearDown();
}

// The prefix is pasted in unchanged, so it must bring its own separator, such as a trailing
// semicolon. Standard error passes through a file in the working directory, removed before
// returning so that directory listings don't show it.
ToolRun RunLoopToolBinary(const std::string& arguments, const std::string& shellPrefix) {
  const char* errName = "tool-stderr.txt";
  ToolRun run;
  run.Out = ReadPipe(
      shellPrefix + std::string(TAMSUREL_LOOP_BINARY) + " " + arguments + " 2>" + errName + " </dev/null",
      &run.Status);
  std::vector<uint8_t> err = ReadFileBytes(errName);
  run.Err.assign(err.begin(), err.end());
  std::remove(errName);
  return run;
}

// The path is put in single quotes and so can't contain one. The status is not looked at: a failed
// probe simply yields no tags.
std::map<std::string, std::string> ProbeTags(const std::string& path) {
  int status = 0;
  std::string text =
      ReadPipe("ffprobe -v error -show_entries format_tags:stream_tags -of default=noprint_wrappers=1 '" +
                   path + "' </dev/null",
               &status);
  std::map<std::string, std::string> tags;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t equals = line.find('=');
    // For "TAG:LOOPSTART=100" the equals sign is at 13, so the name is the 9 characters from 4.
    // Only the first equals sign splits, and a name seen twice keeps its last value.
    if (line.rfind("TAG:", 0) == 0 && equals != std::string::npos)
      tags[line.substr(4, equals - 4)] = line.substr(equals + 1);
  }
  return tags;
}

std::vector<uint8_t> MakeNoisePcm16(int64_t frames, uint32_t seed) {
  std::vector<uint8_t> pcm;
  uint32_t state = seed * 2654435761u + 1;
  for (int64_t i = 0; i < frames * 2; i++) {
    state = state * 1664525u + 1013904223u;
    // The state's upper 16 bits become -8192 to 8191, a quarter of full scale.
    int16_t sample = static_cast<int16_t>((static_cast<int32_t>(state >> 16) - 32768) / 4);
    pcm.push_back(static_cast<uint8_t>(sample));
    pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
  }
  return pcm;
}

// Extensions other than wav must be in the encoder map, since at() throws for a missing key. The
// intermediate WAVE is removed whether or not encoding succeeds.
bool WriteEncodedNoise(const std::string& name) {
  std::string extension = name.substr(name.rfind('.') + 1);
  std::vector<uint8_t> wave = MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 44100, 16, MakeNoisePcm16(2 * 44100, 7));
  if (extension == "wav") return WriteFileBytes(name, wave);
  std::string source = name + ".source.wav";
  if (!WriteFileBytes(source, wave)) return false;
  const std::map<std::string, std::string> encoders = {
      {"ogg", "-c:a libvorbis"}, {"opus", "-c:a libopus"}, {"flac", "-c:a flac"}, {"mp3", "-c:a libmp3lame"}};
  bool made = RunFfmpeg("-i '" + source + "' " + encoders.at(extension) + " '" + name + "'");
  std::remove(source.c_str());
  return made;
}

// Nine 32-bit words (36 bytes) come first, then 24 bytes a loop. Two loops make 84 bytes; cutting
// 10 off leaves only the first whole.
std::vector<uint8_t> MakeSmplBody(const std::vector<std::pair<uint32_t, uint32_t>>& loops,
                                  int64_t claimedLoops, const std::vector<uint8_t>& samplerData) {
  std::vector<uint8_t> body;
  const uint32_t header[7] = {0x41, 0x42, 22675, 60, 0, 0, 0};
  for (uint32_t word : header) PutLittle32(&body, word);
  PutLittle32(&body,
              static_cast<uint32_t>(claimedLoops >= 0 ? claimedLoops : static_cast<int64_t>(loops.size())));
  PutLittle32(&body, static_cast<uint32_t>(samplerData.size()));
  for (const auto& loop : loops) {
    const uint32_t words[6] = {0, 0, loop.first, loop.second, 0, 0};
    for (uint32_t word : words) PutLittle32(&body, word);
  }
  body.insert(body.end(), samplerData.begin(), samplerData.end());
  return body;
}

std::vector<std::string> ListWorkingDirectory(void) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order, so sorting makes listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

bool HaveSameAudio(const std::string& a, const std::string& b) {
  SampleStoreHandle first = LoadSampleStore(a.c_str());
  SampleStoreHandle second = LoadSampleStore(b.c_str());
  const SampleStore* x = GetSampleStore(first);
  const SampleStore* y = GetSampleStore(second);
  // The null checks guard the reads after them, and equal frame counts are established before
  // memcmp takes its length from x alone. Two empty sounds don't count as the same.
  bool same = x != nullptr && y != nullptr && x->FormatTag == y->FormatTag && x->Channels == y->Channels &&
              x->SampleRate == y->SampleRate && x->BitsPerSample == y->BitsPerSample &&
              x->FrameCount == y->FrameCount && x->FrameCount > 0 &&
              memcmp(x->Samples, y->Samples, static_cast<size_t>(x->FrameCount * x->BlockSize)) == 0;
  // Released only now, as the comparison reads through x and y.
  ReleaseSampleStore(first);
  ReleaseSampleStore(second);
  return same;
}

// All events must be scheduled before RunScenario plays them. A bad exit code is recorded as a
// failure, yet the runs are still returned.
std::vector<HeardRun> PlayDroppedFile(const char* path, int closePass) {
  ScheduleDroppedPath(2, path);
  ScheduleTap(6);
  ScheduleWindowClose(closePass);
  ScenarioResult result = RunScenario();
  EXPECT_EQ(result.ExitCode, 0);
  return GetSoundingRuns(result.Heard);
}

// The end is exclusive: a run from 1 of length 1500 ends at 1501. With fewer than three runs no
// end is checked, and an empty list passes, so callers must check the count themselves.
void ExpectWrapsBetween(const std::vector<HeardRun>& runs, int64_t start, int64_t end) {
  for (size_t i = 0; i < runs.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].FirstSource, start);
    if (i > 0 && i + 1 < runs.size()) {
      EXPECT_EQ(runs[i].FirstSource + runs[i].Length, end);
    }
  }
}

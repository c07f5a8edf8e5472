// What the player says on stderr: one line for each dropped file that gives no store or no
// sound, one for a missing loop file in a run, one each time the loop file becomes unreadable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "app/internal/loop_section.h"
#include "base/memory_room.h"
#include "media/script/script.h"
#include "spectrum/store/testing/testing.h"
#include "tests/app/scenario.h"
#include "tests/support/captured_output.h"
#include "tests/support/wave_writer.h"

namespace {

std::string WorkingDirectory(void) {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) != nullptr ? path : "";
}

const std::string kLoopFile = "\"" LOOP_SECTION_FILE_NAME "\"";

class ErrorMessagesTest : public PlayerScenarioTest {
 protected:
  // Runs the player with `arguments`, starting whatever the first start screen shows and
  // playing on for a dozen passes: what it wrote to stderr.
  std::string RunAndCaptureErrors(const std::vector<std::string>& arguments) {
    ScheduleTap(3);
    ScheduleWindowClose(16);
    CapturedOutput err;
    StartCapturingOutput(&err, 2);
    ScenarioResult result = RunScenario(ScenarioActions(), arguments);
    std::string text = FinishCapturingOutput(&err);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.HitPassLimit, 0);
    return text;
  }
};

struct LoadCase {
  const char* Name;
  std::function<std::string()> MakeFile;  // its path
  std::string Reason;                     // after "Tamsurel: cannot load 'PATH': "; empty: no message
};

TEST_F(ErrorMessagesTest, EachDroppedFileThatFailsIsNamedOnceWithItsReason) {
  WriteLoopSectionFile("0 0 0 0 1 0");
  const std::string dir = directory.Path + "/";
  const LoadCase cases[] = {
      {"a good file", [&] { return WriteIndexCodedWave("good.wav", TEST_SOUND_RATE); }, ""},
      {"missing", [&] { return dir + "missing.wav"; }, strerror(ENOENT)},
      {"unreadable: a link to itself",
       [&] {
         EXPECT_EQ(symlink("loop.wav", "loop.wav"), 0);
         return dir + "loop.wav";
       },
       strerror(ELOOP)},
      {"a directory",
       [&] {
         EXPECT_EQ(mkdir("folder.wav", 0700), 0);
         return dir + "folder.wav";
       },
       "not a regular file"},
      {"empty",
       [&] {
         WriteTextFile("empty.wav", "");
         return dir + "empty.wav";
       },
       "the file is empty"},
      {"no decoder",
       [&] {
         WriteTextFile("notes.wav", "0 1 0 0 5 0\nnot a sound\n");
         return dir + "notes.wav";
       },
       "no decoder for what it holds"},
      {"damaged",
       [&] {
         WriteTextFile("noise.wav",
                       std::string("RIFF\x10\x00\x00\x00WAVEjunk", 16) + std::string(3000, '\x5a'));
         return dir + "noise.wav";
       },
       "damaged: it cannot be decoded"},
      // 600,000 stereo 16-bit frames, held once (the sound shares them), against a bound of 2 MiB.
      {"out of memory",
       [&] {
         // The load keeps 16 MiB of the resident memory for itself.
         GetStoreTestHooks()->MemoryBound = [] {
           return MemoryRoom{INT64_MAX, static_cast<int64_t>(18) << 20};
         };
         return WriteIndexCodedWave("large.wav", 600000);
       },
       "its samples need 2.3 MiB of memory, and 2.0 MiB is available"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetScript();
    std::string path = c.MakeFile();
    std::string errors = RunAndCaptureErrors({path});
    GetStoreTestHooks()->MemoryBound = ReadMemoryRoom;
    EXPECT_EQ(errors, c.Reason.empty() ? "" : "Tamsurel: cannot load '" + path + "': " + c.Reason + "\n");
  }
}

// A WAVE recording whose sizes were never written plays to the end of its file, and the
// player says so once; a well-formed file gets no word.
TEST_F(ErrorMessagesTest, AnUnfinishedRecordingIsSaidOnce) {
  WriteLoopSectionFile("0 0 0 0 1 0");
  std::vector<uint8_t> file =
      MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, 44100, 4, 16, false)),
                            MakeChunk("data", {}, 0)});
  std::vector<uint8_t> audio = MakeIndexCodedPcm16(44100);
  file.insert(file.end(), audio.begin(), audio.end());
  ASSERT_TRUE(WriteFileBytes("unfinished.wav", file));
  ASSERT_TRUE(WriteFileBytes("finished.wav", MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 44100, 16, audio)));
  EXPECT_EQ(
      RunAndCaptureErrors({"unfinished.wav", "finished.wav"}),
      "Tamsurel: 'unfinished.wav': its data chunk states no size, as an unfinished recording leaves it: "
      "read to the end\n");
}

// A name's control characters are escaped: a newline cannot split the line, nor an escape
// sequence reach the terminal, whether C0, C1, or a lone byte an 8-bit terminal takes for C1.
TEST_F(ErrorMessagesTest, ControlCharactersInANameAreEscaped) {
  WriteLoopSectionFile("0 0 0 0 1 0");
  const struct {
    std::string Name, Said;
  } cases[] = {
      {"two\nlines\x1b[2J\\.wav", "two\\nlines\\x1B[2J\\\\.wav"},
      {"csi \xc2\x9b"
       "31m.wav",
       "csi \\xC2\\x9B31m.wav"},
      {"lone \x9b"
       "31m.wav",
       "lone \\x9B31m.wav"},
  };
  for (const auto& c : cases) {
    WriteTextFile(c.Name, "not a sound\n");
    EXPECT_EQ(RunAndCaptureErrors({c.Name}),
              "Tamsurel: cannot load '" + c.Said + "': no decoder for what it holds\n");
  }
}

// A store that loads but that the sound output cannot take is named too.
TEST_F(ErrorMessagesTest, AFileThatMakesNoSoundIsNamed) {
  WriteLoopSectionFile("0 0 0 0 1 0");
  ASSERT_TRUE(WriteFileBytes("fast.wav",
                             MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 2000000, 16, MakeIndexCodedPcm16(4000))));
  std::string errors = RunAndCaptureErrors({"fast.wav"});
  EXPECT_EQ(errors,
            "Tamsurel: cannot play 'fast.wav': no sound can be made of 2 channels of 16-bit samples at "
            "2000000 Hz\n");
}

// Read on every pass, a missing or unreadable loop file is still said once.
TEST_F(ErrorMessagesTest, ALoopFileThatStaysMissingOrUnreadableIsSaidOnce) {
  std::string sound = WriteIndexCodedWave("tone.wav", TEST_SOUND_RATE);
  EXPECT_EQ(RunAndCaptureErrors({sound}), "Tamsurel: no " + kLoopFile + " in " + WorkingDirectory() +
                                              ": the loop section is 0 to 0 until one appears\n");
  ResetScript();
  ASSERT_EQ(mkdir(LOOP_SECTION_FILE_NAME, 0700), 0);
  EXPECT_EQ(RunAndCaptureErrors({sound}),
            "Tamsurel: cannot read " + kLoopFile + " in " + WorkingDirectory() + ": not a regular file\n");
}

struct LoopFileStep {
  const char* Name;
  std::function<void()> Make;
  LoopFileState State;
  int Error;
  std::string Said;  // after "Tamsurel: "; empty: nothing
};

// How each read finds the file, and what is said: a change to unreadable each time, a missing
// file once per run, whatever came between.
TEST_F(ErrorMessagesTest, LoopFileReadsSayWhatChanged) {
  ResetPlayerState();
  const std::string where = " in " + WorkingDirectory();
  const std::string notRegular = "cannot read " + kLoopFile + where + ": not a regular file";
  auto replace = [](std::function<void()> make) {
    return [make] {
      RemoveLoopSectionFile();
      make();
    };
  };
  auto nothing = [] {};
  const LoopFileStep steps[] = {
      {"missing", replace(nothing), LOOP_FILE_MISSING, ENOENT,
       "no " + kLoopFile + where + ": the loop section is 0 to 0 until one appears"},
      {"still missing", nothing, LOOP_FILE_MISSING, ENOENT, ""},
      {"a directory", replace([] { ASSERT_EQ(mkdir(LOOP_SECTION_FILE_NAME, 0700), 0); }),
       LOOP_FILE_NOT_REGULAR, 0, notRegular},
      {"still a directory", nothing, LOOP_FILE_NOT_REGULAR, 0, ""},
      {"readable", replace([] { WriteLoopSectionFile("0 1 0 0 2 0"); }), LOOP_FILE_READ, 0, ""},
      // A regular file whose read fails: the process's own memory at address 0.
      {"a read that fails", replace([] { ASSERT_EQ(symlink("/proc/self/mem", LOOP_SECTION_FILE_NAME), 0); }),
       LOOP_FILE_UNREADABLE, EIO, "cannot read " + kLoopFile + where + ": " + strerror(EIO)},
      {"still failing", nothing, LOOP_FILE_UNREADABLE, EIO, ""},
      {"a FIFO", replace([] { ASSERT_EQ(mkfifo(LOOP_SECTION_FILE_NAME, 0600), 0); }), LOOP_FILE_NOT_REGULAR,
       0, notRegular},
      {"missing again", replace(nothing), LOOP_FILE_MISSING, ENOENT, ""},
  };
  for (const LoopFileStep& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Make();
    CapturedOutput err;
    StartCapturingOutput(&err, 2);
    CloseLoopSectionFile(ReadLoopSection());
    std::string said = FinishCapturingOutput(&err);
    EXPECT_EQ(GetLoopSectionFileStatus().State, step.State);
    EXPECT_EQ(GetLoopSectionFileStatus().Error, step.Error);
    EXPECT_EQ(said, step.Said.empty() ? "" : "Tamsurel: " + step.Said + "\n");
  }

  // In a new run, a file read and then deleted leaves the section last read in force.
  ResetPlayerState();
  WriteLoopSectionFile("0 1 0 0 2 0");
  CloseLoopSectionFile(ReadLoopSection());
  RemoveLoopSectionFile();
  CapturedOutput err;
  StartCapturingOutput(&err, 2);
  CloseLoopSectionFile(ReadLoopSection());
  EXPECT_EQ(FinishCapturingOutput(&err), "Tamsurel: " + kLoopFile + " is gone from " + WorkingDirectory() +
                                             ": the loop section last read stays\n");
}

// A file that yields no section is named once, each time it comes to yield none or its bounds
// move; a missing file has its own line instead.
TEST_F(ErrorMessagesTest, ALoopFileWithNoSectionIsSaidOncePerChange) {
  ResetPlayerState();
  const std::string named =
      "Tamsurel: " + kLoopFile + " in " + WorkingDirectory() + " gives no loop section: ";
  const struct {
    const char* Content;  // null: no file
    std::string Said;
  } steps[] = {
      {"0,2,0 / 0,10,0",
       named + "its end, 0 ms, is not after its start, 0 ms (the reading ended after 1 of the six values)\n"},
      {"0,2,0 / 0,10,0", ""},
      {"0 2 0 0 1 0", named + "its end, 1000 ms, is not after its start, 2000 ms\n"},
      {"0 2 0 0 1 0", ""},
      {"0 1 0 0 2 0", ""},
      {"0 2 0 0 1 0", named + "its end, 1000 ms, is not after its start, 2000 ms\n"},
      {"0 3 0 0 3 0", named + "its end, 3000 ms, is not after its start, 3000 ms\n"},
      {nullptr, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Content != nullptr ? step.Content : "no file");
    RemoveLoopSectionFile();
    if (step.Content != nullptr) WriteLoopSectionFile(step.Content);
    CapturedOutput err;
    StartCapturingOutput(&err, 2);
    int opening = ReadLoopSection();
    ComputeLoopBounds(10000);
    CloseLoopSectionFile(opening);
    std::string said = FinishCapturingOutput(&err);
    if (step.Content == nullptr) EXPECT_EQ(said.find("gives no loop section"), std::string::npos) << said;
    else EXPECT_EQ(said, step.Said);
  }
}

}  // namespace

// The command line on the scripted backend: files queued in order before the first pass among
// the options, a missing one failing as a dropped one does, the options that answer before any
// window (a wrong one among them), and "--".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/internal/command_line.h"
#include "media/script/script.h"
#include "tests/app/scenario.h"
#include "tests/support/captured_output.h"

namespace {

struct CommandLineRun {
  ScenarioResult Result;
  std::string Out;
  std::string Err;
};

CommandLineRun RunCommandLine(const std::vector<std::string>& arguments) {
  CapturedOutput out, err;
  StartCapturingOutput(&out, 1);
  StartCapturingOutput(&err, 2);
  CommandLineRun run;
  run.Result = RunScenario(ScenarioActions(), arguments);
  run.Err = FinishCapturingOutput(&err);
  run.Out = FinishCapturingOutput(&out);
  return run;
}

// The frame counts of the stores the run went through, in order, -1 for a load that failed.
std::vector<int64_t> StoresInTurn(const ScenarioResult& result) {
  std::vector<int64_t> stores;
  SampleStoreHandle current = -2;
  for (const PassRecord& pass : result.Passes) {
    if (pass.Store == current) continue;
    current = pass.Store;
    stores.push_back(pass.StoreFrames);
  }
  return stores;
}

using CommandLineTest = PlayerScenarioTest;

TEST_F(CommandLineTest, FilesAreQueuedInOrderBeforeTheFirstPass) {
  WriteLoopSectionFile("0 1 0 0 3 0");
  std::string first = WriteIndexCodedWave("first.wav", 5 * TEST_SOUND_RATE);
  WriteIndexCodedWave("second.wav", 6 * TEST_SOUND_RATE, 100000);
  std::string missing = directory.Path + "/missing.wav";
  ScheduleTap(3);
  ScheduleTap(9);
  ScheduleTap(15);
  ScheduleWindowClose(24);
  // Options among the files are no files, nor is the value --seam takes.
  CommandLineRun run = RunCommandLine({first, "--seam", "2", missing, "--press-once", "second.wav"});
  EXPECT_EQ(run.Result.ExitCode, 0);
  // No drop prompt: the first file's start screen comes first, and each later file gets its
  // own start screen from a playing pass's drop test, the missing one too.
  EXPECT_EQ(GetScreens(run.Result).substr(0, 17), "SSSSLSSSSSESSSSSL");
  EXPECT_EQ(StoresInTurn(run.Result), (std::vector<int64_t>{5 * TEST_SOUND_RATE, -1, 6 * TEST_SOUND_RATE}));
  EXPECT_EQ(run.Err, "Tamsurel: cannot load '" + missing + "': No such file or directory\n");
  EXPECT_EQ(run.Out, "");
}

struct OptionCase {
  const char* Name;
  std::vector<std::string> Arguments;
  int ExitCode;
  bool Help;             // stdout holds the usage
  std::string Out;       // or exactly this
  std::string ErrStart;  // stderr begins with this (and holds the usage when not empty)
};

TEST_F(CommandLineTest, OptionsAnswerBeforeTheKitStarts) {
  const std::string version = std::string("tamsurel ") + TAMSUREL_VERSION + "\n";
  const OptionCase cases[] = {
      {"help", {"--help"}, 0, true, "", ""},
      {"short help after a file", {"song.wav", "-h"}, 0, true, "", ""},
      {"version", {"--version"}, 0, false, version, ""},
      {"version before an unknown option", {"--version", "--loud"}, 0, false, version, ""},
      {"unknown long option", {"--loud"}, EXIT_CODE_USAGE, false, "", "Tamsurel: unknown option '--loud'\n"},
      {"unknown option first", {"-x", "-h"}, EXIT_CODE_USAGE, false, "", "Tamsurel: unknown option '-x'\n"},
      {"seam without its seconds",
       {"song.wav", "--seam"},
       EXIT_CODE_USAGE,
       false,
       "",
       "Tamsurel: --seam needs SECONDS after it\n"},
      {"seam of no seconds",
       {"--seam", "0"},
       EXIT_CODE_USAGE,
       false,
       "",
       "Tamsurel: --seam takes seconds above 0 and up to an hour, such as 2 or 0.5, not '0'\n"},
      {"seam of a name",
       {"--seam", "song.wav"},
       EXIT_CODE_USAGE,
       false,
       "",
       "Tamsurel: --seam takes seconds above 0 and up to an hour, such as 2 or 0.5, not 'song.wav'\n"},
      {"seam past the millisecond",
       {"--seam", "0.0005"},
       EXIT_CODE_USAGE,
       false,
       "",
       "Tamsurel: --seam takes seconds above 0 and up to an hour, such as 2 or 0.5, not '0.0005'\n"},
      {"seam past an hour",
       {"--seam", "3600.001"},
       EXIT_CODE_USAGE,
       false,
       "",
       "Tamsurel: --seam takes seconds above 0 and up to an hour, such as 2 or 0.5, not '3600.001'\n"},
      {"seam taking help as its seconds",
       {"--seam", "--help"},
       EXIT_CODE_USAGE,
       false,
       "",
       "Tamsurel: --seam takes seconds above 0 and up to an hour, such as 2 or 0.5, not '--help'\n"},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetScript();
    CommandLineRun run = RunCommandLine(c.Arguments);
    EXPECT_EQ(run.Result.ExitCode, c.ExitCode);
    EXPECT_EQ(GetScriptInitCount(), 0);
    EXPECT_TRUE(run.Result.Passes.empty());
    if (c.Help) {
      EXPECT_EQ(run.Out.rfind("Usage: tamsurel [OPTION]... [FILE]...\n", 0), 0u) << run.Out;
      for (const char* part :
           {"\"" LOOP_SECTION_FILE_NAME "\" in the working directory", "0 to 0", "Shift", "mouse wheel",
            "Escape", "--version", "--press-once", "--seam SECONDS", "Exit status:", "  2 "})
        EXPECT_NE(run.Out.find(part), std::string::npos) << part;
    } else {
      EXPECT_EQ(run.Out, c.Out);
    }
    if (c.ErrStart.empty()) {
      EXPECT_EQ(run.Err, "");
    } else {
      EXPECT_EQ(run.Err.rfind(c.ErrStart + "Usage: tamsurel", 0), 0u) << run.Err;
      EXPECT_NE(run.Err.find("Exit status:"), std::string::npos);
    }
  }
}

// The queue takes the command line's files under its own limits: a path too long for it and
// the files past its cap are named and left out, the others wait in order.
TEST_F(CommandLineTest, FilesTheQueueRefusesAreNamedAndLeftOut) {
  WriteLoopSectionFile("0 1 0 0 3 0");
  const std::string tooLong = "/" + std::string(MEDIA_PATH_CAPACITY, 'x') + ".wav";
  std::vector<std::string> arguments = {tooLong};
  for (int i = 0; i < MEDIA_DROP_QUEUE_CAPACITY; i++)
    arguments.push_back("waiting-" + std::to_string(i) + ".wav");
  arguments.push_back("one-too-many.wav");
  ScheduleWindowClose(2);
  CommandLineRun run = RunCommandLine(arguments);
  EXPECT_EQ(run.Result.ExitCode, 0);
  EXPECT_EQ(run.Err, "Tamsurel: cannot queue '" + tooLong + "': the path is too long\n" +
                         "Tamsurel: cannot queue 'one-too-many.wav': 1000 files are waiting already\n" +
                         "Tamsurel: cannot load 'waiting-0.wav': No such file or directory\n");
}

// After "--" every argument is a file, even one that looks like an option; a lone "-" is one too.
TEST_F(CommandLineTest, DoubleDashEndsTheOptions) {
  WriteLoopSectionFile("0 1 0 0 3 0");
  ScheduleTap(2);
  ScheduleWindowClose(6);
  CommandLineRun run = RunCommandLine({"--", "--help", "-"});
  EXPECT_EQ(run.Result.ExitCode, 0);
  EXPECT_EQ(GetScriptInitCount(), 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err,
            "Tamsurel: cannot load '--help': No such file or directory\n"
            "Tamsurel: cannot load '-': No such file or directory\n");
  EXPECT_EQ(GetScreens(run.Result).substr(0, 5), "SSSES");
}

}  // namespace

// The tool's command line and its answers: the exit status and the one-line message of each
// way a run can fail, and what show says of tags that agree, differ or cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/loop/loop_file.h"
#include "spectrum/store/sample_store.h"
#include "tests/app/working_directory.h"
#include "tests/loop/find_fixture.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/wave_writer.h"

namespace {

class LoopCommandTest : public LoopDirectoryTest {
 protected:
  void SetUp() override {
    LoopDirectoryTest::SetUp();
    std::vector<uint8_t> pcm = MakeNoisePcm16(44100, 5);
    std::vector<uint8_t> smpl = MakeSmplBody({{4410, 22049}});
    ASSERT_TRUE(WriteFileBytes(
        "tagged.wav",
        MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, 44100, 4, 16, false)),
                              MakeChunk("data", pcm), MakeChunk("smpl", smpl)})));
    ASSERT_TRUE(WriteFileBytes("plain.wav", MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 44100, 16, pcm)));
    ASSERT_TRUE(WriteFileBytes("garbage.wav", {'R', 'I', 'F', 'F', 1, 2, 3}));
    ASSERT_TRUE(WriteFileBytes("damaged.wav", MakeWaveForm("RIFF", {MakeChunk("junk", {1, 2, 3, 4})})));
  }
};

TEST_F(LoopCommandTest, EachFailureHasItsStatusAndOneLine) {
  // A wrong command line is followed by the usage of the command it names, or of every one.
  const std::string all =
      "tamsurel-loop show|import FILE, tamsurel-loop export FILE -o OUT [--for ENGINE] [--force], "
      "tamsurel-loop "
      "seam FILE [--force] [--window MS] [--render OUT.wav] [--plot OUT.png] [--seconds S], tamsurel-loop "
      "find "
      "FILE... [--top N] [--min-length SECS] [--max-length SECS] "
      "[--near TIMES] [--window MS] [--json] [--apply K]";
  const std::string show = "tamsurel-loop show FILE";
  const std::string seam =
      "tamsurel-loop seam FILE [--force] [--window MS] [--render OUT.wav] [--plot OUT.png] [--seconds S]";
  const std::string exporting = "tamsurel-loop export FILE -o OUT [--for ENGINE] [--force]";
  const struct {
    const char* Arguments;
    int Status;
    const char* Message;
    const std::string* Usage;
  } cases[] = {
      {"", 2, "no subcommand", &all},
      {"play tagged.wav", 2, "unknown subcommand", &all},
      {"show", 2, "no FILE", &show},
      {"show tagged.wav plain.wav", 2, "unexpected argument", &show},
      {"show --force tagged.wav", 2, "unexpected argument", &show},
      {"show -- --force", 1, "--force: No such file or directory\n", nullptr},
      {"show -- --help", 1, "--help: No such file or directory\n", nullptr},
      // Each of several files goes to a process of its own, which must take it as a FILE too.
      {"find -- -a.wav -b.wav", 1,
       "-a.wav: No such file or directory\ntamsurel-loop: -b.wav: No such file or directory\n", nullptr},
      {"export tagged.wav", 2, "export needs -o OUT", &exporting},
      {"export tagged.wav -o", 2, "-o without its value", &exporting},
      {"export tagged.wav -o out.wav --for", 2, "--for without its value", &exporting},
      {"export tagged.wav -o out.wav --for unity", 2, "unknown ENGINE", &exporting},
      {"export tagged.wav -o out.wav --for sdl --for godot", 2, "--for given twice", &exporting},
      {"show tagged.wav --for sdl", 2, "unexpected argument", &show},
      {"show absent.wav", 1, "absent.wav: No such file or directory\n", nullptr},
      // A name's control characters are escaped, so the message stays one line that steers nothing.
      {"show \"$(printf 'a\\nb\\033[2J.wav')\"", 1, "a\\nb\\x1B[2J.wav: No such file or directory\n",
       nullptr},
      // The store's own reason, as the player gives it.
      {"import garbage.wav", 1, "garbage.wav: no decoder for what it holds\n", nullptr},
      {"show damaged.wav", 1, "damaged.wav: damaged: it cannot be decoded\n", nullptr},
      {"show plain.wav", 1, "plain.wav: no loop tags\n", nullptr},
      {"import plain.wav", 1, "plain.wav: no loop tags\n", nullptr},
      {"export tagged.wav -o out.wav", 1,
       "the loop file gives no loop for tagged.wav (end not after start)\n", nullptr},
      {"seam tagged.wav", 1, "the loop file gives no loop for tagged.wav (end not after start)\n", nullptr},
      {"seam tagged.wav --seconds 1", 2, "--seconds goes with --render or --plot", &seam},
      {"seam tagged.wav --plot out.png --seconds 0.0004", 2, "--seconds takes seconds above 0", &seam},
      {"seam tagged.wav --render", 2, "--render without its value", &seam},
      // What seam writes never takes the place of a file unasked, nor of the file it reads.
      {"seam tagged.wav --render plain.wav", 2, "plain.wav exists; --force replaces it\n", nullptr},
      {"seam tagged.wav --plot ./tagged.wav --force", 2,
       "./tagged.wav: the seam round cannot replace the file itself\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    ToolRun run = RunLoopToolBinary(c.Arguments);
    EXPECT_EQ(run.Status, c.Status);
    std::string expected = std::string("tamsurel-loop: ") + c.Message;
    if (c.Usage != nullptr) expected += "; usage: " + *c.Usage + "\n";
    EXPECT_EQ(run.Err, expected);
  }
  EXPECT_EQ(ListWorkingDirectory(),
            (std::vector<std::string>{"damaged.wav", "garbage.wav", "plain.wav", "tagged.wav"}));
}

// Short of memory (here under limits on the address space, which FFmpeg's libraries and then the
// samples run into), a file that cannot be read is named with the store's reason.
TEST_F(LoopCommandTest, AFileShortOfMemoryIsNamedWithTheStoresReason) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  ASSERT_TRUE(RunFfmpeg("-i plain.wav song.flac"));
  int failures = 0;
  for (int mib = 16; mib <= 256; mib += 16) {
    SCOPED_TRACE(std::to_string(mib) + " MiB of address space");
    ToolRun run = RunLoopToolBinary("show song.flac", "ulimit -v " + std::to_string(mib * 1024) + "; ");
    if (run.Status == 0) continue;
    failures++;
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Err.rfind("tamsurel-loop: song.flac: ", 0), 0u) << run.Err;
    EXPECT_EQ(run.Err.find("cannot be read as a sound file"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
  }
  EXPECT_GT(failures, 0);
}

// --help and --version answer on standard output, whatever else the line holds, and touch no file.
TEST_F(LoopCommandTest, HelpAndVersionAnswerAndExitZero) {
  const std::string version = std::string("tamsurel-loop ") + TAMSUREL_VERSION + "\n";
  const struct {
    const char* Arguments;
    bool Help;
  } cases[] = {{"--help", true},
               {"-h", true},
               {"import tagged.wav --help", true},
               {"--version", false},
               {"export tagged.wav --version", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    ToolRun run = RunLoopToolBinary(c.Arguments);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
    if (c.Help) EXPECT_EQ(run.Out.rfind("Usage: tamsurel-loop COMMAND FILE", 0), 0u) << run.Out;
    else EXPECT_EQ(run.Out, version);
  }
  ToolRun full = RunLoopToolBinary("--help >/dev/full");
  EXPECT_EQ(full.Status, 1);
  EXPECT_EQ(full.Err.rfind("tamsurel-loop: cannot write the answer: ", 0), 0u) << full.Err;
  EXPECT_EQ(ListWorkingDirectory(),
            (std::vector<std::string>{"damaged.wav", "garbage.wav", "plain.wav", "tagged.wav"}));
}

// The one-line usage of a wrong command line and --help name the same commands and options.
TEST_F(LoopCommandTest, HelpListsWhatTheUsageLineNames) {
  std::string usage = RunLoopToolBinary("").Err;
  ASSERT_NE(usage.find("usage: "), std::string::npos) << usage;
  usage = usage.substr(usage.find("usage: ") + 7);
  std::string help = RunLoopToolBinary("--help").Out;
  // Group 2 is a lowercase word with its dashes, at the start or after a space, bar, comma or
  // bracket. Placeholders such as FILE and SECS are in capitals and do not match.
  std::regex word("(^|[ |,\\[])(-{0,2}[a-z][a-z-]*)");
  std::set<std::string> named;
  for (auto match = std::sregex_iterator(usage.begin(), usage.end(), word); match != std::sregex_iterator();
       ++match) {
    std::string name = (*match)[2];
    if (name == "tamsurel-loop") continue;
    named.insert(name);
    // The name must open a line of the help, indented by two spaces, perhaps after a short form
    // such as "-h, "; a mention in running text does not count.
    EXPECT_TRUE(std::regex_search(help, std::regex("\\n  (-[a-z], )?" + name + " ")))
        << name << " is not in\n"
        << help;
  }
  // Guards the loop above, which would pass with nothing checked if the pattern matched no word.
  // --window stands twice in the usage line but once in the set.
  for (const char* name : {"show", "import", "seam", "export", "find", "-o", "--force", "--window", "--top",
                           "--min-length", "--max-length", "--near", "--json", "--apply"})
    EXPECT_EQ(named.count(name), 1u) << name << " not found in " << usage;
}

TEST_F(LoopCommandTest, ShowComparesEveryTaggedLoopWithThePlayersSection) {
  // The first line is the start, the second the end, and the last number of each is milliseconds:
  // 100 ms at 44100 Hz is frame 4410 and 500 ms is frame 22050, just the tag's loop.
  WriteLoopSectionFile("0 0 100\n0 0 500\n");
  ToolRun run = RunLoopToolBinary("show tagged.wav");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(
      run.Out,
      "tagged.wav: 44100 Hz, 44100 frames (0:01.000)\n"
      "WAVE smpl loop 1: frames 4410 to 22050 (0:00.100 to 0:00.500), length 17640\n"
      "loop file: 0 0 100 / 0 0 500\n"
      "player: 0:00.100 to 0:00.500, frames 4410 to 22050 (0:00.100 to 0:00.500)\n"
      "WAVE smpl loop 1: agrees with the loop file\n"
      "engines, from the tags as they stand:\n"
      "  RPG Maker MV/MZ: no loop: it reads no loop from WAVE\n"
      "  mkxp-z: no loop: it reads no loop from WAVE\n"
      "  SDL_mixer: frames 4410 to 22050 (0:00.100 to 0:00.500), agrees with the loop file\n"
      "  vgmstream: frames 4410 to 22050 (0:00.100 to 0:00.500), agrees with the loop file\n"
      "  Godot 4: frames 4410 to 22049 (0:00.100 to 0:00.499), its smpl end read one frame off, differs "
      "from the loop file by +0 frames at the start, -1 at the end\n"
      "  ZDoom family: no loop: it reads no loop from WAVE\n"
      "  Xash3D: no loop: it reads no loop from WAVE\n");
  // An end past the sound is its end; the start 1 ms late is 44 frames late (frame 4454 lies
  // at 100.99 ms).
  WriteLoopSectionFile("0 0 101\n9 0 0\n");
  run = RunLoopToolBinary("show tagged.wav");
  EXPECT_NE(run.Out.find("player: 0:00.101 to 0:01.000, frames 4454 to 44100 (0:00.100 to 0:01.000)\n"),
            std::string::npos)
      << run.Out;
  // The differences are the tag minus the loop file: 4410 - 4454 = -44 and 22050 - 44100 = -22050.
  EXPECT_NE(run.Out.find(
                "WAVE smpl loop 1: differs from the loop file by -44 frames at the start, -22050 at the end"),
            std::string::npos)
      << run.Out;
}

TEST_F(LoopCommandTest, HostileTagsAreShownAndRefusedByImport) {
  // This LOOPLENGTH is past the largest 64-bit integer too, but both messages below name
  // LOOPSTART.
  ASSERT_TRUE(RunFfmpeg(
      "-i plain.wav -metadata LOOPSTART=-5 -metadata LOOPLENGTH=99999999999999999999 hostile.flac"));
  // Written before import runs, so that the last check can tell a refused import from one that
  // changed the file.
  WriteLoopSectionFile("0 0 100\n0 0 500\n");
  ToolRun run = RunLoopToolBinary("show hostile.flac");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("Vorbis comments: unusable: LOOPSTART \"-5\" is negative\n"), std::string::npos)
      << run.Out;
  run = RunLoopToolBinary("import hostile.flac");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "tamsurel-loop: hostile.flac: Vorbis comments: LOOPSTART \"-5\" is negative\n");
  std::vector<uint8_t> kept = ReadFileBytes(LOOP_SECTION_FILE_NAME);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "0 0 100\n0 0 500\n");
}

// A loop tag's value is read up to a NUL byte in it, and show says so.
TEST_F(LoopCommandTest, ShowSaysWhereATagValueEndsAtANulByte) {
  ASSERT_TRUE(RunFfmpeg("-i plain.wav -metadata LOOPSTART=4410~junk -metadata LOOPLENGTH=17640 nul.flac"));
  std::vector<uint8_t> bytes = ReadFileBytes("nul.flac");
  const std::string marker = "4410~junk";
  auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  ASSERT_NE(at, bytes.end());
  at[4] = '\0';
  ASSERT_TRUE(WriteFileBytes("nul.flac", bytes));
  ToolRun run = RunLoopToolBinary("show nul.flac");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("Vorbis comments: frames 4410 to 22050 (0:00.100 to 0:00.500), length 17640\n"
                         "LOOPSTART holds a NUL byte: it is read only up to it, as \"4410\"\n"),
            std::string::npos)
      << run.Out;
}

// Every file name and tag value the tool prints has its control characters escaped, C0 and C1
// alike, so that none can split a line or steer the terminal.
TEST_F(LoopCommandTest, NamesAndTagValuesAreEscapedWherePrinted) {
  const std::string name = "a\nb\033[2J";  // a name holding a newline and an escape sequence
  const std::string quoted = "\"$(printf 'a\\nb\\033[2J')";
  ASSERT_TRUE(WriteSong(name + ".wav", {44100, 2, 30000, 60013, 5000}, 12));
  ASSERT_TRUE(WriteSong("c\033\xC2\x9B.wav", {44100, 2, 30000, 60013, 5000}, 12));
  // An escape sequence and U+009B, the terminal's one-byte CSI, in a tag value.
  ASSERT_TRUE(RunFfmpeg("-i plain.wav -metadata \"LOOPSTART=$(printf '1\\033[2J\\302\\23331m')\" csi.flac"));
  WriteLoopSectionFile("0 0 100\n0 0 500\n");
  const struct {
    std::string Arguments;
    std::string Said;
  } cases[] = {
      {"show " + quoted + ".wav\"", "a\\nb\\x1B[2J.wav: 44100 Hz, 155026 frames (0:03.515)\n"},
      {"find --min-length 1 " + quoted + ".wav\"",
       "a\\nb\\x1B[2J.wav: 0:03.515, 155026 frames at 44100 Hz\n"},
      {"export tagged.wav -o " + quoted + ".out.wav\"",
       "a\\nb\\x1B[2J.out.wav: LOOPSTART=4410 LOOPLENGTH=17640"},
      // JSON has escapes of its own, for C1 controls too.
      {"find --json --min-length 1 \"$(printf 'c\\033\\302\\233').wav\" plain.wav",
       "{\"file\":\"c\\u001b\\u009b.wav\","},
      {"show csi.flac", "Vorbis comments: unusable: LOOPSTART \"1\\x1B[2J\\xC2\\x9B31m\" is not a number\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    ToolRun run = RunLoopToolBinary(c.Arguments);
    EXPECT_NE(run.Out.find(c.Said), std::string::npos) << run.Out << run.Err;
    EXPECT_EQ(run.Out.find('\033'), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("\xC2\x9B"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("a\nb"), std::string::npos) << run.Out;
  }
}

}  // namespace

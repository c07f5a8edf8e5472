// The files the tool writes: a loop file reached through a symbolic link is written through it
// with its backup, and a tool killed while writing a copy leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/loop/loop_file.h"
#include "spectrum/store/sample_store.h"
#include "tests/app/working_directory.h"
#include "tests/loop/find_fixture.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/wave_writer.h"

namespace {

class LoopFilesTest : public LoopDirectoryTest {};

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A WAVE whose smpl loop runs from frame 441 to 882 (10 ms to 20 ms at 44.1 kHz).
void WriteTaggedWave(const char* name) {
  std::vector<uint8_t> smpl = MakeSmplBody({{441u, 881u}});
  ASSERT_TRUE(WriteFileBytes(
      name,
      MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, 44100, 4, 16, false)),
                            MakeChunk("data", MakeNoisePcm16(4410, 5)), MakeChunk("smpl", smpl)})));
}

// The bytes of a regular file; none for anything else.
std::vector<uint8_t> ReadRegularFile(const char* path) {
  return std::filesystem::is_regular_file(path) ? ReadFileBytes(path) : std::vector<uint8_t>();
}

bool IsSymbolicLink(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

TEST_F(LoopFilesTest, ImportWritesThroughASymbolicLinkAndKeepsTheOldSection) {
  WriteTaggedWave("tagged.wav");
  std::filesystem::create_directory("shared");
  WriteTextFile("shared/loop.csv", "0 0 1\n0 0 2\n");
  ASSERT_EQ(symlink("shared/loop.csv", LOOP_SECTION_FILE_NAME), 0);
  ToolRun run = RunLoopToolBinary("import tagged.wav");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(IsSymbolicLink(LOOP_SECTION_FILE_NAME)) << "the link was replaced by a file";
  EXPECT_EQ(ReadText("shared/loop.csv"), ReadText(LOOP_SECTION_FILE_NAME));
  EXPECT_NE(ReadText("shared/loop.csv").rfind("0 0 10\n0 0 20\n", 0), std::string::npos)
      << ReadText("shared/loop.csv");
  EXPECT_EQ(ReadText(LOOP_SECTION_FILE_NAME ".bak"), "0 0 1\n0 0 2\n");
  EXPECT_FALSE(IsSymbolicLink(LOOP_SECTION_FILE_NAME ".bak"));
  EXPECT_EQ(ListWorkingDirectory(), (std::vector<std::string>{"shared", LOOP_SECTION_FILE_NAME,
                                                              LOOP_SECTION_FILE_NAME ".bak", "tagged.wav"}));
  std::vector<std::string> shared;
  for (const auto& entry : std::filesystem::directory_iterator("shared"))
    shared.push_back(entry.path().filename().string());
  EXPECT_EQ(shared, std::vector<std::string>{"loop.csv"});

  // A link to nothing is refused with the reason, and left as it is.
  ASSERT_EQ(unlink(LOOP_SECTION_FILE_NAME), 0);
  ASSERT_EQ(symlink("shared/gone.csv", LOOP_SECTION_FILE_NAME), 0);
  run = RunLoopToolBinary("import tagged.wav");
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(
      run.Err.find("tamsurel-loop: \"" LOOP_SECTION_FILE_NAME "\" cannot be written here: No such file"),
      std::string::npos)
      << run.Err;
  EXPECT_TRUE(IsSymbolicLink(LOOP_SECTION_FILE_NAME));
  EXPECT_FALSE(std::filesystem::exists("shared/gone.csv"));
}

// import and find --apply write through a link only to a loop file: a link to the sound, to any
// other text or to a file larger than the player reads is refused with the reason, before a
// word of what would have been written, and leaves the link, its file and the backup alone.
TEST_F(LoopFilesTest, ALinkToAnythingButALoopFileIsNeverWrittenThrough) {
  WriteTaggedWave("tagged.wav");
  ASSERT_TRUE(WriteSong("song.wav", {44100, 2, 30000, 60013, 5000}, 12));
  WriteTextFile("notes.txt", "the intro loops at 0:05\n");
  WriteTextFile("long.csv", "0 0 10\n0 0 20\n" + std::string(LOOP_SECTION_READ_LIMIT, ' '));
  std::filesystem::create_directory("folder");
  const std::string quoted = "tamsurel-loop: \"" LOOP_SECTION_FILE_NAME "\" ";
  const struct {
    const char* Arguments;
    const char* Target;
    std::string Err;
  } cases[] = {
      {"import tagged.wav", "tagged.wav",
       quoted + "is a link to 'tagged.wav', which is no loop file (it is not text): nothing was written\n"},
      {"find --min-length 1 --apply 1 song.wav", "song.wav",
       quoted + "is a link to 'song.wav', which is no loop file (it is not text): nothing was written\n"},
      {"import tagged.wav", "notes.txt",
       quoted +
           "is a link to 'notes.txt', which is no loop file (it does not begin with a number): nothing was "
           "written\n"},
      {"import tagged.wav", "long.csv",
       quoted +
           "is a link to 'long.csv', which is no loop file (it is larger than the 64 KiB the player reads of "
           "a loop file): nothing was written\n"},
      {"import tagged.wav", "folder",
       quoted +
           "is a link to 'folder', which is no loop file (it is not a regular file): nothing was written\n"},
      {"import tagged.wav", "gone.csv", quoted + "cannot be written here: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Arguments) + " through a link to " + c.Target);
    std::vector<uint8_t> before = ReadRegularFile(c.Target);
    ASSERT_EQ(symlink(c.Target, LOOP_SECTION_FILE_NAME), 0);
    ToolRun run = RunLoopToolBinary(c.Arguments);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_EQ(run.Out.find("frames pair, exact"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("written to"), std::string::npos) << run.Out;
    EXPECT_TRUE(IsSymbolicLink(LOOP_SECTION_FILE_NAME));
    EXPECT_EQ(ReadRegularFile(c.Target), before);
    EXPECT_FALSE(std::filesystem::exists(LOOP_SECTION_FILE_NAME ".bak"));
    ASSERT_EQ(unlink(LOOP_SECTION_FILE_NAME), 0);
  }
  // An empty file holds nothing to lose, and is written through.
  WriteTextFile("empty.csv", "");
  ASSERT_EQ(symlink("empty.csv", LOOP_SECTION_FILE_NAME), 0);
  ToolRun run = RunLoopToolBinary("import tagged.wav");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadText("empty.csv").rfind("0 0 10\n0 0 20\n", 0), 0u) << ReadText("empty.csv");
}

// On a full disk (a file system of 16 KiB, mounted where only the tool's run sees it) export
// says so in the system's words, whichever part of the copy the disk ran out in.
TEST_F(LoopFilesTest, ExportOnAFullDiskSaysSo) {
  const std::string mount = "mount -t tmpfs -o size=16k tmpfs full";
  std::filesystem::create_directory("full");
  if (std::system(("unshare -rm sh -c '" + mount + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no mount namespace with a file system of its own can be made here";
  WriteLoopSectionFile("0 0 250\n0 1 750\n");
  for (const char* name : {"in.wav", "in.flac", "in.ogg", "in.mp3"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteEncodedNoise(name));
    ToolRun run = RunLoopToolBinary(std::string("export ") + name + " -o full/out" + std::strchr(name, '.'),
                                    "exec unshare -rm sh -c '" + mount + " && exec \"$0\" \"$@\"' ");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err.rfind(std::string("tamsurel-loop: ") + name + ": ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(": No space left on device\n"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
  }
}

// A tool that dies mid-copy (here at the file-size limit, as under kill -9) leaves no part of
// the copy, named or not, and the copy's place stays empty.
TEST_F(LoopFilesTest, ExportKilledWhileWritingLeavesNothing) {
  ASSERT_TRUE(WriteFileBytes("in.wav", MakeWaveBytes(1, 2, 44100, 16, MakeNoisePcm16(441000, 7))));
  ASSERT_TRUE(WriteEncodedNoise("in.flac"));
  WriteLoopSectionFile("0 0 250\n0 1 750\n");
  for (const char* name : {"in.wav", "in.flac"}) {
    SCOPED_TRACE(name);
    std::string out = std::string("out") + std::strchr(name, '.');
    std::string command = std::string("ulimit -c 0; ulimit -f 64; exec ") + TAMSUREL_LOOP_BINARY +
                          " export " + name + " -o " + out + " >/dev/null 2>&1 </dev/null";
    int status = std::system(("sh -c '" + command + "'").c_str());
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) > 128))
        << "the tool was not stopped mid-copy: " << status;
    EXPECT_EQ(ListWorkingDirectory(),
              (std::vector<std::string>{"in.flac", "in.wav", LOOP_SECTION_FILE_NAME}));
  }
}

// The reading rules of the loop-section file and the loop bounds made from its six values.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

#include "app/internal/globals.h"
#include "app/internal/loop_section.h"
#include "tests/app/working_directory.h"

namespace {

// Tests how six loop times and an optional pair of frame numbers are read from a text file, turned
// into millisecond bounds and landed on sample frames. Data passes through the global
// CurrentLoopSection: a test fills it from a file or by hand, calls the function under test and
// compares the fields or the results. The tests that read files share a fixture that gives each
// its own temporary working directory, while the arithmetic tests use no files and reset the
// player state before each case. ReadLoopSection returns a descriptor that stays open, so each
// reading is paired with CloseLoopSectionFile. Bounds must be computed after the six values are
// set and before frames are derived from them.
typedef std::array<int32_t, 6> SixValues;

// The state before a first read. A field that a read leaves alone looks the same here as one set
// to 0, so cases that must tell the two apart start from kGoodRead.
const SixValues kZeros = {0, 0, 0, 0, 0, 0};
// Six different nonzero values, so a kept field, a zeroed field and a value stored in the wrong
// place all show up in a comparison.
const SixValues kGoodRead = {1, 2, 3, 4, 5, 6};

enum FileKind { REGULAR_FILE, NO_FILE, DIRECTORY, FIFO };

// `before` is put into the global section ahead of the read and `after` is what must be there once
// it is done. `content` matters for REGULAR_FILE alone.
struct ReadCase {
  const char* name;
  FileKind kind;
  std::string content;
  SixValues before;
  SixValues after;
};

// Writes the six times and nothing else: the frames pair and the computed bounds keep their old
// contents, so callers set or recompute those themselves.
void SetSixValues(const SixValues& values) {
  LoopSection* s = &CurrentLoopSection;
  s->StartMinutes = values[0];
  s->StartSeconds = values[1];
  s->StartMilliseconds = values[2];
  s->EndMinutes = values[3];
  s->EndSeconds = values[4];
  s->EndMilliseconds = values[5];
}

// Returns the fields in the order SetSixValues takes them, which lets a whole section be compared
// with one EXPECT_EQ.
SixValues GetSixValues(void) {
  const LoopSection* s = &CurrentLoopSection;
  return {s->StartMinutes, s->StartSeconds, s->StartMilliseconds,
          s->EndMinutes,   s->EndSeconds,   s->EndMilliseconds};
}

class LoopSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerState();
    // The loop-section file is opened by a bare name, so the working directory has to change
    // before a test writes or reads it.
    EnterTemporaryWorkingDirectory(&directory);
  }
  void TearDown() override { LeaveTemporaryWorkingDirectory(&directory); }

  // The name must be free on entry, since mkdir and mkfifo fail on an existing one. NO_FILE
  // matches no branch and creates nothing. A failed ASSERT here returns from this helper alone;
  // the calling test goes on with its failure recorded.
  void MakeLoopSectionFile(FileKind kind, const std::string& content) {
    if (kind == REGULAR_FILE) WriteLoopSectionFile(content);
    if (kind == DIRECTORY) {
      ASSERT_EQ(mkdir(LOOP_SECTION_FILE_NAME, 0700), 0);
    }
    // Nothing opens this FIFO for writing, so a reader that opened it in blocking mode would hang
    // the test instead of failing it.
    if (kind == FIFO) {
      ASSERT_EQ(mkfifo(LOOP_SECTION_FILE_NAME, 0600), 0);
    }
  }

  TemporaryWorkingDirectory directory;
};

TEST_F(LoopSectionTest, ReadsSixValuesByTheReadingRules) {
  // The explicit length keeps the leading zero byte; without it the string would end there and be
  // empty.
  const std::string binary("\x00\x01\xff\x7f 9 9", 7);
  // Reading stops at the first value that fails. Text that is no number stores 0, a number out of
  // range stores the nearest 32-bit limit, and the end of the file stores nothing; later fields
  // keep their old values. So "1,2,3,4,5,6" over 1 to 6 stores 1, meets the comma, stores 0 and
  // leaves 3 4 5 6, giving {1, 0, 3, 4, 5, 6}.
  const ReadCase cases[] = {
      {"blanks", REGULAR_FILE, "1 2 3 4 5 6", kZeros, kGoodRead},
      {"one per line", REGULAR_FILE, "1\n2\n3\n4\n5\n6\n", kZeros, kGoodRead},
      {"every kind of white space", REGULAR_FILE, " \t 1\t\t2 \r\n 3\v4\f5\r6", kZeros, kGoodRead},
      {"commas, first read", REGULAR_FILE, "1,2,3,4,5,6", kZeros, {1, 0, 0, 0, 0, 0}},
      {"commas after a good read", REGULAR_FILE, "1,2,3,4,5,6", kGoodRead, {1, 0, 3, 4, 5, 6}},
      {"missing, first read", NO_FILE, "", kZeros, kZeros},
      {"missing after a good read", NO_FILE, "", kGoodRead, kGoodRead},
      {"empty after a good read", REGULAR_FILE, "", kGoodRead, kGoodRead},
      {"only white space", REGULAR_FILE, " \n\t\n", kGoodRead, kGoodRead},
      {"four numbers", REGULAR_FILE, "7 8 9 10", kGoodRead, {7, 8, 9, 10, 5, 6}},
      {"last digits at the end of the file", REGULAR_FILE, "7 8", kGoodRead, {7, 8, 3, 4, 5, 6}},
      {"too large", REGULAR_FILE, "99999999999 7 7 7 7 7", kGoodRead, {2147483647, 2, 3, 4, 5, 6}},
      {"minus one", REGULAR_FILE, "-1 7 7 7 7 7", kGoodRead, {-1, 7, 7, 7, 7, 7}},
      {"plus sign", REGULAR_FILE, "+2 7 7 7 7 7", kGoodRead, {2, 7, 7, 7, 7, 7}},
      {"sign then blank", REGULAR_FILE, "- 2 7 7 7 7", kGoodRead, {0, 2, 3, 4, 5, 6}},
      {"sign alone at the end", REGULAR_FILE, "9 +", kGoodRead, {9, 0, 3, 4, 5, 6}},
      {"decimal point", REGULAR_FILE, "1.5 7 7 7 7 7", kGoodRead, {1, 0, 3, 4, 5, 6}},
      {"32-bit limits",
       REGULAR_FILE,
       "2147483647 -2147483648 2147483648 7 7 7",
       kGoodRead,
       {2147483647, INT32_MIN, 2147483647, 4, 5, 6}},
      {"below the 32-bit range", REGULAR_FILE, "-2147483649 7", kGoodRead, {INT32_MIN, 2, 3, 4, 5, 6}},
      {"leading zeros",
       REGULAR_FILE,
       std::string(300, '0') + "42 " + std::string(300, '0') + " 1 1 1 1",
       kGoodRead,
       {42, 0, 1, 1, 1, 1}},
      {"a very long number",
       REGULAR_FILE,
       std::string(5000, '9') + " 7",
       kGoodRead,
       {2147483647, 2, 3, 4, 5, 6}},
      {"text after the sixth value", REGULAR_FILE, "9 8 7 6 5 4 x,y 3", kZeros, {9, 8, 7, 6, 5, 4}},
      {"binary bytes", REGULAR_FILE, binary, kGoodRead, {0, 2, 3, 4, 5, 6}},
      {"half written", REGULAR_FILE, "0 10 0 0 2", kGoodRead, {0, 10, 0, 0, 2, 6}},
      {"a directory of that name", DIRECTORY, "", kGoodRead, kGoodRead},
      {"a FIFO of that name", FIFO, "", kGoodRead, kGoodRead},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, be it file, directory or FIFO; the NO_FILE cases depend
    // on it.
    RemoveLoopSectionFile();
    MakeLoopSectionFile(c.kind, c.content);
    SetSixValues(c.before);
    CloseLoopSectionFile(ReadLoopSection());
    EXPECT_EQ(GetSixValues(), c.after);
  }
}

// White space and digits of any length are legal, but one opening reads no more than
// LOOP_SECTION_READ_LIMIT bytes: what lies beyond counts as the end of the file.
TEST_F(LoopSectionTest, ReadsAtMostTheReadLimit) {
  // Eight bytes remain, exactly the length of "11 12 13". The 13 counts because a blank follows
  // it, and 14 lies beyond the limit, so the last three values stay 0.
  std::string blanks(LOOP_SECTION_READ_LIMIT - 8, ' ');
  WriteLoopSectionFile(blanks + "11 12 13 14 15 16");
  SetSixValues(kZeros);
  CloseLoopSectionFile(ReadLoopSection());
  EXPECT_EQ(GetSixValues(), (SixValues{11, 12, 13, 0, 0, 0}));

  WriteLoopSectionFile(std::string(LOOP_SECTION_READ_LIMIT, ' ') + "21 22 23 24 25 26");
  SetSixValues(kGoodRead);
  CloseLoopSectionFile(ReadLoopSection());
  EXPECT_EQ(GetSixValues(), kGoodRead);

  // A number the limit cuts is missing, not the digits before the cut.
  WriteLoopSectionFile(std::string(LOOP_SECTION_READ_LIMIT - 2, ' ') + "12345 6 7 8 9 10");
  SetSixValues(kGoodRead);
  CloseLoopSectionFile(ReadLoopSection());
  // Just "12" of 12345 lies within the limit, yet the first value stays 1 rather than becoming 12.
  EXPECT_EQ(GetSixValues(), kGoodRead);

  // "1 2 3 4 5 678" is 13 bytes, so its last digit is the last byte within the limit and also ends
  // the file: the number is whole.
  WriteLoopSectionFile(std::string(LOOP_SECTION_READ_LIMIT - 13, ' ') + "1 2 3 4 5 678");
  SetSixValues(kZeros);
  CloseLoopSectionFile(ReadLoopSection());
  EXPECT_EQ(GetSixValues(), (SixValues{1, 2, 3, 4, 5, 678}));
  // One more digit puts the 9 past the limit. The sixth value then stays 0 instead of becoming
  // 678.
  WriteLoopSectionFile(std::string(LOOP_SECTION_READ_LIMIT - 13, ' ') + "1 2 3 4 5 6789");
  SetSixValues(kZeros);
  CloseLoopSectionFile(ReadLoopSection());
  EXPECT_EQ(GetSixValues(), (SixValues{1, 2, 3, 4, 5, 0}));
}

// `start` and `end` are compared just where `read` is true.
struct FramesCase {
  const char* name;
  std::string content;
  bool read;
  int64_t start;
  int64_t end;
};

// The frames pair is read only after six values taken afresh, and only in its one form.
TEST_F(LoopSectionTest, ReadsTheFramesPairAfterSixFreshValues) {
  // The six values take 13 bytes, the blank 1 and "frames 1 2" 10, which makes 24.
  const std::string limitPad(LOOP_SECTION_READ_LIMIT - 24, ' ');  // "frames 1 2" ends at the limit
  // The accepted form is the lower-case word, white space, then two unsigned whole numbers, each
  // ended by white space or the end of the file. A pair that breaks it is dropped whole, with no
  // clamping and no half-read result.
  const FramesCase cases[] = {
      {"on its own line", "0 1 3 0 1 402\nframes 44233 61800\n", true, 44233, 61800},
      {"on the same line, at the end of the file", "0 1 3 0 1 402 frames 44233 61800", true, 44233, 61800},
      {"tabs and blank lines", "0 1 3 0 1 402\n\n\tframes\t44233\t61800\r\n", true, 44233, 61800},
      {"a note after it", "0 1 3 0 1 402\nframes 1 2\nchecked by ear\n", true, 1, 2},
      {"none", "0 1 3 0 1 402\n", false, 0, 0},
      {"after five values", "0 1 3 0 1\nframes 44233 61800\n", false, 0, 0},
      {"after a comma", "0 1 3 0 1,402\nframes 44233 61800\n", false, 0, 0},
      {"after a value out of range", "0 1 3 0 1 9999999999\nframes 1 2\n", false, 0, 0},
      {"upper case", "0 1 3 0 1 402\nFRAMES 44233 61800\n", false, 0, 0},
      {"no blank after the word", "0 1 3 0 1 402\nframes44233 61800\n", false, 0, 0},
      {"one frame", "0 1 3 0 1 402\nframes 44233\n", false, 0, 0},
      {"a sign", "0 1 3 0 1 402\nframes +44233 61800\n", false, 0, 0},
      {"negative", "0 1 3 0 1 402\nframes -1 61800\n", false, 0, 0},
      {"a decimal point", "0 1 3 0 1 402\nframes 44233 61800.5\n", false, 0, 0},
      {"a comma", "0 1 3 0 1 402\nframes 44233,61800\n", false, 0, 0},
      {"too large", "0 1 3 0 1 402\nframes 1 99999999999999999999\n", false, 0, 0},
      // 2^64 + 44233 and 2^64 + 61800: a pair inside the sound, were they to wrap round.
      {"past 2^64", "0 1 3 0 1 402\nframes 18446744073709595849 18446744073709613416\n", false, 0, 0},
      {"cut by the read limit", limitPad + "0 1 3 0 1 402 frames 1 23", false, 0, 0},
      {"ending at the read limit", limitPad + "0 1 3 0 1 402 frames 1 2 ", true, 1, 2},
  };
  for (const FramesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with a valid pair already read, so a false FramesRead afterwards proves
    // that the second read cleared it.
    WriteLoopSectionFile("0 0 0 0 0 0 frames 7 8");
    CloseLoopSectionFile(ReadLoopSection());
    ASSERT_TRUE(CurrentLoopSection.FramesRead);
    WriteLoopSectionFile(c.content);
    CloseLoopSectionFile(ReadLoopSection());
    EXPECT_EQ(CurrentLoopSection.FramesRead, c.read);
    if (c.read) {
      EXPECT_EQ(CurrentLoopSection.FramesStart, c.start);
      EXPECT_EQ(CurrentLoopSection.FramesEnd, c.end);
    }
  }
  // A file that is gone leaves no pair from before, though it keeps the six values.
  RemoveLoopSectionFile();
  // The last case above leaves FramesRead true, so this read, which finds no file, must be what
  // clears it.
  CloseLoopSectionFile(ReadLoopSection());
  EXPECT_FALSE(CurrentLoopSection.FramesRead);
}

struct FramesHoldCase {
  const char* name;
  SixValues values;
  int64_t start;
  int64_t end;
  uint32_t rate;
  int64_t frameCount;
  bool holds;
};

// The pair holds where it lies inside the milliseconds of the six values and inside the data.
TEST(LoopSectionFramesTest, HoldOnlyInsideTheSixValues) {
  // A start frame belongs to the millisecond it falls in, an end frame to its time rounded up. At
  // 44100 Hz frame 44233 lies at 1003.02 ms and fits a start of 1003, and frame 61800 at 1401.36
  // ms fits an end of 1402. Frame 44232, at 1002.99 ms, misses that start.
  const FramesHoldCase cases[] = {
      {"44.1 kHz between milliseconds", {0, 1, 3, 0, 1, 402}, 44233, 61800, 44100, 3 * 44100, true},
      {"44.1 kHz on an exact end", {0, 1, 2, 0, 1, 401}, 44232, 61784, 44100, 3 * 44100, true},
      {"end one millisecond late", {0, 1, 2, 0, 1, 402}, 44232, 61784, 44100, 3 * 44100, false},
      {"start in the millisecond before", {0, 1, 3, 0, 1, 402}, 44232, 61800, 44100, 3 * 44100, false},
      {"start in the millisecond after", {0, 1, 3, 0, 1, 402}, 44277, 61800, 44100, 3 * 44100, false},
      {"22.05 kHz", {0, 1, 3, 0, 1, 402}, 22117, 30901, 22050, 3 * 22050, true},
      {"48 kHz", {0, 1, 3, 0, 1, 402}, 48145, 67251, 48000, 3 * 48000, true},
      {"48 kHz, a frame too early for the end", {0, 1, 3, 0, 1, 402}, 48145, 67248, 48000, 3 * 48000, false},
      {"end at the data's end, clamped six values", {0, 1, 3, 0, 9, 0}, 44233, 61790, 44100, 61790, true},
      {"end past the data", {0, 1, 3, 0, 9, 0}, 44233, 61791, 44100, 61790, false},
      // 529205 frames reach 12000.11 ms, past the 12000 ms that 529210 frames last.
      {"end in the data's last partial millisecond", {0, 0, 22, 0, 12, 1}, 1000, 529205, 44100, 529210, true},
      {"the same, its end edited later", {0, 0, 22, 0, 12, 2}, 1000, 529205, 44100, 529210, false},
      {"start past the data, clamped to 0", {0, 9, 0, 0, 9, 0}, 0, 61790, 44100, 61790, false},
      {"end before the start", {0, 1, 3, 0, 1, 3}, 44233, 44233, 44100, 3 * 44100, false},
      {"negative start", {0, 0, -1, 0, 1, 0}, 0, 44100, 44100, 3 * 44100, false},
      {"no sound", {0, 1, 3, 0, 1, 402}, 44233, 61800, 0, 0, false},
  };
  for (const FramesHoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPlayerState();
    SetSixValues(c.values);
    CurrentLoopSection.FramesRead = true;
    CurrentLoopSection.FramesStart = c.start;
    CurrentLoopSection.FramesEnd = c.end;
    // The total is cut to whole milliseconds: 61790 frames at 44100 Hz give 1401. A rate of 0
    // means no sound; it passes -1 and avoids dividing by zero.
    ComputeLoopBounds(c.rate == 0 ? -1 : c.frameCount * 1000 / c.rate);
    EXPECT_EQ(HasLoopSectionFrames(&CurrentLoopSection, c.rate, c.frameCount), c.holds);
    // The same numbers must stop holding once the flag is cleared, whatever the frames say.
    CurrentLoopSection.FramesRead = false;
    EXPECT_FALSE(HasLoopSectionFrames(&CurrentLoopSection, c.rate, c.frameCount));
  }
}

TEST_F(LoopSectionTest, KeepsTheOpeningUntilItIsClosed) {
  WriteLoopSectionFile("1 2 3 4 5 6");
  int first = ReadLoopSection();
  ASSERT_GE(first, 0);
  // A second opening while the first is still held must get a descriptor of its own.
  int second = ReadLoopSection();
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(GetSixValues(), kGoodRead);
  CloseLoopSectionFile(second);
  CloseLoopSectionFile(first);
  // fcntl fails on a closed descriptor. Nothing may be opened between the close and this check,
  // because the system hands out freed numbers again.
  EXPECT_EQ(fcntl(first, F_GETFD), -1);
  RemoveLoopSectionFile();
  EXPECT_EQ(ReadLoopSection(), -1);
}

struct BoundsCase {
  const char* name;
  SixValues values;
  int64_t totalMs;
  int64_t loopStartMs;
  int64_t loopEndMs;
};

// The frames the sound loops over: the pair where it holds, else the milliseconds landed as the
// mixer lands them, and the end of the data for a section that has no length.
TEST(LoopSectionFramesTest, LandOnTheFramesTheSoundWrapsBetween) {
  // `start` and `end` are the expected frames and, where `pair` is true, also the pair put in.
  // Milliseconds land downwards for the start and upwards for the end: 1003 ms is 44232.3 frames
  // and gives 44232, 1401 ms is 61784.1 and gives 61785.
  const struct {
    const char* name;
    SixValues values;
    bool pair;
    int64_t start, end;
  } cases[] = {
      {"milliseconds at 44.1 kHz", {0, 1, 3, 0, 1, 401}, false, 44232, 61785},
      {"the pair", {0, 1, 3, 0, 1, 402}, true, 44233, 61800},
      {"end at the total time", {0, 1, 0, 9, 0, 0}, false, 44100, 3 * 44100},
      {"start past the data", {0, 9, 0, 0, 2, 0}, false, 0, 2 * 44100},
      {"no length", {0, 2, 0, 0, 2, 0}, false, 2 * 44100, 3 * 44100},
      {"end before the start", {0, 2, 0, 0, 1, 0}, false, 2 * 44100, 3 * 44100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPlayerState();
    SetSixValues(c.values);
    CurrentLoopSection.FramesRead = c.pair;
    CurrentLoopSection.FramesStart = c.pair ? c.start : 0;
    CurrentLoopSection.FramesEnd = c.pair ? c.end : 0;
    // 3000 ms matches the 3 * 44100 frames passed below; the two must agree for the clamped cases
    // to land on the end of the data.
    ComputeLoopBounds(3000);
    // No case expects -1, so an output that is never written fails the comparison.
    int64_t start = -1, end = -1;
    LandLoopSectionFrames(&CurrentLoopSection, 44100, 3 * 44100, &start, &end);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

TEST(ComputeLoopBoundsTest, SumsWrapsAndClamps) {
  // Each sum is minutes * 60000 + seconds * 1000 + milliseconds, wrapped to 32 bits: 40000 minutes
  // make 2400000000, less 2^32 gives -1894967296. After that a start at or past the total becomes
  // 0 and an end at or past it becomes the total. The all-maximum case needs its total of
  // 3000000000, or its start of 2147422647 would be clamped to 0. A start after the end is left as
  // it is.
  const BoundsCase cases[] = {
      {"worked values", {1, 2, 3, 4, 5, 6}, 300000, 62003, 245006},
      {"commas, first read", {1, 0, 0, 0, 0, 0}, 300000, 60000, 0},
      {"commas after a good read", {1, 0, 3, 4, 5, 6}, 300000, 60003, 245006},
      {"40000 minutes wraps", {40000, 0, 0, 0, 1, 0}, 300000, -1894967296, 1000},
      {"every field at its maximum wraps",
       {INT32_MAX, INT32_MAX, INT32_MAX, 0, 0, 0},
       3000000000LL,
       2147422647,
       0},
      {"negative values pass", {-1, 0, -5, 0, 0, -7}, 300000, -60005, -7},
      {"start at the total", {5, 0, 0, 1, 0, 0}, 300000, 0, 60000},
      {"start past the total", {9, 0, 0, 1, 0, 0}, 300000, 0, 60000},
      {"end at the total", {0, 1, 0, 5, 0, 0}, 300000, 1000, 300000},
      {"end past the total", {0, 1, 0, 9, 0, 0}, 300000, 1000, 300000},
      {"start after the end", {0, 30, 0, 0, 10, 0}, 300000, 30000, 10000},
      {"no sound", {0, 1, 0, 0, 2, 0}, -1, 0, -1},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPlayerState();
    SetSixValues(c.values);
    ComputeLoopBounds(c.totalMs);
    EXPECT_EQ(CurrentLoopSection.LoopStartMs, c.loopStartMs);
    EXPECT_EQ(CurrentLoopSection.LoopEndMs, c.loopEndMs);
  }
}

}  // namespace

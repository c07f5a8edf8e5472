// The reading rules of the loop-section file and the loop bounds made from its six values.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

#include "app/globals.h"
#include "app/player.h"
#include "app/working_directory.h"

namespace {

typedef std::array<int32_t, 6> SixValues;

const SixValues kZeros = {0, 0, 0, 0, 0, 0};
const SixValues kGoodRead = {1, 2, 3, 4, 5, 6};

enum FileKind { REGULAR_FILE, NO_FILE, DIRECTORY, FIFO };

struct ReadCase {
  const char* name;
  FileKind kind;
  std::string content;
  SixValues before;
  SixValues after;
};

void SetSixValues(const SixValues& values) {
  LoopSection* s = &CurrentLoopSection;
  s->StartMinutes = values[0];
  s->StartSeconds = values[1];
  s->StartMilliseconds = values[2];
  s->EndMinutes = values[3];
  s->EndSeconds = values[4];
  s->EndMilliseconds = values[5];
}

SixValues GetSixValues(void) {
  const LoopSection* s = &CurrentLoopSection;
  return {s->StartMinutes, s->StartSeconds, s->StartMilliseconds,
          s->EndMinutes,   s->EndSeconds,   s->EndMilliseconds};
}

class LoopSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerState();
    EnterTemporaryWorkingDirectory(&directory);
  }
  void TearDown() override { LeaveTemporaryWorkingDirectory(&directory); }

  void MakeLoopSectionFile(FileKind kind, const std::string& content) {
    if (kind == REGULAR_FILE) WriteLoopSectionFile(content);
    if (kind == DIRECTORY) {
      ASSERT_EQ(mkdir(LOOP_SECTION_FILE_NAME, 0700), 0);
    }
    if (kind == FIFO) {
      ASSERT_EQ(mkfifo(LOOP_SECTION_FILE_NAME, 0600), 0);
    }
  }

  TemporaryWorkingDirectory directory;
};

TEST_F(LoopSectionTest, ReadsSixValuesByTheReadingRules) {
  const std::string binary("\x00\x01\xff\x7f 9 9", 7);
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
  std::string blanks(LOOP_SECTION_READ_LIMIT - 8, ' ');
  WriteLoopSectionFile(blanks + "11 12 13 14 15 16");
  SetSixValues(kZeros);
  CloseLoopSectionFile(ReadLoopSection());
  EXPECT_EQ(GetSixValues(), (SixValues{11, 12, 13, 0, 0, 0}));

  WriteLoopSectionFile(std::string(LOOP_SECTION_READ_LIMIT, ' ') + "21 22 23 24 25 26");
  SetSixValues(kGoodRead);
  CloseLoopSectionFile(ReadLoopSection());
  EXPECT_EQ(GetSixValues(), kGoodRead);
}

TEST_F(LoopSectionTest, KeepsTheOpeningUntilItIsClosed) {
  WriteLoopSectionFile("1 2 3 4 5 6");
  int first = ReadLoopSection();
  ASSERT_GE(first, 0);
  int second = ReadLoopSection();
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(GetSixValues(), kGoodRead);
  CloseLoopSectionFile(second);
  CloseLoopSectionFile(first);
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

TEST(ComputeLoopBoundsTest, SumsWrapsAndClamps) {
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

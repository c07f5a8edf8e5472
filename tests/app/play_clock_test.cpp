// The split of a play time into the clock's minutes, seconds and milliseconds.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/internal/play_clock.h"

namespace {

struct SplitCase {
  int64_t ms;
  int32_t minutes;
  int32_t seconds;
  int32_t milliseconds;
};

// Minutes run on past 59, so 7384005 gives 123 minutes, 4 seconds and 5 milliseconds. A negative
// time is not split and goes whole into the milliseconds.
TEST(PlayClockTest, SplitsTimesWithoutHours) {
  const SplitCase cases[] = {
      {0, 0, 0, 0},     {999, 0, 0, 999},       {1000, 0, 1, 0},      {59999, 0, 59, 999},
      {60000, 1, 0, 0}, {61234, 1, 1, 234},     {6000000, 100, 0, 0}, {7384005, 123, 4, 5},
      {-1, 0, 0, -1},   {-61234, 0, 0, -61234},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.ms);
    // No case expects a 7, so an output that SplitPlayTime left unwritten would fail.
    int32_t minutes = 7, seconds = 7, milliseconds = 7;
    SplitPlayTime(c.ms, &minutes, &seconds, &milliseconds);
    EXPECT_EQ(minutes, c.minutes);
    EXPECT_EQ(seconds, c.seconds);
    EXPECT_EQ(milliseconds, c.milliseconds);
  }
}

}  // namespace

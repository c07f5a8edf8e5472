// Milliseconds to frames and back, and where a loop start and a loop end land: one set of
// rules for the mixer, the play clock and the loop tool.
#include "base/frame_time.h"

#include <gtest/gtest.h>

#include <climits>

TEST(FrameTime, MillisecondsToFramesIsTheFloorOfTheExactProduct) {
  struct Case {
    int64_t Ms;
    int64_t Rate;
    int64_t Frames;
  };
  const Case cases[] = {
      {0, 44100, 0},
      {1, 44100, 44},
      {62003, 44100, 2734332},  // 2734332.3
      {1000, 22050, 22050},
      {-1, 44100, -45},  // floor, not truncation
      {-1000, 48000, -48000},
      {INT64_MAX / 1000, 1000, INT64_MAX / 1000},
      {INT64_MAX, 1000, INT64_MAX},
      {INT64_MAX, 44100, INT64_MAX},  // product far past 64 bits: held, not wrapped
      {INT64_MIN, 44100, INT64_MIN},
      {INT64_MAX / 44100, 44100,
       static_cast<int64_t>(static_cast<__int128>(INT64_MAX / 44100) * 44100 / 1000)},
      {1000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ms);
    EXPECT_EQ(ConvertMsToFrames(c.Ms, c.Rate), c.Frames);
  }
  EXPECT_EQ(ConvertFramesToMs(44099, 44100), 999);
  EXPECT_EQ(ConvertFramesToMs(-1, 44100), -1);
  EXPECT_EQ(ConvertFramesToMs(INT64_MAX, 8000), (int64_t)((__int128)INT64_MAX * 1000 / 8000));
  EXPECT_EQ(ConvertFramesToMs(INT64_MAX, 1), INT64_MAX);
}

TEST(FrameTime, AnEndsMillisecondIsTheFirstItsFrameReaches) {
  struct Case {
    int64_t Frames;
    int64_t Ms;
  };
  const Case cases[] = {
      {0, 0},
      {1, 1},
      {44100, 1000},
      {44101, 1001},
      {132299, 3000},
      {-1, 0},
      {-44101, -1000},
      {INT64_MAX, static_cast<int64_t>((static_cast<__int128> INT64_MAX * 1000 + 44099) / 44100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Frames);
    EXPECT_EQ(ConvertEndFramesToMs(c.Frames, 44100), c.Ms);
  }
  EXPECT_EQ(ConvertEndFramesToMs(100, 0), 0);
  EXPECT_EQ(ConvertEndFramesToMs(INT64_MAX, 1), INT64_MAX);
}

// 44100 Hz, 132300 frames: 3000 ms exactly; 132350 frames: 3001 ms and a part.
TEST(FrameTime, LoopBoundsLandInsideTheDataOrOnItsEnd) {
  struct Case {
    int64_t Ms;
    int64_t FrameCount;
    int64_t Start;  // LandLoopStartMs
    int64_t End;    // LandLoopEndMs
  };
  const Case cases[] = {
      {0, 132300, 0, 0},
      {1000, 132300, 44100, 44100},
      {2999, 132300, 132255, 132256},  // 132255.9: the start floored, the end rounded up
      {1401, 132300, 61784, 61785},
      {3000, 132300, 0, 132300},       // at the total time: no start there, the end is the data's
      {3001, 132350, 132344, 132350},  // the last, partial millisecond ends with the data
      {3000, 132350, 132300, 132300},
      {5000, 132300, 0, 132300},
      {-1, 132300, 0, -44},  // a start before the data plays from 0; the end stays as landed
      {INT64_MAX, 132300, 0, 132300},
      {INT64_MIN, 132300, 0, INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Ms << " ms of " << c.FrameCount);
    EXPECT_EQ(LandLoopStartMs(c.Ms, 44100, c.FrameCount), c.Start);
    EXPECT_EQ(LandLoopEndMs(c.Ms, 44100, c.FrameCount), c.End);
  }
}

TEST(FrameTime, APassWrapsAtTheEndOnlyWhenItLiesAfterTheStartInsideTheData) {
  struct Case {
    int64_t StartFrame;
    int64_t EndFrame;
    int64_t Wrap;
  };
  const Case cases[] = {
      {0, 100, 100},  {10, 11, 11},    {10, 10, 1000},  {10, 9, 1000},
      {0, -45, 1000}, {0, 1000, 1000}, {0, 5000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.StartFrame << " to " << c.EndFrame);
    EXPECT_EQ(ResolveLoopWrapFrame(c.StartFrame, c.EndFrame, 1000), c.Wrap);
  }
}

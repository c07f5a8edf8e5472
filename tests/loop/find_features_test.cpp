// The finder's features of a run of frames, taken where a loop's ends lie, against those it took
// for the whole sound: the same to the bit wherever the run starts and however long it is, and
// the whole sound's the same on any number of threads.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/loop/find_fixture.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tools/loop/finder/loop_finder.h"

namespace {

class FindFeaturesTest : public LoopDirectoryTest {};

TEST_F(FindFeaturesTest, RunsGiveTheWholeSoundsFeatures) {
  ASSERT_TRUE(WriteSong("song.wav", {44100, 2, 44100, 88200, 22050}, 5));
  SampleStoreHandle handle = LoadSampleStore("song.wav");
  const SampleStore* store = GetSampleStore(handle);
  ASSERT_NE(store, nullptr);
  FindFeatures whole, single;
  ComputeFindFeatures(store, 4, &whole);
  ComputeFindFeatures(store, 1, &single);
  EXPECT_EQ(whole.Values, single.Values);
  EXPECT_EQ(whole.Sound, single.Sound);
  // Runs from the first frame, from inside, to the last; lengths about and across the
  // pieces the samples are read in.
  const int64_t runs[][2] = {
      {0, 1}, {0, 40}, {7, 15}, {100, 16}, {101, 17}, {50, 33}, {whole.Count - 20, 20}};
  for (const auto& run : runs) {
    int64_t first = run[0], count = run[1];
    std::vector<float> values(static_cast<size_t>(count * FIND_DIMENSIONS));
    std::vector<uint8_t> sound(static_cast<size_t>(count));
    ComputeFeatureRun(&whole, first * whole.Hop, count, values.data(), sound.data());
    std::vector<float> expected(whole.Values.begin() + first * FIND_DIMENSIONS,
                                whole.Values.begin() + (first + count) * FIND_DIMENSIONS);
    EXPECT_EQ(values, expected) << "from " << first << ", " << count << " frames";
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), whole.Sound.begin() + first))
        << "from " << first << ", " << count << " frames";
  }
  ReleaseSampleStore(handle);
}

}  // namespace

// The finder reads a sound alike whatever its sample format and whichever channel holds it: the
// same levels in 8-, 16-, 24- and 32-bit samples, alone or in the first, a middle or the last
// channel beside silent ones, give the same features to the bit and the same loop, the
// repetition's period.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/loop/find_fixture.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/loop/sample_formats.h"
#include "tools/loop/finder/loop_finder.h"

namespace {

class FindFormatsTest : public LoopDirectoryTest {};

// What the finder made of one file.
struct FoundSound {
  std::vector<float> Features;
  int64_t StartFrame;
  int64_t EndFrame;
};

TEST_F(FindFormatsTest, EveryFormatAndChannelGivesTheSameFeaturesAndLoop) {
  const SongLayout layout = {22050, 1, 20000, 100003, 10000};
  const std::vector<int> song = MakeSongLevels(layout, 40);
  const struct {
    int Channels;
    int Sounding;  // the channel that holds the song, the others silent
  } cases[] = {{1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}};
  // Silent channels mixed with the song give the same mix wherever the song sits: one first
  // finding a channel count.
  std::map<int, FoundSound> firstByChannels;
  for (const auto& c : cases)
    for (const SampleFormat& format : kSampleFormats) {
      SCOPED_TRACE(std::string(format.Name) + ", " + std::to_string(c.Channels) +
                   " channels, the song in channel " + std::to_string(c.Sounding));
      std::vector<int> levels(song.size() * static_cast<size_t>(c.Channels), 0);
      for (size_t i = 0; i < song.size(); i++)
        levels[i * static_cast<size_t>(c.Channels) + static_cast<size_t>(c.Sounding)] = song[i];
      ASSERT_TRUE(WriteFileBytes(
          "sound.wav", MakeLevelWave(format, static_cast<uint16_t>(c.Channels), layout.SampleRate, levels)));
      SampleStoreHandle handle = LoadSampleStore("sound.wav");
      const SampleStore* store = GetSampleStore(handle);
      ASSERT_NE(store, nullptr);
      EXPECT_EQ(store->BitsPerSample, format.BitsPerSample);
      FindFeatures features;
      ComputeFindFeatures(store, 2, &features);
      const FindOptions options = {FIND_DEFAULT_TOP, -1, -1, false, 0, -1, SEAM_DEFAULT_WINDOW_MS, false, 0};
      std::vector<LoopCandidate> candidates;
      std::string problem;
      FindLoopCandidates(store, &features, &options, 2, &candidates, &problem);
      ReleaseSampleStore(handle);
      ASSERT_FALSE(candidates.empty()) << problem;
      FoundSound found = {features.Values, candidates[0].StartFrame, candidates[0].EndFrame};
      EXPECT_EQ(found.EndFrame - found.StartFrame, layout.StretchFrames);
      auto first = firstByChannels.emplace(c.Channels, found).first;
      EXPECT_EQ(found.Features, first->second.Features);
      EXPECT_EQ(found.StartFrame, first->second.StartFrame);
    }
}

}  // namespace

// The finder over a store read in stretches: from the same features, the candidates it refines
// are the very ones it refines over the store loaded whole (their frames, scores and seams),
// however far the refinement reaches; and the features from FFmpeg's decode beside it find the
// same loop as those from the store's own frames.
#include <gtest/gtest.h>

#include "spectrum/store/sample_stretches.h"
#include "tests/loop/find_fixture.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tools/loop/finder/loop_finder.h"

namespace {

class FindStretchesTest : public LoopDirectoryTest {};

TEST_F(FindStretchesTest, CandidatesAreThoseOfTheWholeStore) {
  const SongLayout layout = {44100, 2, 2 * 44100, 6 * 44100, 44100};
  ASSERT_TRUE(WriteSong("song.ogg", layout, 9));
  SampleStoreHandle handle = LoadSampleStore("song.ogg");
  const SampleStore* whole = GetSampleStore(handle);
  ASSERT_NE(whole, nullptr);
  SampleStretches* stretches = OpenSampleStretches("song.ogg");
  ASSERT_NE(stretches, nullptr);
  const SampleStore* stretched = GetStretchedStore(stretches);
  FindFeatures features;
  ComputeFindFeatures(whole, 2, &features);
  struct Case {
    const char* Name;
    FindOptions Options;
  };
  const Case cases[] = {
      {"defaults", {FIND_DEFAULT_TOP, -1, -1, false, 0, -1, SEAM_DEFAULT_WINDOW_MS, false, 0}},
      {"near the planted loop", {3, -1, -1, true, 2000, 8000, SEAM_DEFAULT_WINDOW_MS, false, 0}},
      {"the widest window", {FIND_DEFAULT_TOP, 1, -1, false, 0, -1, SEAM_MAX_WINDOW_MS, false, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<LoopCandidate> fromWhole, fromStretches;
    std::string wholeProblem, stretchedProblem;
    FindLoopCandidates(whole, &features, &c.Options, 2, &fromWhole, &wholeProblem);
    FindLoopCandidates(stretched, &features, &c.Options, 2, &fromStretches, &stretchedProblem);
    EXPECT_EQ(wholeProblem, stretchedProblem);
    ASSERT_EQ(fromWhole.size(), fromStretches.size());
    EXPECT_FALSE(fromWhole.empty());
    for (size_t i = 0; i < fromWhole.size(); i++) {
      const LoopCandidate &a = fromWhole[i], &b = fromStretches[i];
      EXPECT_EQ(a.Kind, b.Kind) << i;
      EXPECT_EQ(a.StartFrame, b.StartFrame) << i;
      EXPECT_EQ(a.EndFrame, b.EndFrame) << i;
      EXPECT_EQ(a.Score, b.Score) << i;
      EXPECT_EQ(GetSeamMismatchTotal(&a.Seam), GetSeamMismatchTotal(&b.Seam)) << i;
      EXPECT_EQ(a.Seam.Evidence, b.Seam.Evidence) << i;
      EXPECT_EQ(a.Jump.Jump, b.Jump.Jump) << i;
      EXPECT_EQ(a.Jump.TypicalStep, b.Jump.TypicalStep) << i;
    }
  }
  // The features of FFmpeg's decode find the planted loop first, as the store's do.
  std::vector<float> mix(static_cast<size_t>(stretched->FrameCount));
  ASSERT_EQ(DecodeStretchesWithFfmpeg(stretches, 2, mix.data()), 0);
  SampleStore copy = {WAVE_FORMAT_TAG_FLOAT,
                      1,
                      stretched->SampleRate,
                      stretched->SampleRate * 4,
                      4,
                      32,
                      0,
                      stretched->FrameCount,
                      reinterpret_cast<const uint8_t*>(mix.data()),
                      nullptr};
  FindFeatures copied;
  ComputeFindFeatures(&copy, 2, &copied);
  const FindOptions defaults = cases[0].Options;
  std::vector<LoopCandidate> fromCopy, fromStore;
  std::string problem;
  FindLoopCandidates(stretched, &copied, &defaults, 2, &fromCopy, &problem);
  FindLoopCandidates(whole, &features, &defaults, 2, &fromStore, &problem);
  ASSERT_FALSE(fromCopy.empty());
  ASSERT_FALSE(fromStore.empty());
  EXPECT_EQ(fromCopy[0].EndFrame - fromCopy[0].StartFrame, fromStore[0].EndFrame - fromStore[0].StartFrame);
  EXPECT_NEAR(static_cast<double>(fromCopy[0].EndFrame - fromCopy[0].StartFrame),
              static_cast<double>(layout.StretchFrames), 2);
  CloseSampleStretches(stretches);
  ReleaseSampleStore(handle);
}

}  // namespace

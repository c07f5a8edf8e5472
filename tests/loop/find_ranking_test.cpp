// The ranking's preferences, each on a piece made to show it (music of 2-second bars at 120
// beats a minute, sections of whole bars): near-copies of one length kept once; a start on a
// beat among starts matching alike; the longer of two loops matching alike; and among the kinds,
// the whole piece over a passage it plays twice before going elsewhere (inside it or as it
// opens) and over a phrase it ends on twice, a repetition that is most of the file over the
// whole piece, and a body whose intro leads in as its end does over the whole piece.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "spectrum/store/sample_store.h"
#include "tests/loop/find_fixture.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/wave_writer.h"
#include "tools/loop/finder/loop_finder.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr int64_t kBeat = kRate / 2, kBar = 4 * kBeat;

// A piece as sections of bars, each a seed's music; a seed twice is one passage played twice.
struct Section {
  uint32_t Seed;
  int Bars;
};

class FindRankingTest : public LoopDirectoryTest {
 protected:
  // The candidates find offers for the piece, best first, with `options` as the defaults are.
  std::vector<LoopCandidate> Rank(const std::vector<Section>& sections) {
    std::vector<uint8_t> pcm;
    for (const Section& section : sections)
      for (float value : MakeMusic(section.Bars * kBar, kRate, section.Seed)) {
        int16_t sample = static_cast<int16_t>(std::lrint(value * 30000));
        pcm.push_back(static_cast<uint8_t>(sample));
        pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
      }
    EXPECT_TRUE(WriteFileBytes("piece.wav", MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 1, kRate, 16, pcm)));
    SampleStoreHandle handle = LoadSampleStore("piece.wav");
    const SampleStore* store = GetSampleStore(handle);
    std::vector<LoopCandidate> candidates;
    if (store == nullptr) return candidates;
    FindFeatures features;
    ComputeFindFeatures(store, 4, &features);
    FindOptions options = {FIND_DEFAULT_TOP, -1, -1, false, 0, -1, SEAM_DEFAULT_WINDOW_MS, false, 0};
    std::string problem;
    FindLoopCandidates(store, &features, &options, 4, &candidates, &problem);
    ReleaseSampleStore(handle);
    return candidates;
  }
};

// "start+length kind, ..." for a failure's message.
std::string Describe(const std::vector<LoopCandidate>& candidates) {
  std::string text;
  for (const LoopCandidate& c : candidates)
    text += std::to_string(c.StartFrame) + "+" + std::to_string(c.EndFrame - c.StartFrame) + " " +
            GetLoopKindName(c.Kind) + ", ";
  return text;
}

TEST_F(FindRankingTest, NearCopiesOfOneLengthAreKeptOnce) {
  // A passage three times to the end: one pass loops from the first or the second pass, or as
  // a body ending where the file ends, and two passes as well; each length is offered once.
  std::vector<LoopCandidate> ranked = Rank({{1, 2}, {2, 4}, {2, 4}, {2, 4}});
  std::vector<int> offered(2, 0);
  for (size_t i = 0; i < ranked.size(); i++) {
    int64_t length = ranked[i].EndFrame - ranked[i].StartFrame;
    for (int passes = 1; passes <= 2; passes++)
      offered[passes - 1] += std::llabs(length - passes * 4 * kBar) <= 2 ? 1 : 0;
    for (size_t j = i + 1; j < ranked.size(); j++)
      EXPECT_GT(std::llabs(length - (ranked[j].EndFrame - ranked[j].StartFrame)), kRate / 4)
          << Describe(ranked);
  }
  EXPECT_EQ(offered, std::vector<int>({1, 1})) << Describe(ranked);
}

TEST_F(FindRankingTest, AStartOnABeatAmongStartsMatchingAlike) {
  // A passage twice and an outro: every start in the first pass matches as well; the one
  // offered is on a beat, within a millisecond.
  std::vector<LoopCandidate> ranked = Rank({{3, 1}, {4, 4}, {4, 4}, {5, 2}});
  ASSERT_FALSE(ranked.empty());
  ASSERT_NEAR(double(ranked[0].EndFrame - ranked[0].StartFrame), double(4 * kBar), 2) << Describe(ranked);
  int64_t offBeat = ranked[0].StartFrame % kBeat;
  EXPECT_LE(std::min(offBeat, kBeat - offBeat), kRate / 1000) << Describe(ranked);
}

TEST_F(FindRankingTest, TheLongerOfTwoLoopsMatchingAlike) {
  // A passage four times: two passes loop as well as one; the two come first.
  std::vector<LoopCandidate> ranked = Rank({{6, 1}, {7, 3}, {7, 3}, {7, 3}, {7, 3}, {8, 1}});
  ASSERT_GE(ranked.size(), 2u);
  EXPECT_NEAR(double(ranked[0].EndFrame - ranked[0].StartFrame), double(6 * kBar), 2) << Describe(ranked);
  bool single = false;
  for (const LoopCandidate& c : ranked)
    single = single || std::llabs(c.EndFrame - c.StartFrame - 3 * kBar) <= 2;
  EXPECT_TRUE(single) << Describe(ranked);
}

struct KindCase {
  const char* Name;
  std::vector<Section> Sections;
  LoopKind Kind;  // of the first candidate
  int64_t Start, Length;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.Name; }

class FindKindRankingTest : public FindRankingTest, public ::testing::WithParamInterface<KindCase> {};

const KindCase kKindCases[] = {
    // A passage played again in a piece that then goes elsewhere: the whole piece.
    {"whole_piece_over_a_passage_played_again",
     {{10, 4}, {11, 4}, {10, 4}, {12, 4}},
     LOOP_KIND_WHOLE,
     0,
     16 * kBar},
    // A passage played twice as the piece opens, then other music: the whole piece.
    {"whole_piece_over_an_opening_played_twice",
     {{22, 4}, {22, 4}, {23, 4}, {24, 4}},
     LOOP_KIND_WHOLE,
     0,
     16 * kBar},
    // A phrase played twice at the end after much else: the whole piece.
    {"whole_piece_over_a_phrase_played_twice_at_its_end",
     {{19, 4}, {20, 4}, {21, 2}, {21, 2}},
     LOOP_KIND_WHOLE,
     0,
     12 * kBar},
    // A passage twice, then a short outro: the passage.
    {"repetition_over_the_whole_piece", {{13, 1}, {14, 4}, {14, 4}, {15, 1}}, LOOP_KIND_INSIDE, -1, 4 * kBar},
    // An intro whose last two bars are the body's last two: the body, to the end.
    {"body_over_the_whole_piece", {{16, 1}, {17, 2}, {18, 6}, {17, 2}}, LOOP_KIND_TO_END, 3 * kBar, 8 * kBar},
};

TEST_P(FindKindRankingTest, FirstIsTheKindThePieceIsMadeAs) {
  const KindCase& c = GetParam();
  std::vector<LoopCandidate> ranked = Rank(c.Sections);
  ASSERT_FALSE(ranked.empty());
  EXPECT_EQ(ranked[0].Kind, c.Kind) << Describe(ranked);
  EXPECT_NEAR(double(ranked[0].EndFrame - ranked[0].StartFrame), double(c.Length), kRate / 1000)
      << Describe(ranked);
  if (c.Start >= 0) {
    EXPECT_NEAR(double(ranked[0].StartFrame), double(c.Start), kRate / 1000) << Describe(ranked);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindKindRankingTest, ::testing::ValuesIn(kKindCases),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.Name; });

}  // namespace

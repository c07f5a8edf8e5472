// The finder's beat tracker against aubio's own tempo object run over the same samples: the
// same beats to the frame, at several rates and channel counts, through a silent stretch
// (where the tempo object unmarks the beats it predicts) and into silence at the end. (The
// grid then moves each beat onto its note; that is the grid's own test.)
#include <aubio/aubio.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/loop/find_fixture.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tools/loop/finder/internal/beat_tracker.h"
#include "tools/loop/finder/loop_finder.h"
#include "tools/loop/finder/store_frames.h"

namespace {

class FindTrackerTest : public LoopDirectoryTest {};

enum { WINDOW = 1024, HOP = 256 };

// The beats aubio's tempo object marks over the whole store, at the finder's window and hop.
std::vector<int64_t> TrackWithAubio(const SampleStore* store) {
  aubio_tempo_t* tempo = new_aubio_tempo("specflux", WINDOW, HOP, store->SampleRate);
  fvec_t* input = new_fvec(HOP);
  fvec_t* output = new_fvec(1);
  std::vector<int64_t> beats;
  for (int64_t at = 0; at < store->FrameCount; at += HOP) {
    ReadStoreMono(store, at, HOP, input->data);
    aubio_tempo_do(tempo, input, output);
    int64_t beat = aubio_tempo_get_last(tempo);
    if (output->data[0] != 0 && beat < store->FrameCount) beats.push_back(beat);
  }
  del_fvec(output);
  del_fvec(input);
  del_aubio_tempo(tempo);
  return beats;
}

// The beats the finder's tracker marks over the whole store, read as the finder reads them.
std::vector<int64_t> TrackWithFinder(const SampleStore* store) {
  BeatTracker* tracker = OpenBeatTracker(WINDOW, HOP, store->SampleRate);
  float input[HOP];
  std::vector<int64_t> beats;
  for (int64_t at = 0; at < store->FrameCount; at += HOP) {
    ReadStoreMono(store, at, HOP, input);
    int64_t beat = 0;
    if (TrackBeatStep(tracker, input, &beat) != 0 && beat < store->FrameCount) beats.push_back(beat);
  }
  CloseBeatTracker(tracker);
  return beats;
}

TEST_F(FindTrackerTest, MarksTheBeatsOfAubiosTempoObject) {
  struct Case {
    uint32_t Rate;
    int Channels;
    double Seconds;
  };
  const Case cases[] = {{44100, 2, 30}, {48000, 1, 25}, {22050, 2, 20}, {8000, 1, 30}};
  for (const Case& c : cases) {
    int64_t frames = static_cast<int64_t>(c.Seconds * c.Rate);
    std::vector<float> music = MakeMusic(frames, c.Rate, 7);
    // Three seconds of silence inside and the last two silent.
    for (int64_t i = frames / 2; i < frames / 2 + 3 * c.Rate; i++) music[static_cast<size_t>(i)] = 0;
    for (int64_t i = frames - 2 * c.Rate; i < frames; i++) music[static_cast<size_t>(i)] = 0;
    std::vector<uint8_t> pcm;
    for (float sample : music) {
      int16_t value = static_cast<int16_t>(sample * 20000);
      for (int channel = 0; channel < c.Channels; channel++) {
        pcm.push_back(static_cast<uint8_t>(value & 0xFF));
        pcm.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
      }
    }
    ASSERT_TRUE(WriteFileBytes(
        "music.wav", MakeWaveBytes(WAVE_FORMAT_TAG_PCM, static_cast<uint16_t>(c.Channels), c.Rate, 16, pcm)));
    SampleStoreHandle handle = LoadSampleStore("music.wav");
    const SampleStore* store = GetSampleStore(handle);
    ASSERT_NE(store, nullptr);
    std::vector<int64_t> expected = TrackWithAubio(store);
    EXPECT_GT(expected.size(), 10u) << c.Rate << " Hz";
    EXPECT_EQ(TrackWithFinder(store), expected) << c.Rate << " Hz, " << c.Channels << " channels";
    ReleaseSampleStore(handle);
  }
}

}  // namespace

// Speed of one pass of the playing screen's drawing on the scripted backend (clear, ten
// full-height bars at fractional x, three lines of text, present) beside the bare limit: a
// memset of the buffer and the same ten bars filled without anti-aliasing by a plain loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "media/media.h"
#include "media/script/script.h"

namespace {

const double kBarPitch = 209.32887268066406;
const double kBarWidth = 104.66443634033203;
const MediaColor kWhite = 0xFFFFFF;

void DrawPlayingPass(int volume) {
  ClearDrawTarget();
  for (int i = 0; i < 10; ++i) {
    float x1 = static_cast<float>(i) * static_cast<float>(kBarPitch);
    float x2 = static_cast<float>(x1 + kBarWidth);
    DrawFilledRectAA(x1, 0.0f, x2, 1080.0f, kWhite, 1, 0.0f);
  }
  DrawFormattedText(866, 500, kWhite, "　　　　音量　%03d　％", volume);
  DrawFormattedText(862, 468, kWhite, "最初からスタート　shift");
  DrawFormattedText(872, 533, kWhite, "%02d:%02d:%03d／%02d:%02d:%03d", 1, 23, 456, 4, 5, 678);
  PresentBackBuffer();
}

void BM_PlayingPassDrawing(benchmark::State& state) {
  ResetScript();
  SetScriptPassLimit(1 << 30);
  if (InitMediaKit() != 0) {
    state.SkipWithError("the media kit did not start");
    return;
  }
  int volume = 0;
  for (auto _ : state) {
    DrawPlayingPass(volume);
    volume = (volume + 1) % 101;
  }
  EndMediaKit();
}
BENCHMARK(BM_PlayingPassDrawing)->Unit(benchmark::kMillisecond);

// The least any pass could cost: every pixel written once, and the bars' pixels once more.
void BM_BareLimit(benchmark::State& state) {
  std::vector<uint32_t> buffer(static_cast<size_t>(MEDIA_SCREEN_WIDTH) * MEDIA_SCREEN_HEIGHT);
  for (auto _ : state) {
    std::memset(buffer.data(), 0, buffer.size() * sizeof(uint32_t));
    for (int i = 0; i < 10; ++i) {
      int left = static_cast<int>(i * kBarPitch);
      int right = static_cast<int>(i * kBarPitch + kBarWidth);
      if (right > MEDIA_SCREEN_WIDTH) right = MEDIA_SCREEN_WIDTH;
      for (int y = 0; y < MEDIA_SCREEN_HEIGHT; ++y) {
        uint32_t* row = buffer.data() + static_cast<size_t>(y) * MEDIA_SCREEN_WIDTH;
        for (int x = left; x < right; ++x) row[x] = kWhite;
      }
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BareLimit)->Unit(benchmark::kMillisecond);

}  // namespace

// The spectrum bar view: ten white bars on the bottom edge, one per band of the 4096 frames
// that follow the play position, heights 16200 x v^0.75 pixels.
#include "spectrum/spectrum_bars.h"

#include <cmath>
#include <cstdlib>

#include "spectrum/band_spectrum.h"

namespace {

const int32_t kAnalysisFrames = 4096;
const float kHeightExponent = 0.75f;
const float kBarPitch = 209.32887268066406f;  // 1920 / 9.17217 in single precision
const double kBarWidth = 104.66443634033203;  // half the pitch
const double kBarLoopBound = 9.17217;
// The largest float below 2^31, so that a height always converts to int32_t.
const float kHeightLimit = 2147483520.0f;

float* gBandBuffer;

}  // namespace

int CreateSpectrumBandBuffer(void) {
  if (gBandBuffer == nullptr) gBandBuffer = static_cast<float*>(calloc(SPECTRUM_BAND_COUNT, sizeof(float)));
  return gBandBuffer != nullptr ? 0 : -1;
}

void ReleaseSpectrumBandBuffer(void) {
  free(gBandBuffer);
  gBandBuffer = nullptr;
  ReleaseFftWorkBuffers();
}

// Computes a bar's edges and top. Each product is rounded to float before the next, 15 first
// and 1080 second, as the heights depend on it by a pixel here and there.
SpectrumBarRect GetSpectrumBarRect(int32_t index, float value) {
  float e = powf(value, kHeightExponent);
  e = e * 15.0f;
  e = e * 1080.0f;
  if (!(e > 0.0f)) e = 0.0f;
  if (e > kHeightLimit) e = kHeightLimit;
  int32_t height = static_cast<int32_t>(e);
  SpectrumBarRect rect;
  rect.Top = static_cast<float>(MEDIA_SCREEN_HEIGHT - height);
  rect.X1 = static_cast<float>(index) * kBarPitch;
  rect.X2 = static_cast<float>(static_cast<double>(rect.X1) + kBarWidth);
  return rect;
}

void DrawSpectrumBars(SampleStoreHandle store, SoundHandle sound) {
  if (gBandBuffer == nullptr) return;
  for (int32_t i = 0; i < SPECTRUM_BAND_COUNT; i++) gBandBuffer[i] = 0.0f;
  // The position is kept in 32 bits; C++20 narrows it modulo 2^32.
  int32_t position = static_cast<int32_t>(GetSoundPlayPositionFrames(sound));
  GetBandSpectrum(store, -1, position, kAnalysisFrames, gBandBuffer, nullptr, SPECTRUM_BAND_COUNT);
  // The bound is not a whole number; compared in double it admits bars 0 to 9.
  for (int32_t i = 0; kBarLoopBound > static_cast<double>(i); i++) {
    SpectrumBarRect rect = GetSpectrumBarRect(i, gBandBuffer[i]);
    MediaColor white = GetColorValue(255, 255, 255);
    DrawFilledRectAA(rect.X1, rect.Top, rect.X2, static_cast<float>(MEDIA_SCREEN_HEIGHT), white, 1, 0.0f);
  }
}

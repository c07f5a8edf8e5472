// The ten white spectrum bars standing on the bottom edge of the back buffer.
#pragma once

#include "media/media.h"
#include "spectrum/store/sample_store.h"

enum { SPECTRUM_BAND_COUNT = 10 };

// The band buffer lives from start-up to program end; releasing it also frees the analysis's
// cached work blocks.
int CreateSpectrumBandBuffer(void);
void ReleaseSpectrumBandBuffer(void);

// Where bar `index` stands for band value `value`: its left and right edges and its top;
// the bottom is always the bottom edge, y = 1080.
struct SpectrumBarRect {
  float X1;
  float X2;
  float Top;
};
SpectrumBarRect GetSpectrumBarRect(int32_t index, float value);

// Analyses the 4096 frames after the sound's play position and draws the bars.
void DrawSpectrumBars(SampleStoreHandle store, SoundHandle sound);

// The mouse wheel as the volume control, and the volume overlay of the playing screen with its
// countdown worker.
#include "app/internal/volume.h"
#include "app/internal/globals.h"
#include "app/internal/playback.h"
#include "app/internal/workers.h"
#include "media/media.h"

// Applies the notches turned since the last query; any non-zero count sets the kit volume again,
// also when the clamp leaves the percentage where it was, and in Playing shows the overlay.
void ApplyWheelToVolume(bool armOverlay) {
  int notches = TakeWheelNotches(1);
  if (notches == 0) return;
  int64_t sum = static_cast<int64_t>(VolumePercent) + notches;
  if (sum >= 100) {
    VolumePercent = 100;
  } else if (sum <= 0) {
    VolumePercent = 0;
  } else {
    VolumePercent = static_cast<int32_t>(sum);
  }
  ApplyVolumeToSound();
  if (armOverlay) VolumeOverlayCounter = VOLUME_OVERLAY_PASSES;
}

// Draws the overlay over the bars and counts it down; the worker's wait makes each such pass
// last at least its 41 ms.
void VolumeOverlayStep(void) {
  if (VolumeOverlayCounter < 1) return;
  DrawFormattedText(866, 500, TextColor, "　　　　音量　%03d　％", VolumePercent);
  RunWorkerAndWait(VolumeOverlayWorker);
}

int VolumeOverlayWorker(void) {
  WaitMilliseconds(VOLUME_OVERLAY_WAIT_MS);
  VolumeOverlayCounter--;
  return 0;
}

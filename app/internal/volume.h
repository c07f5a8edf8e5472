// The volume set by the wheel, and the overlay that shows it for a moment while playing.
#pragma once

enum {
  VOLUME_OVERLAY_PASSES = 24,
  VOLUME_OVERLAY_WAIT_MS = 41,
};

void ApplyWheelToVolume(bool armOverlay);
void VolumeOverlayStep(void);
int VolumeOverlayWorker(void);

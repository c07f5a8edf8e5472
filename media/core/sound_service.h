// The sound service's link to a backend's audio output: the core's kit calls open it at
// InitMediaKit and close it at EndMediaKit; each backend supplies both.
#pragma once

// Starts the audio output (a device, or the silent real-time fallback): 0, or -1.
int OpenSoundService(void);
void CloseSoundService(void);

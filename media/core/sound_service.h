// The sound service's link to a backend's audio output: the core's kit calls open it at
// InitMediaKit and close it at EndMediaKit; each backend supplies the first three functions.
#pragma once

// Starts the audio output (a device, or the silent real-time fallback): 0, or -1.
int OpenSoundService(void);
// Stops the output and frees every sound still alive.
void CloseSoundService(void);
// Makes the output run at `rate` frames per second from now on (the mixer's output rate too).
void RetuneSoundOutput(int rate);

// Releases every live sound; returns how many there were.
int ReleaseAllSounds(void);

// The silent real-time output: a thread that pulls the mixer at `rate` frames per second
// and discards the frames, so that positions move as they would with a device.
int StartSilentSoundOutput(int rate);
void StopSilentSoundOutput(void);
